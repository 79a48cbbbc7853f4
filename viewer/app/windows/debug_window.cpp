/*
 * Gathers DebugFigures from Windows, the main window, the file list, the decode and start-up
 * records, the image cache and the settings, formats them through format_debug_report and shows
 * the text in a toolkit window. Three file-level values hold the state: the open window's id, the
 * toolkit's window procedure that debug_wnd_proc replaced, and the UTF-8 report. show_debug_window
 * hides an earlier window, takes the figures once, builds the window and only then subclasses it.
 * The copy button reads the kept report, so it copies exactly the text on screen, not a fresh
 * snapshot.
 */
#include "viewer/app/windows/debug_window.h"

#include <dxgi.h>
#include <psapi.h>
#include <wrl/client.h>

#include <cstring>
#include <string>

#include "shared/settings/settings.h"
#include "shared/win/unique_handle.h"
#include "toolkit/api/ui_api.h"
#include "viewer/app/control/clipboard_copy.h"
#include "viewer/app/files/file_list.h"
#include "viewer/app/log/decode_path.h"
#include "viewer/app/main/later_features.h"
#include "viewer/app/main/main_window.h"
#include "viewer/app/text/language_table.h"
#include "viewer/app/text/utf8_text.h"
#include "viewer/app/windows/secondary_windows.h"

using Microsoft::WRL::ComPtr;

namespace {

// The toolkit id of the shown debug window; 0 when none. It is cleared on hide and when that
// window is closed.
uint64_t g_debug_window = 0;
// Overwritten each time a window is subclassed; debug_wnd_proc forwards every message it does not
// handle to it.
WNDPROC g_toolkit_proc = nullptr;
// The UTF-8 report the window shows, kept for copy_debug_report and debug_report_text.
std::string g_report;

// UTF-8 never needs more UTF-16 units than bytes, so size + 1 units is room enough. With an
// explicit length the call writes no terminator, and the string is cut to the n units it wrote; a
// failure gives an empty string. For example, "é" is 2 bytes and becomes 1 unit.
std::wstring utf16_of(const std::string& text) {
  std::wstring out(text.size() + 1, L'\0');
  const int n = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), int(text.size()), out.data(), int(out.size()));
  out.resize(n > 0 ? size_t(n) : 0);
  return out;
}

// RtlGetVersion is looked up at run time in ntdll; a status of 0 is success. A missing function or
// any failure keeps the 0.0.0 defaults.
void read_os_version(DebugFigures& f) {
  using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);
  HMODULE ntdll = GetModuleHandleW(L"ntdll");
  auto fn = ntdll ? reinterpret_cast<RtlGetVersionFn>(reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion"))) : nullptr;
  if (!fn) return;
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof(info);
  if (fn(&info) != 0) return;
  f.osMajor = info.dwMajorVersion;
  f.osMinor = info.dwMinorVersion;
  f.osBuild = info.dwBuildNumber;
}

// Reads the first processor's name string. The size passed leaves one byte spare, so the
// terminator set at index 127 always fits. A failed open, a failed read or a value that is not
// REG_SZ keeps "unknown". UniqueRegKey closes the key.
void read_cpu_name(DebugFigures& f) {
  win::UniqueRegKey key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0", 0, KEY_READ,
                    key.put()) != ERROR_SUCCESS) {
    return;
  }
  char name[128] = {};
  DWORD size = sizeof(name) - 1, type = 0;
  if (RegQueryValueExA(key.get(), "ProcessorNameString", nullptr, &type, reinterpret_cast<BYTE*>(name), &size) ==
          ERROR_SUCCESS &&
      type == REG_SZ) {
    name[sizeof(name) - 1] = '\0';
    f.cpu = name;
  }
}

// Only the first adapter (index 0) is described. A failure at any step keeps "unknown"; the
// ComPtrs release the factory and the adapter.
void read_gpu_name(DebugFigures& f) {
  ComPtr<IDXGIFactory> factory;
  if (FAILED(CreateDXGIFactory(IID_PPV_ARGS(&factory)))) return;
  ComPtr<IDXGIAdapter> adapter;
  if (FAILED(factory->EnumAdapters(0, &adapter))) return;
  DXGI_ADAPTER_DESC desc{};
  if (FAILED(adapter->GetDesc(&desc))) return;
  f.gpu = utf8_within(desc.Description, 255);
}

// GetDpiForWindow is looked up at run time. A missing function, a null window or a result of 0
// each give the 96 default.
unsigned window_dpi(HWND hwnd) {
  using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
  HMODULE user32 = GetModuleHandleW(L"user32");
  auto fn = user32 ? reinterpret_cast<GetDpiForWindowFn>(reinterpret_cast<void*>(GetProcAddress(user32, "GetDpiForWindow"))) : nullptr;
  if (!fn || !hwnd) return 96;
  const UINT dpi = fn(hwnd);
  return dpi ? dpi : 96;
}

