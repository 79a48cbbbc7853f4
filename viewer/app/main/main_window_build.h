// Building the main window at start-up: the toolkit window, its callbacks, the main markup with
// its handlers, icons, named widgets and language, the pin button, minimap, loading overlay, the
// delete-confirmation dialog and the large-image controller. And the exit path the close button,
// Esc, the menu's Exit and the pipe's "quit" share. UI thread.
#pragma once

#include <cstdint>
#include <vector>

// Pixels of an icon file's first frame as red, green, blue, alpha bytes (straight alpha, rows
// top-down); empty (0 x 0) when the file cannot be decoded.
struct WicImage {
  std::vector<uint8_t> pixels;
  int32_t width = 0;
  int32_t height = 0;
};
WicImage load_icon_pixels(const wchar_t* path);

// Creates the hidden main window (title, size from the settings, toolkit caption, accepts files;
// not layered when it will be shown at once with a file) and moves it to the saved position.
// False when the window cannot be made. `maximized` gets the saved maximised flag.
bool create_main_window(bool has_file, bool* maximized);
// Binds the handlers and loads the built-in markup; false (with the markup's error text) when it
// does not load.
bool load_main_markup();
// Everything from the icons to the pipeline's window link and the large-image controller, then
// the root panel (not yet set as the window's root).
void bind_main_window();
// The panel made by bind_main_window that holds the markup's root and the dialog.
uint64_t main_root_panel();

// The exit path: save the placement, stop the command pipe's loop, cancel the loads.
void prepare_exit();
// The main window's close callback: prepare_exit, then ui_quit(0).
void on_window_close(uint64_t window, void* user);

// Whether the automatic update check is due: now - last >= interval, in 64-bit seconds.
bool update_check_due(int64_t now, int64_t last_check, int64_t min_interval);
// Reads [update] last_check_ts (64-bit) and min_check_interval and starts the updater with
// "--auto" on a detached thread when due.
void start_updater_if_due();
