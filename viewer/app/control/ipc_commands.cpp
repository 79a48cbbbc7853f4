/*
 * Carries out the commands an outside tool sends through the command pipe. handle_ipc_command
 * takes the waiting text, parse_ipc_command turns it into an IpcCommand, and run_ipc_command
 * dispatches each kind to a viewer action or a cmd_ helper. The helpers report through
 * memlog_write and log_line, or write files into program_folder(). window_of picks the window that
 * a dump or a screenshot reads. take_state_snapshot gathers the file list, image view, decode
 * record, cache figures and process memory into one StateSnapshot.
 */
#include "viewer/app/control/ipc_commands.h"

#include "viewer/pipeline/image_cache.h"

#include <windows.h>
#include <d2d1_1.h>
#include <psapi.h>
#include <wrl/client.h>

#include <cstdio>
#include <string>

#include "toolkit/api/ui_api.h"
#include "toolkit/window/image_view.h"
#include "toolkit/window/ui_context.h"
#include "toolkit/window/ui_window.h"
#include "viewer/app/control/command_pipe.h"
#include "viewer/app/files/file_list.h"
#include "viewer/app/log/decode_path.h"
#include "viewer/app/log/memlog.h"
#include "viewer/app/main/later_features.h"
#include "viewer/app/main/main_window.h"
#include "viewer/app/main/pin_borderless.h"
#include "viewer/app/main/view_actions.h"
#include "viewer/app/text/utf8_text.h"
#include "viewer/pipeline/load_road.h"

using Microsoft::WRL::ComPtr;

