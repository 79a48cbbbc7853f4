/*
 * Builds the main window in stages that depend on each other in order. create_main_window makes
 * the toolkit window and restores its placement. load_main_markup wires the window callbacks and
 * the named markup handlers, then parses the built-in markup. bind_main_window looks the markup's
 * named widgets up into g_main, adds the pin button, minimap, overlay and large-image controller,
 * and wraps the markup root with the dialog in g_root_panel. The file also holds the shared exit
 * path and the timed start of the updater as a detached process.
 */
#include "viewer/app/main/main_window_build.h"

#include <windows.h>
#include <wincodec.h>
#include <wrl/client.h>

#include "shared/settings/settings.h"
#include "shared/win/thread.h"
#include "shared/win/unique_handle.h"
#include "toolkit/api/ui_api.h"
#include "toolkit/markup/ui_markup.h"
#include "toolkit/widgets/custom_widget.h"
#include "toolkit/window/ui_context.h"
#include "viewer/app/main/icons_svg.h"
#include "viewer/app/main/later_features.h"
#include "viewer/app/main/loading_overlay.h"
#include "viewer/app/main/main_markup.h"
#include "viewer/app/main/main_window.h"
#include "viewer/app/main/main_wnd_proc.h"
#include "viewer/app/main/minimap.h"
#include "viewer/app/main/pipeline_windows.h"
#include "viewer/app/main/view_actions.h"
#include "viewer/app/main/window_placement.h"
#include "viewer/app/text/language_table.h"
#include "viewer/pipeline/large_image_controller.h"
#include "viewer/pipeline/load_road.h"
#include "viewer/pipeline/source_cache.h"

using Microsoft::WRL::ComPtr;

namespace {

// Handle of the panel built at the end of bind_main_window; it stays 0 until then, and
// main_root_panel returns it as it is.
uint64_t g_root_panel = 0;

}  // namespace

WicImage load_icon_pixels(const wchar_t* path) {
  WicImage image;
  ComPtr<IWICImagingFactory> factory;
  // Any failure, from the factory onward, returns the default WicImage with no pixels and a size
  // of 0 x 0, which create_main_window reads as no icon.
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&factory)))) {
    return image;
  }
  ComPtr<IWICBitmapDecoder> decoder;
  ComPtr<IWICBitmapFrameDecode> frame;
  ComPtr<IWICFormatConverter> converter;
  // Only frame 0 is read, converted without dithering to 32-bit RGBA, so each pixel is four bytes
  // in red, green, blue, alpha order.
  if (FAILED(factory->CreateDecoderFromFilename(path, nullptr, GENERIC_READ, WICDecodeMetadataCacheOnDemand,
                                                &decoder)) ||
      FAILED(decoder->GetFrame(0, &frame)) || FAILED(factory->CreateFormatConverter(&converter)) ||
      FAILED(converter->Initialize(frame.Get(), GUID_WICPixelFormat32bppRGBA, WICBitmapDitherTypeNone, nullptr, 0.0,
                                   WICBitmapPaletteTypeCustom))) {
    return image;
  }
  UINT w = 0, h = 0;
  // Refusing sides above 16384 keeps w * h * 4 at no more than 2^30 bytes, which fits the UINT
  // buffer size passed to CopyPixels.
  if (FAILED(converter->GetSize(&w, &h)) || w == 0 || h == 0 || w > 16384 || h > 16384) return image;
  image.width = static_cast<int32_t>(w);
  image.height = static_cast<int32_t>(h);
  // The buffer is zero-filled first. Example: a 32 x 32 icon takes 32 * 32 * 4 = 4096 bytes,
  // copied with a stride of 32 * 4 = 128 bytes per row.
  image.pixels.assign(static_cast<size_t>(w) * h * 4, 0);
  // A failed copy leaves a fully transparent icon of the right size.
  converter->CopyPixels(nullptr, w * 4, static_cast<UINT>(image.pixels.size()), image.pixels.data());
  return image;
}

