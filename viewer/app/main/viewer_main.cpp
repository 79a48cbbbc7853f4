// talvo-view's entry point: the one-shot switches, the process set-up, the main window, the first
// image, the message loop and the shutdown in a fixed order.
#include <windows.h>
#include <ole2.h>
#include <shellapi.h>

#include <cstdio>
#include <string>
#include <vector>

#include <vips/vips.h>

#include "decoder/color.h"
#include "shared/settings/settings.h"
#include "shared/win/unique_handle.h"
#include "toolkit/api/ui_api.h"
#include "toolkit/markup/ui_markup.h"
#include "viewer/app/files/file_list.h"
#include "viewer/app/files/supported_extensions.h"
#include "viewer/app/log/decode_path.h"
#include "viewer/app/log/memlog.h"
#include "viewer/app/main/command_line.h"
#include "viewer/app/main/later_features.h"
#include "viewer/app/main/main_markup.h"
#include "viewer/app/main/main_window.h"
#include "viewer/app/main/main_window_build.h"
#include "viewer/app/main/main_wnd_proc.h"
#include "viewer/app/main/minimap.h"
#include "viewer/app/main/version_check.h"
#include "viewer/app/main/view_actions.h"
#include "viewer/app/shell/file_assoc.h"
#include "viewer/app/shell/print_wallpaper.h"
#include "viewer/app/shell/thumb_register.h"
#include "viewer/app/text/language_scan.h"
#include "viewer/app/text/language_table.h"
#include "viewer/pipeline/image_cache.h"
#include "viewer/pipeline/load_road.h"