namespace {

// The printf format attribute lets the compiler check each log_line call's arguments against its
// format.
void log_line(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Formats into a fixed 1024-byte line, so vsnprintf cuts longer output, then hands the line to the
// memory log.
void log_line(const char* format, ...) {
  char line[1024];
  va_list args;
  va_start(args, format);
  vsnprintf(line, sizeof(line), format, args);
  va_end(args);
  memlog_write(line);
}

// Replaces the file with the bytes; false when it cannot be created.
bool write_file(const std::wstring& path, const char* bytes, size_t size) {
  // "wb" truncates an existing file, so each dump replaces the previous one; true only means the
  // file could be opened.
  FILE* file = _wfopen(path.c_str(), L"wb");
  if (!file) return false;
  // A size of zero leaves an empty file.
  if (size) fwrite(bytes, 1, size, file);
  fclose(file);
  return true;
}

// Settings and Info return those windows' ids, which cmd_dumptree and cmd_screenshot treat as
// absent when 0; Main falls through to the main window.
uint64_t window_of(IpcTarget target) {
  switch (target) {
    case IpcTarget::Settings: return settings_window();
    case IpcTarget::Info: return info_window();
    case IpcTarget::Main: break;
  }
  return g_main.window;
}

void repaint() { ui_window_invalidate(g_main.window); }

void cmd_zoom(float zoom) {
  // Written as !(zoom > 0) so that 0, negatives and NaN are all dropped; a "zoom:" text that
  // read_decimal cannot read arrives as 0 and is ignored.
  if (!(zoom > 0)) return;
  ui_image_set_zoom(g_main.image_view, zoom);
  repaint();
  // After the repaint is requested, the borderless window is fitted to the new scale.
  borderless_resize_to_image();
}

void cmd_pan(float x, float y) {
  ui_image_set_pan(g_main.image_view, x, y);
  repaint();
}

void cmd_memlog(const IpcCommand& c) {
  if (!c.hasText) {
    memlog_write("IPC: memlog");
    return;
  }
  // The label passes through utf8_within with a limit of 255 before it reaches the log.
  memlog_write(utf8_within(c.text.c_str(), 255).c_str());
}

void cmd_settings_page(int page) {
  settings_window_show();
  select_settings_page(page);
}

void cmd_thumbs(bool all) {
  memlog_write(all ? "IPC: thumb:apply_all" : "IPC: thumb:clear_all");
  // The mode line goes out before the call and its return code after it, so the log brackets the
  // call.
  const int rc = apply_thumbnails_elevated_all(all);
  log_line(all ? "thumb:apply_all rc=%d" : "thumb:clear_all rc=%d", rc);
}

void cmd_dumptree(IpcTarget target) {
  const wchar_t* name = target == IpcTarget::Settings ? L"settings_tree.json"
                        : target == IpcTarget::Info   ? L"info_tree.json"
                                                      : L"widget_tree.json";
  const uint64_t window = window_of(target);
  // A missing window or a null dump writes the text "null", so a file is still written in that
  // case.
  char* dump = window ? ui_debug_dump_tree(window) : nullptr;
  const std::string text = dump ? dump : "null";
  ui_debug_free(dump);
  // The name is appended to program_folder(); when that is empty, the name is relative to the
  // current directory.
  write_file(program_folder() + name, text.data(), text.size());
  memlog_write("dumptree: written");
}

void cmd_state() {
  // The same snapshot that take_state_snapshot gives tests, formatted as JSON; the log line
  // appears only when the file could be opened.
  const std::string text = format_state_json(take_state_snapshot());
  if (write_file(program_folder() + L"state.json", text.data(), text.size())) memlog_write("IPC: state written");
}

void cmd_cache(const IpcCommand& c) {
  switch (c.cacheOp) {
    case IpcCacheOp::Stats: {
      const ImageCacheFigures f = image_cache_figures();
      // Byte counts become MB by dividing by 1048576 (2^20); for example, 52428800 bytes shows as
      // 50.0.
      log_line("CACHE STATS: entries=%d  totalMB=%.1f  hits=%d  misses=%d  maxMB=%.0f", f.entries,
               double(f.totalBytes) / 1048576.0, f.hits, f.misses, double(f.maxBytes) / 1048576.0);
      break;
    }
    case IpcCacheOp::List: {
      image_cache().dumpJson((program_folder() + L"cache_list.json").c_str());
      memlog_write("IPC: cache list written");
      break;
    }
    case IpcCacheOp::Clear:
      image_cache_clear();
      memlog_write("IPC: cache cleared");
      break;
    case IpcCacheOp::Query: {
      int w = 0, h = 0;
      uint64_t bytes = 0;
      // c.text holds the path after "query:"; width, height and size are logged only when the
      // cache has that entry.
      if (image_cache_query(c.text.c_str(), &w, &h, &bytes)) {
        log_line("CACHE QUERY: exists=true  %dx%d  cacheMB=%.1f", w, h, double(bytes) / 1048576.0);
      } else {
        memlog_write("CACHE QUERY: exists=false");
      }
      break;
    }
    // An unknown "cache:" word arrives as None and does nothing.
    case IpcCacheOp::None: break;
  }
}

void cmd_tilestats() {
  char line[512];
  // The controller fills a 512-byte line; false means there is no tiled-image controller.
  if (large_image_tile_stats(line, sizeof(line))) memlog_write(line);
  else memlog_write("TILESTATS: no controller");
}

void cmd_highlight(const IpcCommand& c) {
  // "highlight:clear" removes the highlight by passing null instead of an id.
  if (c.clearHighlight) {
    ui_debug_highlight(g_main.window, nullptr);
    memlog_write("IPC: highlight cleared");
    return;
  }
  // The id passes through utf8_within with a limit of 127 before it goes to the toolkit and the
  // log.
  const std::string id = utf8_within(c.text.c_str(), 127);
  ui_debug_highlight(g_main.window, id.c_str());
  log_line("IPC: highlight widget '%s'", id.c_str());
}

void cmd_screenshot(IpcTarget target) {
  // The suffix names the file: "screenshot:info" writes screenshot_info.png, and the main window
  // writes screenshot.png.
  const wchar_t* name = target == IpcTarget::Settings ? L"_settings" : target == IpcTarget::Info ? L"_info" : L"";
  const uint64_t window = window_of(target);
  const std::wstring path = program_folder() + L"screenshot" + name + L".png";
  // -1 stands for no window; the toolkit's 0 is logged as OK, and any other code as FAILED.
  const int code = window ? ui_debug_screenshot(window, path.c_str()) : -1;
  log_line("IPC: screenshot%ls %s (code=%d)", name, code == 0 ? "OK" : "FAILED", code);
}

// The shown bitmap read back through a CPU-readable copy: its centre and a column of samples.
void cmd_readpixel() {
  ui::Context* context = ui::GetContext();
  // Each step yields null when the one before it did, so a missing context, view, bitmap or window
  // all end at "No bitmap".
  auto* view = context ? dynamic_cast<ui::ImageViewWidget*>(context->handles.LookupRaw(g_main.image_view)) : nullptr;
  ID2D1Bitmap* source = view ? view->GetBitmap() : nullptr;
  ui::UiWindowImpl* window = source ? context->GetWindow(g_main.window) : nullptr;
  ID2D1DeviceContext* dc = window ? window->GetRenderer()->RT() : nullptr;
  if (!source || !dc) {
    memlog_write("No bitmap");
    return;
  }
  const D2D1_SIZE_F size = source->GetSize();
  const int width = int(size.width), height = int(size.height);
  D2D1_BITMAP_PROPERTIES1 props{};
  props.pixelFormat = source->GetPixelFormat();
  // Direct2D maps only bitmaps created with CPU_READ, so a copy that cannot be drawn is made in
  // the source's pixel format and filled from the source.
  props.bitmapOptions = D2D1_BITMAP_OPTIONS_CPU_READ | D2D1_BITMAP_OPTIONS_CANNOT_DRAW;
  ComPtr<ID2D1Bitmap1> copy;
  if (FAILED(dc->CreateBitmap(D2D1::SizeU(UINT32(width), UINT32(height)), nullptr, 0, &props, &copy))) {
    memlog_write("CreateBitmap CPU failed");
    return;
  }
  const D2D1_POINT_2U origin{0, 0};
  const D2D1_RECT_U rect{0, 0, UINT32(width), UINT32(height)};
  if (FAILED(copy->CopyFromBitmap(&origin, source, &rect))) {
    memlog_write("CopyFromBitmap failed");
    return;
  }
  D2D1_MAPPED_RECT mapped{};
  if (FAILED(copy->Map(D2D1_MAP_OPTIONS_READ, &mapped))) {
    memlog_write("Map failed");
    return;
  }
  const int cx = width / 2, cy = height / 2;
  // Rows lie pitch bytes apart; each pixel is read as 4 bytes in B,G,R,A order and printed as
  // #RRGGBB.
  const BYTE* c = mapped.bits + size_t(cy) * mapped.pitch + size_t(cx) * 4;
  log_line("PIXEL center(%d,%d) BGRA=%d,%d,%d,%d -> #%02x%02x%02x", cx, cy, c[0], c[1], c[2], c[3], c[2], c[1], c[0]);
  // The step is the height minus 1 (at least 1), so the loop samples only the top and bottom rows
  // of the centre column: height 600 gives step 599 and rows 0 and 599, and height 1 gives row 0
  // only.
  const int step = (height > 2 ? height : 2) - 1;
  for (int y = 0; y < height; y += step) {
    const BYTE* p = mapped.bits + size_t(y) * mapped.pitch + size_t(cx) * 4;
    log_line("  (%d,%d) #%02x%02x%02x", cx, y, p[2], p[1], p[0]);
  }
  // The copy is unmapped only on this path; the ComPtr releases the copy on every return.
  copy->Unmap();
}

}  // namespace

std::wstring program_folder() {
  wchar_t path[MAX_PATH];
  // GetModuleFileNameW returns the buffer size when the path was cut off, so n >= MAX_PATH counts
  // as a failure like 0 does, and the folder comes back empty.
  const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return L"";
  std::wstring folder(path, n);
  const size_t slash = folder.find_last_of(L'\\');
  // The trailing backslash is kept, so file names can be appended directly.
  return slash == std::wstring::npos ? L"" : folder.substr(0, slash + 1);
}

StateSnapshot take_state_snapshot() {
  StateSnapshot s;
  wchar_t path[FileList::kDirUnits];
  // Without a current file, file keeps its default; both paths pass through utf8_within with a
  // limit of 779.
  if (g_file_list.currentPath(path, FileList::kDirUnits)) s.file = utf8_within(path, 779);
  s.dir = utf8_within(g_file_list.dir(), 779);
  s.fileIndex = g_file_list.index();
  s.fileCount = g_file_list.count();
  s.imageWidth = ui_image_width(g_main.image_view);
  s.imageHeight = ui_image_height(g_main.image_view);
  s.zoom = ui_image_get_zoom(g_main.image_view);
  ui_image_get_pan(g_main.image_view, &s.panX, &s.panY);
  s.rotation = ui_image_get_rotation(g_main.image_view);
  s.loading = ui_image_get_loading(g_main.image_view) != 0;
  s.visible = g_main.image_view_shown;
  const DecodePathRecord& record = decode_path_record();
  // method is a fixed char array that may be full with no terminator, so strnlen stops at the
  // array's size.
  s.decodeMethod = std::string(record.method, strnlen(record.method, sizeof(record.method)));
  s.decodeDuration = record.decodeMs;
  s.decodeSuccess = record.ok;
  s.cacheHit = record.cacheHit;
  s.tiled = record.tiled;
  const ImageCacheFigures cache = image_cache_figures();
  s.cacheEntries = cache.entries;
  s.cacheTotalMB = double(cache.totalBytes) / 1048576.0;
  s.cacheHits = cache.hits;
  s.cacheMisses = cache.misses;
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof(counters);
  if (GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters))) {
    // Shifting by 20 turns bytes into whole MiB, rounded down: 150000000 bytes become 143.
    s.workingSetMB = uint64_t(counters.WorkingSetSize) >> 20;
    s.pageFileMB = uint64_t(counters.PagefileUsage) >> 20;
  }
  // Theme mode 0 is reported as dark.
  s.darkTheme = ui_theme_get_mode() == 0;
  return s;
}