bool create_main_window(bool has_file, bool* maximized) {
  // When the file does not decode, the icon fields of desc stay zeroed.
  const WicImage icon = load_icon_pixels(L"resources\\Icons\\default.ico");
  UiWindowDesc desc{};
  desc.title = tr("app_title");
  // The saved size from [window] w and h, or 1024 x 768 when none is stored;
  // restore_window_position moves the window afterwards.
  desc.width = settings_get_int(L"window", L"w", 1024);
  desc.height = settings_get_int(L"window", L"h", 768);
  desc.systemFrame = 0;
  desc.resizable = 1;
  desc.acceptFiles = 1;
  desc.noLayered = has_file ? 1 : 0;
  if (!icon.pixels.empty()) {
    desc.iconPixels = icon.pixels.data();
    desc.iconWidth = icon.width;
    desc.iconHeight = icon.height;
  }
  g_main.window = ui_window_create(&desc);
  // On failure g_main.hwnd is not set and the caller gets false.
  if (!g_main.window) return false;
  g_main.hwnd = ui_window_hwnd(g_main.window);
  // The saved maximised flag is only reported here, through the optional pointer; a null pointer
  // skips it.
  const bool max = restore_window_position(g_main.window);
  if (maximized) *maximized = max;
  return true;
}

bool load_main_markup() {
  // The window callbacks are registered before the markup loads, so they stay in place even when
  // loading fails and false is returned.
  ui_window_on_close(g_main.window, on_window_close, nullptr);
  ui_window_on_drop(g_main.window, on_window_drop, nullptr);
  ui_window_on_key(g_main.window, on_window_key, nullptr);
  ui_window_on_right_click(g_main.window, show_context_menu, nullptr);
  ui_window_on_menu(g_main.window, on_menu_command, nullptr);

  ui::UiMarkup& markup = main_markup();
  // The handlers are set by name before the markup that refers to them is parsed.
  markup.SetHandler("onOpen", [] { open_file_dialog(); });
  markup.SetHandler("onInfo", [] { on_info_click(); });
  markup.SetHandler("onPrev", [] { show_prev(); });
  markup.SetHandler("onNext", [] { show_next(); });
  markup.SetHandler("onZoomIn", [] { zoom_in(); });
  markup.SetHandler("onZoomOut", [] { zoom_out(); });
  markup.SetHandler("onFit", [] { zoom_fit(); });
  markup.SetHandler("onActualSize", [] { zoom_actual_size(); });
  // Both rotations then call borderless_resize_to_image, so that the window can be fitted to the
  // turned image.
  markup.SetHandler("onRotate", [] {
    rotate_cw();
    borderless_resize_to_image();
  });
  markup.SetHandler("onRotateCcw", [] {
    rotate_ccw();
    borderless_resize_to_image();
  });
  return markup.LoadStringW(kMainWindowMarkup);
}

void bind_main_window() {
  ui::UiMarkup& markup = main_markup();
  set_button_svg("btn_info", icons::kInfo);
  set_button_svg("btn_open", icons::kOpen);
  set_button_svg("btn_prev", icons::kPrev);
  set_button_svg("btn_nav_prev", icons::kPrev);
  set_button_svg("btn_next", icons::kNext);
  set_button_svg("btn_nav_next", icons::kNext);
  set_button_svg("btn_zoom_out", icons::kZoomOut);
  set_button_svg("btn_zoom_in", icons::kZoomIn);
  set_button_svg("btn_actual_size", icons::kActualSize);
  set_button_svg("btn_fit", icons::kFit);
  set_button_svg("btn_rotate_ccw", icons::kRotateCcw);
  set_button_svg("btn_rotate", icons::kRotateCw);

  // These lookups need the markup loaded by load_main_markup. The nav buttons and image_stack are
  // checked for a 0 handle before use.
  g_main.image_view = find_widget_handle("image_view");
  ui_image_set_antialias(g_main.image_view, settings_get_int(L"general", L"antialias", 0));
  g_main.image_panel = find_widget_handle("image_panel");
  g_main.image_stack = find_widget_handle("image_stack");
  g_main.hint_panel = find_widget_handle("hint_panel");
  g_main.hint_label = find_widget_handle("hint_label");
  g_main.toolbar = find_widget_handle("toolbar");
  g_main.zoom_label = find_widget_handle("zoom_label");
  g_main.file_index = find_widget_handle("file_index");
  g_main.img_meta = find_widget_handle("img_meta");
  g_main.titlebar = find_widget_handle("titlebar");
  g_main.btn_nav_prev = find_widget_handle("btn_nav_prev");
  g_main.btn_nav_next = find_widget_handle("btn_nav_next");
  // The arrows start at opacity 0, and the image view's mouse-move callback update_nav_arrows is
  // attached next.
  if (g_main.btn_nav_prev) ui_widget_set_opacity(g_main.btn_nav_prev, 0);
  if (g_main.btn_nav_next) ui_widget_set_opacity(g_main.btn_nav_next, 0);
  ui_image_on_mouse_move(g_main.image_view, update_nav_arrows, nullptr);

  ui_titlebar_set_bg_color(g_main.titlebar, ui_theme_content_bg());
  // The language text is loaded and applied after the widgets exist, and the title is updated
  // after that.
  markup.LoadLanguageString(build_language_text());
  markup.ApplyLanguage();
  update_title();

  g_main.pin_button = ui_icon_button(icons::kPin, 1);
  ui_widget_set_size(g_main.pin_button, 36, 28);
  ui_icon_button_set_icon_padding(g_main.pin_button, 5);
  ui_widget_on_click(g_main.pin_button, [](uint64_t, void*) { toggle_pin(); }, nullptr);
  ui_titlebar_add_widget(g_main.titlebar, g_main.pin_button);

  // This runs only if the markup has a custom widget with this id. Its toolkit handle is stored on
  // the object, and the layout callback is given image_stack, whose rect places the box.
  if (auto* minimap = markup.FindByIdAs<ui::CustomWidget>("minimap")) {
    g_main.minimap = find_widget_handle("minimap");
    minimap->handle = g_main.minimap;
    ui_widget_set_bg_color(g_main.minimap, UiColor{0, 0, 0, 0});
    minimap_attach(g_main.minimap, g_main.image_stack);
  }
  if (g_main.image_stack) create_loading_overlay(g_main.image_stack);
  g_main.image_view_shown = false;

  // The markup's root is put into the context's handle table to get a uint64_t handle. It is
  // expanded to fill the transparent root panel, and the delete dialog is added beside it.
  g_root_panel = ui_panel(UiColor{0, 0, 0, 0});
  ui_widget_set_padding_uniform(g_root_panel, 0);
  const uint64_t root = ui::GetContext()->handles.Insert(markup.Root());
  ui_widget_set_expand(root, 1);
  ui_widget_add_child(g_root_panel, root);
  g_main.delete_dialog = ui_dialog();
  ui_widget_add_child(g_root_panel, g_main.delete_dialog);

  install_pipeline_windows();
  source_cache_serve_tiles();
  // The controller is made only once; a later call keeps the existing one.
  if (!g_large_image) g_large_image = new LargeImageController(g_main.image_view, g_main.window);
}

