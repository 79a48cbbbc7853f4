// The main window's small operations: the labels that describe the shown image, fitting, the
// switch between the image view and the empty state, and the user's view commands (open, step,
// zoom, rotate, delete, information). Called by toolbar handlers, keys, the context menu, the
// command pipe and, after every load, the loading pipeline. UI thread only.
#pragma once

#include <cstdint>

void update_zoom_label();
void update_index_label();
void update_file_info_label();
// The same label while the current file is still loading and the view holds the previous file's
// image: only the current file's own facts, its size in pixels when the road already knows it
// (0 x 0 when not) and its size in bytes, never one file's pixels beside another's bytes.
void update_file_info_label_loading(int width, int height);
void update_title();

// Fits the shown image into the content area, never enlarging it; does not touch the zoom label.
void fit_image();
// Image view and toolbar (true) or the empty-state hint (false); a call with the current state
// does nothing.
void show_image_view(bool show);
// The empty-state hint with the text of "open_failed" in place of the image view.
void show_open_failed_hint();
// The window as a start without a file shows it: no image (the loads ended, the large-image
// controller closed), the hint with its open button laid out, no toolbar, the application title
// and the labels of an empty folder. The start-up without a file and the deletion of a folder's
// last image both end here.
void show_empty_state();

void open_file_dialog();
void show_prev();
void show_next();
// While a background load's first frame (or a large PSD's converted picture) is on its way, the
// zoom commands are also held for it, and replay_held_zoom runs them once the hand-over has shown
// and fitted that frame: a 1:1 given early is neither undone by the fit nor lost on an empty view.
void zoom_in();
void zoom_out();
void zoom_fit();
void zoom_actual_size();
// Runs, in order, the zoom commands held for the load `generation`; those held for another load
// are dropped.
void replay_held_zoom(uint32_t generation);
void rotate_cw();
void rotate_ccw();
void confirm_delete();
void on_info_click();

// Moves one file (at most 259 units) to the recycle bin; false when it could not.
bool recycle_file(const wchar_t* path);
// Recycles the current file and shows the next one, or the empty state after the last. What of
// the viewer reads the file is stopped first; while some reader has not let go yet the delete is
// pending, and it ends on a timer once all have (delete_current.cpp).
void delete_current();
// A delete waits for the file's readers to let go.
bool delete_pending();
// A reader that has not let go this many milliseconds after the delete began (a stopped read ends
// within a strip) is not waited for: the shell is asked, and refuses while the file is open.
constexpr unsigned kDeleteLongestWaitMs = 15000;
// The delete-confirmation dialog's callback.
void on_delete_confirmed(uint64_t dialog, int ok, void* user);