void run_ipc_command(const IpcCommand& c) {
  switch (c.kind) {
    case IpcCommandKind::None: break;
    // Each kind maps to one action; None, from an unmatched text, does nothing.
    case IpcCommandKind::Open: open_path(c.text.c_str()); break;
    case IpcCommandKind::Next: show_next(); break;
    case IpcCommandKind::Prev: show_prev(); break;
    case IpcCommandKind::Zoom: cmd_zoom(c.zoom); break;
    case IpcCommandKind::Pan: cmd_pan(c.panX, c.panY); break;
    // The rotation is followed by the same borderless resize as the R key.
    case IpcCommandKind::Rotate: rotate_cw(); borderless_resize_to_image(); break;
    case IpcCommandKind::Info: on_info_click(); break;
    case IpcCommandKind::Borderless: toggle_borderless(); break;
    case IpcCommandKind::Memlog: cmd_memlog(c); break;
    case IpcCommandKind::ReadPixel: cmd_readpixel(); break;
    case IpcCommandKind::Settings: settings_window_show(); break;
    case IpcCommandKind::SettingsPage: cmd_settings_page(c.page); break;
    case IpcCommandKind::ThumbApplyAll: cmd_thumbs(true); break;
    case IpcCommandKind::ThumbClearAll: cmd_thumbs(false); break;
    case IpcCommandKind::DumpTree: cmd_dumptree(c.target); break;
    case IpcCommandKind::State: cmd_state(); break;
    case IpcCommandKind::Cache: cmd_cache(c); break;
    case IpcCommandKind::TileStats: cmd_tilestats(); break;
    case IpcCommandKind::DecodePath: memlog_write(decode_path_report().c_str()); break;
    case IpcCommandKind::Perf: memlog_write(perf_report().c_str()); break;
    case IpcCommandKind::Highlight: cmd_highlight(c); break;
    case IpcCommandKind::Screenshot: cmd_screenshot(c.target); break;
    case IpcCommandKind::Quit: ui_quit(0); break;
  }
}

void handle_ipc_command() {
  wchar_t text[kCommandUnits];
  // Returns when the pipe has left no text; otherwise the taken text is parsed and run at once on
  // this thread.
  if (!command_pipe_take(text)) return;
  run_ipc_command(parse_ipc_command(text));
}