uint64_t main_root_panel() { return g_root_panel; }

void prepare_exit() {
  save_window_placement();
  command_pipe_stop();
  cancel_loads_for_exit();
}

void on_window_close(uint64_t, void*) {
  prepare_exit();
  ui_quit(0);
}

bool update_check_due(int64_t now, int64_t last_check, int64_t min_interval) {
  // Example: with last 1000 and interval 3600, a check is due from now = 4600 on. A stored last of
  // 0 is due at once for any present-day time.
  return now - last_check >= min_interval;
}

namespace {

// Seconds since 1970; the settings hold the times as decimal text, which passes 32 bits in 2038.
int64_t unix_now() {
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  const uint64_t t = (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  // FILETIME counts 100 ns ticks. The subtraction moves the origin to 1970, and dividing by 10^7
  // turns the ticks into seconds.
  return static_cast<int64_t>((t - 116444736000000000ULL) / 10000000ULL);
}

void launch_updater_auto() {
  wchar_t exe[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, exe, MAX_PATH);
  // A failure (0) or a path cut at MAX_PATH gives up without starting anything.
  if (n == 0 || n >= MAX_PATH) return;
  // The path is cut after its last backslash, which leaves the folder with its trailing separator
  // for the format to join to the updater's file name.
  if (wchar_t* slash = wcsrchr(exe, L'\\')) slash[1] = L'\0';
  wchar_t command[260];
  // When the folder is too long for the 260-character command, swprintf returns a negative value
  // and nothing is started.
  if (swprintf(command, 260, L"\"%lstalvo-view-updater.exe\" --auto", exe) < 0) return;
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi{};
  // CreateProcessW may write into its command-line buffer, so command is a writable array. The
  // updater runs detached and without a window.
  if (CreateProcessW(nullptr, command, nullptr, nullptr, FALSE, DETACHED_PROCESS | CREATE_NO_WINDOW, nullptr,
                     nullptr, &si, &pi)) {
    // Nothing waits for the updater: its handles go back at once.
    win::UniqueHandle thread(pi.hThread);
    win::UniqueHandle process(pi.hProcess);
  }
}

}  // namespace

void start_updater_if_due() {
  const int64_t last = settings_get_int64(L"update", L"last_check_ts", 0);
  const int64_t interval = settings_get_int64(L"update", L"min_check_interval", 3600);
  // The launch runs on a detached thread, so CreateProcessW does not hold up the caller.
  if (update_check_due(unix_now(), last, interval)) win::start_detached(launch_updater_auto);
}