// When there is no current file, path and fileSizeMB stay empty, and the report shows null and no
// size. The size joins the high and low halves, so 3145728 bytes give 3.0. The image size, zoom,
// index and count are always read.
void read_image(DebugFigures& f) {
  wchar_t path[FileList::kDirUnits];
  if (g_file_list.currentPath(path, FileList::kDirUnits)) {
    f.path = utf8_within(path, 779);
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (GetFileAttributesExW(path, GetFileExInfoStandard, &data)) {
      const uint64_t size = (uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
      f.fileSizeMB = double(size) / 1048576.0;
    }
  }
  f.imageWidth = ui_image_width(g_main.image_view);
  f.imageHeight = ui_image_height(g_main.image_view);
  f.zoom = ui_image_get_zoom(g_main.image_view);
  f.fileIndex = g_file_list.index();
  f.fileCount = g_file_list.count();
}

void read_records(DebugFigures& f) {
  const DecodePathRecord& d = decode_path_record();
  // The method is a fixed char array; strnlen stops at its size, so the copy stays in bounds even
  // when no terminator is stored.
  f.method = std::string(d.method, strnlen(d.method, sizeof(d.method)));
  f.durationMs = d.decodeMs;
  f.uiDurationMs = d.uiMs;
  f.decodeWidth = d.width;
  f.decodeHeight = d.height;
  f.origWidth = d.origWidth;
  f.origHeight = d.origHeight;
  f.cacheHit = d.cacheHit;
  f.tiled = d.tiled;
  f.success = d.ok;
  const PerfRecord& p = perf_record();
  f.startupTotalMs = p.startup;
  f.prepareRtMs = p.prepareRt;
  f.openFileMs = p.openFile;
  f.showImmediateMs = p.showImmediate;
  f.lastDecodeMs = p.lastDecode;
  f.lastUiMs = p.lastUi;
}

// A 520 × 480 resizable window with no system frame, created without taking activation. A column
// holds the toolkit title bar and a padded body: the report's text area expands, and under it a
// 32-high row puts a spacer before the 100-wide copy button. It returns 0 when the window cannot
// be created, and nothing else is built then.
uint64_t build_window(const std::wstring& report) {
  const std::wstring title = tr("debug_title");
  UiWindowDesc desc{};
  desc.title = title.c_str();
  desc.width = 520;
  desc.height = 480;
  desc.systemFrame = 0;
  desc.resizable = 1;
  desc.noActivate = 1;
  const uint64_t window = ui_window_create(&desc);
  if (!window) return 0;

  const uint64_t outer = ui_vbox();
  ui_widget_set_expand(outer, 1);
  ui_widget_set_gap(outer, 0);
  const uint64_t titlebar = ui_titlebar(title.c_str());
  ui_titlebar_show_buttons(titlebar, 0, 0, 1);
  ui_titlebar_show_icon(titlebar, 0);
  ui_widget_add_child(outer, titlebar);

  const uint64_t body = ui_vbox();
  ui_widget_set_expand(body, 1);
  ui_widget_set_padding_uniform(body, 10);
  ui_widget_set_gap(body, 8);
  const uint64_t area = ui_text_area(L"");
  ui_widget_set_expand(area, 1);
  ui_text_area_set_text(area, report.c_str());
  ui_widget_add_child(body, area);
  const uint64_t row = ui_hbox();
  ui_widget_set_gap(row, 8);
  ui_widget_set_height(row, 32);
  ui_widget_add_child(row, ui_spacer(0));
  const uint64_t copy = ui_button(tr("debug_copy"));
  ui_widget_set_width(copy, 100);
  ui_widget_on_click(copy, [](uint64_t, void*) { copy_debug_report(); }, nullptr);
  ui_widget_add_child(row, copy);
  ui_widget_add_child(body, row);
  ui_widget_add_child(outer, body);
  ui_window_set_root(window, outer);
  return window;
}

// Hides an earlier window rather than destroying it, and forgets its id.
void hide_debug_window() {
  if (!g_debug_window) return;
  if (HWND hwnd = ui_window_hwnd(g_debug_window)) ShowWindow(hwnd, SW_HIDE);
  g_debug_window = 0;
}

}  // namespace

