#include "viewer/app/main/view_actions.h"

#include <windows.h>
#include <commdlg.h>
#include <shellapi.h>

#include <cwchar>
#include <string>
#include <utility>
#include <vector>

#include "toolkit/api/ui_api.h"
#include "viewer/app/files/file_list.h"
#include "viewer/app/log/memlog.h"
#include "viewer/app/main/later_features.h"
#include "viewer/app/main/main_window.h"
#include "viewer/app/main/main_wnd_proc.h"
#include "viewer/app/main/minimap.h"
#include "viewer/app/main/pin_borderless.h"
#include "viewer/app/main/view_math.h"
#include "viewer/app/text/language_table.h"
#include "viewer/pipeline/background_load.h"
#include "viewer/pipeline/large_image_controller.h"
#include "viewer/pipeline/load_road.h"
#include "viewer/pipeline/psd_road.h"

namespace {

bool image_shown() {
  return ui_image_width(g_main.image_view) >= 1 && ui_image_height(g_main.image_view) >= 1;
}

// The controller's full width as the view shows it (its height when the view turns by 90 or 270
// degrees), to compare with the view's image width, which is turned too; 0 without one.
int full_width() { return g_large_image && g_large_image->imageWidth() >= 1 ? g_large_image->shownImageWidth() : 0; }

// The view zoom at 100 %: a tiled image's view zoom is relative to the level it shows.
float actual_size_zoom() {
  return full_width() >= 1 ? float(full_width()) / float(ui_image_width(g_main.image_view)) : 1.0f;
}

void repaint() { ui_window_invalidate(g_main.window); }

void set_zoom_and_refresh(float zoom) {
  ui_image_set_zoom(g_main.image_view, clamp_zoom(zoom));
  update_zoom_label();
  repaint();
}

void toast(const wchar_t* text, int icon) { ui_toast_ex(g_main.window, text, 2000, 0, icon); }

}  // namespace

void update_zoom_label() {
  float zoom = 1.0f;
  if (image_shown()) zoom = ui_image_get_zoom(g_main.image_view);
  const int p = zoom_percent(zoom, ui_image_width(g_main.image_view), full_width());
  wchar_t text[32];
  swprintf(text, 32, L"%d%%", p);
  ui_label_set_text(g_main.zoom_label, text);
  repaint();
}

void update_index_label() {
  wchar_t text[32];
  if (g_file_list.count() >= 1) {
    swprintf(text, 32, L"%d / %d", g_file_list.index() + 1, g_file_list.count());
  } else {
    wcsncpy(text, tr("file_index_empty"), 31);
    text[31] = L'\0';
  }
  ui_label_set_text(g_main.file_index, text);
}

namespace {

// The byte size of the current file as the label writes it; false without a current file.
bool current_file_size_text(std::string* text) {
  wchar_t path[260];
  if (!g_file_list.currentPath(path, 260)) return false;
  uint64_t size = 0;
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (GetFileAttributesExW(path, GetFileExInfoStandard, &data)) {
    size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  }
  *text = format_file_size(size);
  return true;
}

}  // namespace

void update_file_info_label() {
  if (!g_main.img_meta) return;
  int w = ui_image_width(g_main.image_view), h = ui_image_height(g_main.image_view);
  if (g_large_image && g_large_image->imageWidth() >= 1) {
    // Turned as the view shows it, as the view's own size is.
    w = g_large_image->shownImageWidth();
    h = g_large_image->shownImageHeight();
  }
  std::string size;
  if (w < 1 || h < 1 || !current_file_size_text(&size)) {
    ui_label_set_text(g_main.img_meta, L"");
    return;
  }
  wchar_t text[96];
  swprintf(text, 96, L"%d x %d (%hs)", w, h, size.c_str());
  ui_label_set_text(g_main.img_meta, text);
}

void update_file_info_label_loading(int width, int height) {
  if (!g_main.img_meta) return;
  std::string size;
  if (!current_file_size_text(&size)) {
    ui_label_set_text(g_main.img_meta, L"");
    return;
  }
  wchar_t text[96];
  if (width >= 1 && height >= 1) {
    swprintf(text, 96, L"%d x %d (%hs)", width, height, size.c_str());
  } else {
    swprintf(text, 96, L"%hs", size.c_str());
  }
  ui_label_set_text(g_main.img_meta, text);
}