namespace {

double elapsed_ms(const LARGE_INTEGER& frequency, const LARGE_INTEGER& start, const LARGE_INTEGER& end) {
  return double(end.QuadPart - start.QuadPart) * 1000.0 / double(frequency.QuadPart);
}

LARGE_INTEGER mark() {
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return t;
}

// The arguments, each path-like one made absolute against the folder the program was started
// from: the program folder becomes the current folder next, and a relative path would then name
// another file.
std::vector<std::wstring> split_arguments() {
  std::vector<std::wstring> args;
  int count = 0;
  const win::UniqueLocal<wchar_t**> argv(CommandLineToArgvW(GetCommandLineW(), &count));
  if (!argv) return args;
  for (int i = 0; i < count; ++i) {
    std::wstring arg = argv.get()[i];
    if (i > 0 && is_path_argument(arg)) {
      wchar_t full[32768];
      const DWORD n = GetFullPathNameW(arg.c_str(), 32768, full, nullptr);
      if (n > 0 && n < 32768) arg = full;
    }
    args.push_back(std::move(arg));
  }
  return args;
}

// Only the system, user-added and program folders are searched for DLLs; the program folder
// becomes the current folder, so relative resource paths work from anywhere.
void prepare_process() {
  SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_USER_DIRS |
                           LOAD_LIBRARY_SEARCH_SYSTEM32);
  wchar_t folder[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, folder, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return;
  if (wchar_t* slash = wcsrchr(folder, L'\\')) *slash = L'\0';
  SetCurrentDirectoryW(folder);
}

// The one-shot switches end the process (1 when a registry write failed); Run returns.
void run_switches(const CommandLine& line) {
  switch (line.action) {
    case CommandLine::Action::ThumbApplyElevated:
      ExitProcess(static_cast<UINT>(thumb_apply_from_list_file(line.list_file.c_str())));
    case CommandLine::Action::RegisterFileAssoc:
      ExitProcess(register_all_file_associations() ? 0 : 1);
    case CommandLine::Action::UnregisterFileAssoc:
      ExitProcess(unregister_all_file_associations() ? 0 : 1);
    case CommandLine::Action::Run:
      break;
  }
}

void read_color_settings() {
  color::Config config;
  config.useImageIcc = settings_get_int(L"color", L"useImageIcc", 1) != 0;
  config.useMonitorIcc = settings_get_int(L"color", L"useMonitorIcc", 0) != 0;
  color::init();
  color::set_config(config);
}

void select_configured_language() {
  scan_languages(L"lang");
  wchar_t code[32];
  settings_get_string(L"general", L"lang", L"zh-CN", code, 32);
  const int i = find_language(code);
  if (i >= 0) select_language(i);
}

// Wakes the pipe thread (blocked waiting for a client) and waits for it.
void shutdown_process(int code, bool ole_ok) {
  command_pipe_stop();
  command_pipe_join();
  // A wallpaper being converted is abandoned with its side file.
  end_wallpaper_writes(3000);
  g_file_list.clear();
  ui_shutdown();
  clear_languages();
  if (ole_ok) OleUninitialize();
  ExitProcess(static_cast<UINT>(code));
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  const std::vector<std::wstring> args = split_arguments();
  prepare_process();
  const CommandLine line = parse_command_line(args);
  run_switches(line);

  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  const LARGE_INTEGER t0 = mark();
  const HRESULT ole = OleInitialize(nullptr);
  const bool ole_ok = ole == S_OK || ole == S_FALSE;
  locate_settings_file();
  // libvips is started once, by its first user, on this thread; talvo-decoder, the PSD tile cache
  // and Save As find it running.
  vips_init("TalvoView");
  read_color_settings();
  minimap_set_hidden(settings_get_int(L"minimap", L"hidden", 0) != 0);
  image_cache_prepare(static_cast<uint64_t>(settings_get_int(L"cache", L"maxGB", 2)) << 30);
  version_check_async();
  select_configured_language();
  const LARGE_INTEGER t1 = mark();

  if (ui_init_with_theme(settings_get_int(L"general", L"theme", 0) != 0 ? 1 : 0) != 0) return 1;
  ui_theme_set_cjk_font(L"Segoe UI", L"Microsoft YaHei UI");
  ui_theme_set_text_render_mode(1);
  const LARGE_INTEGER t2 = mark();

  const bool has_file = !line.file.empty() && is_supported_extension(line.file.c_str());
  bool maximized = false;
  if (!create_main_window(has_file, &maximized)) return 1;
  const LARGE_INTEGER t3 = mark();

  if (!load_main_markup()) {
    const std::string& error = main_markup().Error();
    std::wstring text(error.size() + 1, L'\0');
    const int n = MultiByteToWideChar(CP_UTF8, 0, error.c_str(), int(error.size()), text.data(), int(text.size()));
    text.resize(n > 0 ? size_t(n) : 0);
    MessageBoxW(nullptr, text.c_str(), L"UI Load Error", MB_ICONERROR);
    ExitProcess(1);
  }
  bind_main_window();
  const LARGE_INTEGER t4 = mark();
  const LARGE_INTEGER t5 = mark();

  memlog_write(has_file ? "STARTUP: hasCmdFile=1" : "STARTUP: hasCmdFile=0");
  if (has_file) ui_widget_set_visible(g_main.hint_panel, 0);
  ui_window_set_root(g_main.window, main_root_panel());
  const LARGE_INTEGER t6 = mark();
  if (maximized) ShowWindow(g_main.hwnd, SW_MAXIMIZE);

  if (!has_file) {
    show_empty_state();
    ui_window_show(g_main.window);
  } else {
    ui_window_prepare_rt(g_main.window);
    const LARGE_INTEGER t7 = mark();
    open_path(line.file.c_str());
    const LARGE_INTEGER t8 = mark();
    ui_window_show_immediate(g_main.window);
    const LARGE_INTEGER t9 = mark();
    char timing[512];
    snprintf(timing, sizeof(timing),
             "STARTUP TIMING: config+i18n+cache=%.1fms  ui_init(D2D)=%.1fms  win_create=%.1fms  "
             "markup+svg+lang=%.1fms  set_root=%.1fms  prepare_rt=%.1fms  open_file=%.1fms  show=%.1fms  "
             "MEASURED=%.1fms  TOTAL=%.1fms",
             elapsed_ms(frequency, t0, t1), elapsed_ms(frequency, t1, t2), elapsed_ms(frequency, t2, t3),
             elapsed_ms(frequency, t3, t4), elapsed_ms(frequency, t5, t6), elapsed_ms(frequency, t6, t7),
             elapsed_ms(frequency, t7, t8), elapsed_ms(frequency, t8, t9), elapsed_ms(frequency, t5, t9),
             elapsed_ms(frequency, t0, t9));
    memlog_write(timing);
    perf_record_startup(elapsed_ms(frequency, t5, t9), elapsed_ms(frequency, t6, t7), elapsed_ms(frequency, t7, t8),
                        elapsed_ms(frequency, t8, t9));
  }

  start_updater_if_due();
  install_main_wnd_proc(g_main.hwnd);
  command_pipe_start(g_main.hwnd);
  const int code = ui_run();
  shutdown_process(code, ole_ok);
  return code;
}