// The memory figures are shifted right by 20 to give whole MiB, so 17179869184 bytes become 16384.
// The client size is read only while the main window exists. The cache bytes become MB as doubles.
// The language setting defaults to zh-CN in a 32-unit buffer. The theme counts as dark when the
// mode is 0.
DebugFigures take_debug_figures() {
  DebugFigures f;
  read_os_version(f);
  read_cpu_name(f);
  SYSTEM_INFO si{};
  GetSystemInfo(&si);
  f.cores = si.dwNumberOfProcessors;
  MEMORYSTATUSEX memory{};
  memory.dwLength = sizeof(memory);
  if (GlobalMemoryStatusEx(&memory)) f.totalMemoryMB = memory.ullTotalPhys >> 20;
  read_gpu_name(f);
  f.screenWidth = GetSystemMetrics(SM_CXSCREEN);
  f.screenHeight = GetSystemMetrics(SM_CYSCREEN);
  f.dpi = window_dpi(g_main.hwnd);
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof(counters);
  if (GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters))) {
    f.workingSetMB = (unsigned long)(counters.WorkingSetSize >> 20);
    f.pageFileMB = (unsigned long)(counters.PagefileUsage >> 20);
  }
  RECT client{};
  if (g_main.hwnd && GetClientRect(g_main.hwnd, &client)) {
    f.windowWidth = client.right - client.left;
    f.windowHeight = client.bottom - client.top;
  }
  read_image(f);
  read_records(f);
  const ImageCacheFigures cache = image_cache_figures();
  f.cacheEntries = cache.entries;
  f.cacheTotalMB = double(cache.totalBytes) / 1048576.0;
  f.cacheMaxMB = double(cache.maxBytes) / 1048576.0;
  f.cacheHits = cache.hits;
  f.cacheMisses = cache.misses;
  wchar_t language[32];
  settings_get_string(L"general", L"lang", L"zh-CN", language, 32);
  f.language = utf8_within(language, 31);
  f.darkTheme = ui_theme_get_mode() == 0;
  return f;
}

// Appends to whatever `out` holds; show_debug_window passes an empty string.
std::string build_debug_report(std::string out) {
  out += format_debug_report(take_debug_figures());
  return out;
}

// The id and the report are stored only once the window exists. The settings window, when open,
// becomes the owner so the debug window stays above it. The window procedure is swapped before
// showing, so debug_wnd_proc sees every message from the first show on.
void show_debug_window() {
  hide_debug_window();
  std::string report = build_debug_report(std::string());
  const uint64_t window = build_window(utf16_of(report));
  if (!window) return;
  g_debug_window = window;
  g_report = std::move(report);
  const HWND hwnd = ui_window_hwnd(window);
  const uint64_t settings = settings_window();
  const HWND owner = settings ? ui_window_hwnd(settings) : nullptr;
  if (hwnd && owner) SetWindowLongPtrW(hwnd, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner));
  if (hwnd) {
    g_toolkit_proc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&debug_wnd_proc)));
  }
  ui_window_show(window);
  activate_secondary_window(hwnd);
}

// Escape goes first to close_top_secondary_window; when that closed something, the key is used up.
// Otherwise WM_CLOSE or Escape hides this window instead of destroying it, and the id is cleared
// only when it names this same window. Every other message goes to the saved toolkit procedure, or
// to DefWindowProcW if none was saved.
LRESULT CALLBACK debug_wnd_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  // Escape closes what lies on top: this window, or one above it.
  if (message == WM_KEYDOWN && wparam == VK_ESCAPE && close_top_secondary_window()) return 0;
  if (message == WM_CLOSE || (message == WM_KEYDOWN && wparam == VK_ESCAPE)) {
    hide_secondary_window(hwnd);
    if (g_debug_window && ui_window_hwnd(g_debug_window) == hwnd) g_debug_window = 0;
    return 0;
  }
  if (!g_toolkit_proc) return DefWindowProcW(hwnd, message, wparam, lparam);
  return CallWindowProcW(g_toolkit_proc, hwnd, message, wparam, lparam);
}

// The byte count includes the terminator: 100 units take 202 bytes. The locked block is handed on
// to hand_to_clipboard and then the clipboard is closed. The toast appears only while a debug
// window is open.
void copy_debug_report() {
  if (OpenClipboard(nullptr)) {
    EmptyClipboard();
    const std::wstring text = utf16_of(g_report);
    const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    win::UniqueGlobal block(GlobalAlloc(GMEM_MOVEABLE, bytes));
    if (void* p = block ? GlobalLock(block.get()) : nullptr) {
      memcpy(p, text.c_str(), bytes);
      GlobalUnlock(block.get());
      hand_to_clipboard(CF_UNICODETEXT, std::move(block));
    }
    CloseClipboard();
  }
  if (g_debug_window) ui_toast_ex(g_debug_window, tr("debug_copied"), 2000, 1, 1);
}

// Both read the file-level state; the report stays after its window closes.
uint64_t debug_window() { return g_debug_window; }
const std::string& debug_report_text() { return g_report; }