void update_title() {
  const wchar_t* name = g_file_list.currentName();
  if (name && name[0]) {
    // tr's result may sit in this thread's miss buffer; the name is the list's own.
    wchar_t title[292];
    swprintf(title, 292, L"%ls - %ls", name, tr("app_title"));
    ui_titlebar_set_title(g_main.titlebar, title);
    ui_window_set_title(g_main.window, title);
  } else {
    const std::wstring title = tr("app_title");
    ui_titlebar_set_title(g_main.titlebar, title.c_str());
    ui_window_set_title(g_main.window, title.c_str());
  }
}

void fit_image() {
  if (!g_main.image_view || !image_shown()) return;
  // The controller fits as the opening roads do: in the view's whole pixels, clear of the window's
  // frame line, and for a tiled picture against its full size. Not laid out yet, the view fits
  // itself.
  if (g_large_image)
    g_large_image->fitView();
  else
    ui_image_fit(g_main.image_view);
}

void show_image_view(bool show) {
  if (!g_main.image_panel || !g_main.image_view || !g_main.hint_panel) return;
  if (show == g_main.image_view_shown) return;
  ui_widget_set_visible(g_main.image_view, show);
  ui_widget_set_visible(g_main.hint_panel, !show);
  if (g_main.toolbar) ui_widget_set_visible(g_main.toolbar, show);
  if (!show) minimap_stop_panning();
  g_main.image_view_shown = show;
}

void show_open_failed_hint() {
  show_image_view(false);
  ui_widget_set_visible(g_main.hint_panel, 1);
  ui_label_set_text(g_main.hint_label, tr("open_failed"));
  ui_window_relayout(g_main.window);
  ui_window_invalidate(g_main.window);
}

void show_empty_state() {
  close_current_image();
  // Set whatever the last state was: a failed open shows the hint without the image view flag,
  // and a start with a file hides the hint before anything is laid out.
  ui_widget_set_visible(g_main.image_view, 0);
  ui_widget_set_visible(g_main.toolbar, 0);
  ui_widget_set_visible(g_main.hint_panel, 1);
  minimap_stop_panning();
  g_main.image_view_shown = false;
  ui_label_set_text(g_main.hint_label, tr("hint"));
  ui_widget_set_opacity(g_main.btn_nav_prev, 0);
  ui_widget_set_opacity(g_main.btn_nav_next, 0);
  update_title();
  update_index_label();
  update_file_info_label();
  update_zoom_label();
  refresh_info_if_visible();
  // Visibility changes lay nothing out: a hint hidden since the start has never had a size.
  ui_window_relayout(g_main.window);
}

void open_file_dialog() {
  // The filter lists 46 of the 47 extensions; ".x3f" opens through "All Files".
  static const wchar_t kFilter[] =
      L"Image Files\0"
      L"*.jpg;*.jpeg;*.jpe;*.png;*.bmp;*.dib;*.gif;*.tiff;*.tif;*.ico;*.webp;*.avif;*.heif;*.heic;*.jp2;*.j2k;"
      L"*.jpf;*.jpx;*.jpm;*.jxr;*.wdp;*.tga;*.ppm;*.pgm;*.pbm;*.pnm;*.hdr;*.exr;*.svg;*.arw;*.cr2;*.cr3;*.nef;"
      L"*.nrw;*.dng;*.raf;*.orf;*.rw2;*.pef;*.srw;*.raw;*.gpr;*.ai;*.eps;*.psd;*.psb\0"
      L"All Files\0*.*\0";
  wchar_t file[260] = L"";
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof(ofn);
  ofn.hwndOwner = ui_window_hwnd(g_main.window);
  ofn.lpstrFilter = kFilter;
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file;
  ofn.nMaxFile = 260;
  ofn.Flags = OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
  if (GetOpenFileNameW(&ofn)) open_path(file);
}

void show_prev() {
  if (g_file_list.count() <= 0) return;
  g_file_list.prev();
  load_current();
}

void show_next() {
  if (g_file_list.count() <= 0) return;
  g_file_list.next();
  load_current();
}

namespace {

enum class ZoomCommand { In, Out, Fit, ActualSize };

// The zoom commands given while the first frame of the load `generation` is on its way.
struct HeldZoom {
  uint32_t generation = 0;
  std::vector<ZoomCommand> commands;
};
HeldZoom g_held_zoom;
constexpr size_t kMostHeldZoomCommands = 64;

void hold_zoom_if_loading(ZoomCommand command) {
  uint32_t generation = bg_first_frame_pending();
  if (!generation) generation = psd_first_frame_pending();
  if (!generation) generation = tiled_first_frame_pending();
  if (!generation) return;
  if (g_held_zoom.generation != generation) g_held_zoom = HeldZoom{generation, {}};
  std::vector<ZoomCommand>& held = g_held_zoom.commands;
  // A fit or 1:1 sets the zoom whatever came before; the hand-over fits by itself.
  if (command == ZoomCommand::Fit || command == ZoomCommand::ActualSize) held.clear();
  if (command != ZoomCommand::Fit && held.size() < kMostHeldZoomCommands) held.push_back(command);
}

void run_zoom_in() {
  if (!image_shown()) return;
  set_zoom_and_refresh(zoom_in_step(ui_image_get_zoom(g_main.image_view), actual_size_zoom()));
}

void run_zoom_out() {
  if (!image_shown()) return;
  set_zoom_and_refresh(zoom_out_step(ui_image_get_zoom(g_main.image_view), actual_size_zoom(), least_zoom()));
}

void run_zoom_fit() {
  if (!image_shown()) return;
  fit_image();
  update_zoom_label();
  repaint();
}

void run_zoom_actual_size() {
  if (!image_shown()) return;
  ui_image_set_zoom(g_main.image_view, clamp_zoom(actual_size_zoom()));
  ui_image_set_pan(g_main.image_view, 0, 0);
  update_zoom_label();
  repaint();
}

void run_zoom(ZoomCommand command) {
  switch (command) {
    case ZoomCommand::In: run_zoom_in(); break;
    case ZoomCommand::Out: run_zoom_out(); break;
    case ZoomCommand::Fit: run_zoom_fit(); break;
    case ZoomCommand::ActualSize: run_zoom_actual_size(); break;
  }
}

// The command acts at once on whatever the view shows (the previous file's image while the next
// one decodes), and is held for the image on its way.
void zoom_command(ZoomCommand command) {
  hold_zoom_if_loading(command);
  run_zoom(command);
}

}  // namespace

void zoom_in() { zoom_command(ZoomCommand::In); }
void zoom_out() { zoom_command(ZoomCommand::Out); }
void zoom_fit() { zoom_command(ZoomCommand::Fit); }
void zoom_actual_size() { zoom_command(ZoomCommand::ActualSize); }

void replay_held_zoom(uint32_t generation) {
  HeldZoom held = std::move(g_held_zoom);
  g_held_zoom = HeldZoom{};
  if (!generation || held.generation != generation || held.commands.empty()) return;
  for (ZoomCommand c : held.commands) run_zoom(c);
  borderless_resize_to_image();
}

void rotate_cw() {
  if (!image_shown()) return;
  ui_image_set_rotation(g_main.image_view, (ui_image_get_rotation(g_main.image_view) + 90) % 360);
  // A turned picture has another fit, and with it another least zoom for the wheel.
  follow_zoom_range();
  repaint();
}

void rotate_ccw() {
  if (!image_shown()) return;
  ui_image_set_rotation(g_main.image_view, (ui_image_get_rotation(g_main.image_view) + 270) % 360);
  // A turned picture has another fit, and with it another least zoom for the wheel.
  follow_zoom_range();
  repaint();
}

void on_delete_confirmed(uint64_t dialog, int ok, void* user) {
  if (ok) delete_current();
  repaint();
}

void confirm_delete() {
  if (g_file_list.count() <= 0) return;
  const std::wstring title = tr("delete_confirm");
  wchar_t message[324];
  swprintf(message, 324, L"%ls\n%ls", g_file_list.currentName(), tr("delete_confirm_hint"));
  // The toolkit's button texts are its own defaults; the language names them where it can, so
  // the buttons follow a language switch like the rest of the dialog.
  const wchar_t* ok = tr("dialog_ok");
  const wchar_t* cancel = tr("dialog_cancel");
  if (std::wcscmp(ok, L"dialog_ok") != 0) ui_dialog_set_ok_text(g_main.delete_dialog, ok);
  if (std::wcscmp(cancel, L"dialog_cancel") != 0) ui_dialog_set_cancel_text(g_main.delete_dialog, cancel);
  ui_dialog_show(g_main.delete_dialog, g_main.window, title.c_str(), message, on_delete_confirmed, nullptr);
  repaint();
}

void on_info_click() {
  memlog_write("on_info_click: PostMessage");
  const BOOL posted = PostMessageW(ui_window_hwnd(g_main.window), WM_DEFERRED_INFO, 0, 0);
  char line[64];
  snprintf(line, sizeof(line), "on_info_click: PostMessage result=%d", posted ? 1 : 0);
  memlog_write(line);
}
