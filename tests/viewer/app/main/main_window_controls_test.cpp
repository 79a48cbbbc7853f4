// The main window's everyday controls, with the window built in this process by the program's
// start-up steps: keys posted as real messages (Ctrl and Shift through the thread's key state),
// the context menu walked through the automation interface, the pin and borderless mode through
// window styles and geometry, and the clipboard read back after copying (DIB pixels, HDROP path).
// DESKTOP: the clipboard and the key state are shared with every program on the display.
#include <gtest/gtest.h>
#include <vips/vips.h>
#include <windows.h>
#include <shlobj.h>
#include <tlhelp32.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "decoder/image_decoder.h"
#include "decoder/talvo_decoder.h"
#include "shared/win/unique_handle.h"
#include "tests/support/clipboard_lock.h"
#include "tests/support/fixtures.h"
#include "tests/support/psd_writer.h"
#include "tests/toolkit/window/window_test_access.h"
#include "tests/viewer/app/main_window_fixture.h"
#include "tests/viewer/app/viewer_test_util.h"
#include "tests/viewer/pipeline/pattern_tiff.h"
#include "toolkit/api/ui_api.h"
#include "toolkit/markup/ui_markup.h"
#include "toolkit/window/context_menu.h"
#include "toolkit/window/image_view.h"
#include "toolkit/window/ui_context.h"
#include "toolkit/window/ui_window_internal.h"
#include "viewer/app/control/clipboard_copy.h"
#include "viewer/app/control/context_menu_main.h"
#include "viewer/app/control/menu_icons_svg.h"
#include "viewer/app/control/shortcuts.h"
#include "viewer/app/files/file_list.h"
#include "viewer/app/log/decode_path.h"
#include "viewer/app/main/main_markup.h"
#include "viewer/app/main/main_window.h"
#include "viewer/app/main/main_window_build.h"
#include "viewer/app/main/main_wnd_proc.h"
#include "viewer/app/main/pin_borderless.h"
#include "viewer/app/main/view_actions.h"
#include "viewer/app/shell/print_wallpaper.h"
#include "viewer/app/shell/whole_picture.h"
#include "viewer/app/text/language_scan.h"
#include "viewer/app/text/language_table.h"
#include "viewer/app/windows/debug_window.h"
#include "viewer/pipeline/decode_hooks.h"
#include "viewer/pipeline/disc_pixel_buffer.h"
#include "viewer/pipeline/image_cache.h"
#include "viewer/pipeline/background_load.h"
#include "viewer/pipeline/decode_hooks.h"
#include "viewer/pipeline/large_image_controller.h"
#include "viewer/pipeline/large_image_first_read.h"
#include "viewer/pipeline/load_road.h"
#include "viewer/pipeline/psd_road.h"
#include "viewer/pipeline/psd_tile_cache.h"
#include "viewer/pipeline/pixel_buffer.h"
#include "viewer/pipeline/shown_image.h"
#include "viewer/pipeline/source_cache.h"

namespace {

using testsupport::PumpUntil;

// Sets or releases Ctrl and Shift in this thread's key state, which the key callback reads.
void set_modifiers(bool ctrl, bool shift) {
  BYTE keys[256];
  GetKeyboardState(keys);
  keys[VK_CONTROL] = ctrl ? 0x80 : 0;
  keys[VK_SHIFT] = shift ? 0x80 : 0;
  SetKeyboardState(keys);
}

void press(int vk, bool ctrl = false, bool shift = false) {
  set_modifiers(ctrl, shift);
  ui_debug_post_key(g_main.window, vk);
  ui_debug_pump();
  set_modifiers(false, false);
}

const std::wstring& toast_text() { return ui::UiWindowTestAccess::ToastText(*ui::GetContext()->GetWindow(g_main.window)); }

// What arrived while the test dispatched the thread's messages one at a time: how many of one
// kind, and the toast's text after each of them.
struct Arrivals {
  int count = 0;
  std::vector<std::wstring> toasts;
};

// Dispatches messages one at a time until `done` holds (at most 60 s), noting those of kind
// `message` in `seen`. (A whole ui_debug_pump would run the toast through to its end.)
bool pump_noting(UINT message, Arrivals& seen, const std::function<bool()>& done) {
  const DWORD end = GetTickCount() + 60000;
  while (!done()) {
    if (GetTickCount() > end) return false;
    MSG msg;
    if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      Sleep(2);
      continue;
    }
    if (msg.message == WM_QUIT) {
      PostQuitMessage(int(msg.wParam));
      return false;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
    if (msg.message == message) {
      ++seen.count;
      seen.toasts.push_back(toast_text());
    }
  }
  return true;
}

void pump_noting_for(UINT message, Arrivals& seen, int ms) {
  const DWORD end = GetTickCount() + DWORD(ms);
  pump_noting(message, seen, [end] { return GetTickCount() >= end; });
}

// The same, pumping only until the key's two messages are handled: ui_debug_pump would also run
// a toast through to its end.
void press_briefly(int vk, bool ctrl = false) {
  set_modifiers(ctrl, false);
  ui_debug_post_key(g_main.window, vk);
  Arrivals released;
  EXPECT_TRUE(pump_noting(WM_KEYUP, released, [&] { return released.count == 1; }));
  set_modifiers(false, false);
}

void show_pixels(const std::vector<uint8_t>& pixels, int width, int height) {
  ui_image_set_pixels(g_main.image_view, g_main.window, pixels.data(), width, height, 0);
  show_image_view(true);
  ui_window_relayout(g_main.window);
  ui_image_set_zoom(g_main.image_view, 1);
  ui_window_invalidate(g_main.window);
  ui_debug_pump();
}

RECT window_rect() {
  RECT rc{};
  GetWindowRect(g_main.hwnd, &rc);
  return rc;
}

void screenshot(uint64_t window, const wchar_t* name) { viewertest::screenshot(window, name, 100); }

bool topmost(HWND hwnd) { return (GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; }

// The paths of the clipboard's CF_HDROP, empty when there is none.
std::vector<std::wstring> clipboard_files() {
  std::vector<std::wstring> files;
  if (!OpenClipboard(nullptr)) return files;
  if (HANDLE data = GetClipboardData(CF_HDROP)) {
    auto* drop = static_cast<DROPFILES*>(GlobalLock(data));
    if (drop && drop->fWide) {
      auto* p = reinterpret_cast<const wchar_t*>(reinterpret_cast<const BYTE*>(drop) + drop->pFiles);
      while (*p) {
        files.emplace_back(p);
        p += files.back().size() + 1;
      }
    }
    GlobalUnlock(data);
  }
  CloseClipboard();
  return files;
}

bool clipboard_has(UINT format) {
  if (!OpenClipboard(nullptr)) return false;
  bool has = false;
  for (UINT f = EnumClipboardFormats(0); f; f = EnumClipboardFormats(f)) has = has || f == format;
  CloseClipboard();
  return has;
}

void empty_clipboard() {
  if (OpenClipboard(nullptr)) {
    EmptyClipboard();
    CloseClipboard();
  }
}

bool logged(const viewertest::LogFolder& log, const std::string& message) {
  for (const std::string& line : log.Lines())
    if (viewertest::message_of(line) == message) return true;
  return false;
}

std::wstring desktop_wallpaper() {
  wchar_t now[MAX_PATH] = L"";
  SystemParametersInfoW(SPI_GETDESKWALLPAPER, MAX_PATH, now, 0);
  return now;
}

// The desktop's wallpaper is put back as it was when the test ends, and the converted BMP
// removed; meanwhile none is set, so a test sees its own wallpaper arrive.
struct WallpaperKept {
  WallpaperKept() : before(desktop_wallpaper()) {
    SystemParametersInfoW(SPI_SETDESKWALLPAPER, 0, const_cast<wchar_t*>(L""), SPIF_UPDATEINIFILE);
  }
  ~WallpaperKept() {
    SystemParametersInfoW(SPI_SETDESKWALLPAPER, 0, const_cast<wchar_t*>(before.c_str()), SPIF_UPDATEINIFILE);
    DeleteFileW(wallpaper_bmp_path().c_str());
  }
  std::wstring before;
};

class MainWindowControls : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    bool maximized = false;
    viewertest::MainWindowOptions options;
    options.language = L"en-US";
    // Small, so that the software renderer's frames (toasts animate) stay cheap.
    options.width = 480;
    options.height = 360;
    options.maximized = &maximized;
    ASSERT_TRUE(viewertest::build_main_window(options));
    ui_debug_set_menu_autoclose(0);
    ui_debug_pump();
  }

  void SetUp() override {
    ui_image_clear(g_main.image_view);
    forget_shown_image();  // the view is empty: no road's picture is on screen
    ui_image_set_rotation(g_main.image_view, 0);
    show_image_view(false);
    g_file_list.clear();
    const std::vector<uint8_t> png = testsupport::EncodePngWic(testsupport::GradientBgra(64, 48), 64, 48);
    for (const wchar_t* name : {L"a.png", L"b.png", L"c.png"}) files_.push_back(dir_.Write(name, png));
  }

  void TearDown() override {
    ui_menu_close(g_main.window);
    if (is_borderless()) toggle_borderless();
    if (is_pinned()) toggle_pin();
    ui_debug_pump();
  }

  void OpenSecond() {
    ASSERT_TRUE(g_file_list.open(files_[1].c_str()));
    show_pixels(testsupport::GradientBgra(64, 48), 64, 48);
  }

  viewertest::LogFolder log_;
  testsupport::TempDir dir_;
  std::vector<std::wstring> files_;
};

TEST_F(MainWindowControls, KeysStepZoomRotateFitAndAskForTheInformation) {
  OpenSecond();
  press(VK_RIGHT);
  EXPECT_EQ(g_file_list.index(), 2);
  press(VK_LEFT, true);  // Ctrl does not matter here
  EXPECT_EQ(g_file_list.index(), 1);

  // Large enough that the large-image controller's zoom floor (the image never smaller than a
  // 96-DIP box) stays below the zooms this test steps through.
  show_pixels(testsupport::GradientBgra(400, 300), 400, 300);
  const float z0 = ui_image_get_zoom(g_main.image_view);
  press(VK_OEM_PLUS);
  const float z1 = ui_image_get_zoom(g_main.image_view);
  EXPECT_GT(z1, z0);
  press(VK_ADD);
  EXPECT_GT(ui_image_get_zoom(g_main.image_view), z1);
  press(VK_SUBTRACT);
  EXPECT_FLOAT_EQ(ui_image_get_zoom(g_main.image_view), z1);
  press(VK_OEM_MINUS);
  EXPECT_FLOAT_EQ(ui_image_get_zoom(g_main.image_view), z0);
  press('R', true);
  EXPECT_EQ(ui_image_get_rotation(g_main.image_view), 90);
  press('C');  // a C without Ctrl does nothing
  EXPECT_FALSE(copy_in_flight());

  press(VK_TAB);
  // The information window is asked for by a message of its own.
  EXPECT_TRUE(PumpUntil([this] { return logged(log_, "ipc_wnd_proc: WM_DEFERRED_INFO received"); }));
}

TEST_F(MainWindowControls, TheFullMenuHoldsItsRowsInOrderAndRebuildsEachTime) {
  OpenSecond();
  ASSERT_EQ(ui_debug_right_click_at(g_main.window, 200, 200), 0);
  ASSERT_TRUE(ui_debug_menu_is_open(g_main.window));
  const int expected[] = {1001, 1002, 1003, 1004, -1, 1005, -1, 1006, -1, 1007, -1, 1010, 1009, -2, -1, 1012};
  ASSERT_EQ(ui_debug_menu_item_count(g_main.window), 16);
  auto menu = ui::GetContext()->GetMenu(full_context_menu());
  ASSERT_TRUE(menu);
  EXPECT_TRUE(menu->HasAnyIcon());  // the icons parse
  for (int i = 0; i < 16; ++i) {
    if (expected[i] == -1) {
      EXPECT_TRUE(menu->ItemIsSeparator(i)) << i;
    } else if (expected[i] == -2) {
      EXPECT_TRUE(ui_debug_menu_has_submenu_at(g_main.window, &i, 1)) << i;
      const int path[2] = {i, 0};
      EXPECT_EQ(ui_debug_menu_item_count_at(g_main.window, &i, 1), 1);
      EXPECT_EQ(ui_debug_menu_item_id_at(g_main.window, path, 2), kMenuWallpaper);
    } else {
      EXPECT_EQ(ui_debug_menu_item_id_at(g_main.window, &i, 1), expected[i]) << i;
      EXPECT_TRUE(menu->ItemEnabled(i)) << i;  // no row is ever disabled
    }
  }
  const uint64_t first = full_context_menu();
  ui_menu_close(g_main.window);
  ASSERT_EQ(ui_debug_right_click_at(g_main.window, 100, 100), 0);
  EXPECT_NE(full_context_menu(), first);
  EXPECT_EQ(ui::GetContext()->GetMenu(first), nullptr);  // the old one is gone
}

TEST_F(MainWindowControls, EveryMenuIconParses) {
  for (MenuIcon icon : {MenuIcon::CopyImage, MenuIcon::CopyFile, MenuIcon::Save, MenuIcon::Print, MenuIcon::Folder,
                        MenuIcon::Settings, MenuIcon::Delete, MenuIcon::Minimap, MenuIcon::Pin, MenuIcon::Borderless,
                        MenuIcon::Exit}) {
    const uint64_t menu = ui_menu_create();
    ui_menu_add_item_ex(menu, 1, L"x", nullptr, menu_icon_svg(icon));
    EXPECT_TRUE(ui::GetContext()->GetMenu(menu)->HasAnyIcon()) << int(icon);
    ui_menu_destroy(menu);
  }
  EXPECT_EQ(menu_icon_svg(MenuIcon::None), nullptr);
}

TEST_F(MainWindowControls, AnEmptyFolderGetsTheShortMenuKeptUntilAModeChanges) {
  ASSERT_EQ(ui_debug_right_click_at(g_main.window, 50, 60), 0);
  ASSERT_EQ(ui_debug_menu_item_count(g_main.window), 3);
  int row = 0;
  EXPECT_EQ(ui_debug_menu_item_id_at(g_main.window, &row, 1), kMenuSettings);
  row = 2;
  EXPECT_EQ(ui_debug_menu_item_id_at(g_main.window, &row, 1), kMenuExit);
  const uint64_t short_menu = short_context_menu();
  ui_menu_close(g_main.window);
  ui_debug_right_click_at(g_main.window, 50, 60);
  EXPECT_EQ(short_context_menu(), short_menu);  // kept
  ui_menu_close(g_main.window);
  toggle_borderless();
  EXPECT_EQ(short_context_menu(), 0u);  // its texts name the mode: dropped
  toggle_borderless();
}

TEST_F(MainWindowControls, ThePinComesAndGoesThroughTheMenu) {
  OpenSecond();
  ASSERT_FALSE(topmost(g_main.hwnd));
  ui_debug_right_click_at(g_main.window, 200, 200);
  ASSERT_EQ(ui_debug_menu_click_id(g_main.window, kMenuPin), 0);
  Arrivals chosen;  // the command runs when the window takes its message
  ASSERT_TRUE(pump_noting(ui::kMsgMenuChosen, chosen, [&] { return chosen.count == 1; }));
  EXPECT_TRUE(is_pinned());
  EXPECT_TRUE(topmost(g_main.hwnd));
  toggle_pin();
  EXPECT_FALSE(is_pinned());
  EXPECT_FALSE(topmost(g_main.hwnd));
}

TEST_F(MainWindowControls, BorderlessShowsThePictureAloneAndGivesTheFrameBack) {
  OpenSecond();
  show_pixels(testsupport::GradientBgra(400, 300), 400, 300);
  const RECT before = window_rect();
  ASSERT_TRUE(ui_widget_get_visible(g_main.toolbar));
  toggle_borderless();
  ASSERT_TRUE(is_borderless());
  EXPECT_FALSE(ui_widget_get_visible(g_main.toolbar));
  RECT client{};
  GetClientRect(g_main.hwnd, &client);
  EXPECT_EQ(client.right, 400);
  EXPECT_EQ(client.bottom, 300);
  EXPECT_FLOAT_EQ(borderless_remembered_side(), 400.0f);
  screenshot(g_main.window, L"borderless.png");
  RECT saved{};
  ASSERT_TRUE(borderless_saved_rect(&saved));
  EXPECT_TRUE(EqualRect(&saved, &before));

  // A new image gets the remembered side; a small one is never enlarged.
  show_pixels(testsupport::GradientBgra(300, 400), 300, 400);
  borderless_fit_zoom();
  EXPECT_FLOAT_EQ(ui_image_get_zoom(g_main.image_view), 1.0f);
  GetClientRect(g_main.hwnd, &client);
  EXPECT_EQ(client.right, 300);
  EXPECT_EQ(client.bottom, 400);
  show_pixels(testsupport::GradientBgra(800, 200), 800, 200);
  borderless_fit_zoom();
  EXPECT_FLOAT_EQ(ui_image_get_zoom(g_main.image_view), 0.5f);
  GetClientRect(g_main.hwnd, &client);
  EXPECT_EQ(client.right, 400);
  EXPECT_EQ(client.bottom, 100);
  // Zoom keys re-size the window.
  press(VK_OEM_PLUS);
  GetClientRect(g_main.hwnd, &client);
  EXPECT_EQ(client.right, int(800 * ui_image_get_zoom(g_main.image_view) + 0.5f));

  toggle_borderless();
  EXPECT_FALSE(is_borderless());
  EXPECT_TRUE(ui_widget_get_visible(g_main.toolbar));
  const RECT after = window_rect();
  EXPECT_TRUE(EqualRect(&after, &before));
  EXPECT_EQ(borderless_remembered_side(), 0.0f);
}

// The window procedure's borderless behaviour, reachable now that the mode exists.
TEST_F(MainWindowControls, BorderlessSizingKeepsTheAspectAndTheWheelStopsAtOne) {
  OpenSecond();
  show_pixels(testsupport::GradientBgra(2000, 1000), 2000, 1000);
  ui_image_set_zoom(g_main.image_view, 0.2f);
  toggle_borderless();
  RECT proposed{100, 100, 900, 700};  // the right edge dragged to a width of 800
  EXPECT_EQ(SendMessageW(g_main.hwnd, WM_SIZING, WMSZ_RIGHT, reinterpret_cast<LPARAM>(&proposed)), TRUE);
  EXPECT_EQ(proposed.right - proposed.left, 800);
  EXPECT_EQ(proposed.bottom - proposed.top, 400);
  EXPECT_FLOAT_EQ(ui_image_get_zoom(g_main.image_view), 0.4f);
  RECT corner{100, 100, 900, 700};  // bottom-left corner: right and top stay
  SendMessageW(g_main.hwnd, WM_SIZING, WMSZ_BOTTOMLEFT, reinterpret_cast<LPARAM>(&corner));
  EXPECT_EQ(corner.right, 900);
  EXPECT_EQ(corner.top, 100);

  ui_image_set_zoom(g_main.image_view, 0.9f);
  SendMessageW(g_main.hwnd, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), MAKELPARAM(200, 200));
  EXPECT_FLOAT_EQ(ui_image_get_zoom(g_main.image_view), 1.0f);
  RECT client{};
  GetClientRect(g_main.hwnd, &client);
  EXPECT_EQ(client.right, std::min(2000, GetSystemMetrics(SM_CXSCREEN)));  // sized to the picture, capped

  // A caption double-click neither maximises nor restores.
  EXPECT_EQ(SendMessageW(g_main.hwnd, WM_NCLBUTTONDBLCLK, HTCAPTION, MAKELPARAM(200, 200)), 0);
  EXPECT_FALSE(IsZoomed(g_main.hwnd));
  toggle_borderless();
}

TEST_F(MainWindowControls, BorderlessWindowsAreCappedAtTheScreen) {
  OpenSecond();
  show_pixels(testsupport::GradientBgra(400, 300), 400, 300);
  toggle_borderless();
  ui_image_set_zoom(g_main.image_view, 20);
  borderless_resize_to_image();
  RECT client{};
  GetClientRect(g_main.hwnd, &client);
  EXPECT_LE(client.right, GetSystemMetrics(SM_CXSCREEN));
  EXPECT_LE(client.bottom, GetSystemMetrics(SM_CYSCREEN));
  toggle_borderless();
}

TEST_F(MainWindowControls, CtrlShiftCCopiesTheFileAndCtrlCThePixels) {
  testsupport::ClipboardLock clipboard;
  empty_clipboard();
  press('C', true, true);  // no current file yet
  EXPECT_TRUE(clipboard_files().empty());

  OpenSecond();
  press('C', true, true);
  const std::vector<std::wstring> files = clipboard_files();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0], files_[1]);

  const std::vector<uint8_t> pixels = testsupport::GradientBgra(64, 48);
  show_pixels(pixels, 64, 48);
  // WM_COPY_DONE clears the flag on this thread, so nothing ends the copy before the next pump.
  ASSERT_TRUE(copy_image());
  EXPECT_TRUE(copy_in_flight());
  EXPECT_TRUE(copy_image());  // one copy at a time: the running one answers
  EXPECT_TRUE(logged(log_, "copy_image: already in flight"));
  ASSERT_TRUE(PumpUntil([] { return !copy_in_flight(); }));
  // Ctrl + C takes the same road.
  empty_clipboard();
  press('C', true);
  PumpUntil([] { return !copy_in_flight() && clipboard_has(CF_DIB); });
  // A still picture below the limit: only the pixels.
  EXPECT_FALSE(clipboard_has(CF_HDROP));
  ASSERT_TRUE(OpenClipboard(nullptr));
  HANDLE dib = GetClipboardData(CF_DIB);
  ASSERT_NE(dib, nullptr);
  const auto* header = static_cast<const BITMAPINFOHEADER*>(GlobalLock(dib));
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->biWidth, 64);
  EXPECT_EQ(header->biHeight, 48);  // bottom-up
  EXPECT_EQ(header->biBitCount, 32);
  EXPECT_EQ(header->biSizeImage, 64u * 48 * 4);
  const uint8_t* rows = reinterpret_cast<const uint8_t*>(header + 1);
  int wrong = 0;
  for (int y = 0; y < 48; ++y) {
    for (int x = 0; x < 64 * 4; ++x) wrong += rows[size_t(47 - y) * 256 + x] != pixels[size_t(y) * 256 + x];
  }
  EXPECT_EQ(wrong, 0);
  GlobalUnlock(dib);
  CloseClipboard();
}

TEST_F(MainWindowControls, CopyImageWithoutABitmapDoesNotStart) {
  EXPECT_FALSE(copy_image());
  EXPECT_FALSE(copy_in_flight());
}

TEST(ClipboardBlocks, DropBlockAndDibLayout) {
  win::UniqueGlobal drop = make_file_drop_block(L"C:\\x\\\x56fe.png");
  ASSERT_TRUE(drop);
  EXPECT_EQ(GlobalSize(drop.get()), 20u + (10 + 1) * 2 + 2);
  auto* d = static_cast<DROPFILES*>(GlobalLock(drop.get()));
  EXPECT_EQ(d->pFiles, 20u);
  EXPECT_TRUE(d->fWide);
  const auto* p = reinterpret_cast<const wchar_t*>(reinterpret_cast<const BYTE*>(d) + 20);
  EXPECT_STREQ(p, L"C:\\x\\\x56fe.png");
  EXPECT_EQ(p[11], L'\0');
  GlobalUnlock(drop.get());

  // Rows with padding in the source pitch; the block holds them packed, bottom-up.
  const uint8_t src[2 * 12] = {1, 2, 3, 4, 5, 6, 7, 8, 99, 99, 99, 99, 9, 10, 11, 12, 13, 14, 15, 16, 99, 99, 99, 99};
  win::UniqueGlobal dib = make_dib_block(src, 12, 2, 2);
  ASSERT_TRUE(dib);
  EXPECT_EQ(GlobalSize(dib.get()), 40u + 16);
  const uint8_t* b = static_cast<const uint8_t*>(GlobalLock(dib.get())) + 40;
  const uint8_t want[16] = {9, 10, 11, 12, 13, 14, 15, 16, 1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(memcmp(b, want, 16), 0);
  GlobalUnlock(dib.get());
  // A block the clipboard does not take (here: it is not open) is freed, not leaked.
  win::UniqueGlobal orphan = make_file_drop_block(L"C:\\x.png");
  ASSERT_TRUE(orphan);
  const HGLOBAL handed = orphan.get();
  EXPECT_FALSE(hand_to_clipboard(CF_HDROP, std::move(orphan)));
  EXPECT_EQ(GlobalSize(handed), 0u);  // no longer a valid block
  // 5120 x 5120 is exactly the limit; one column more is too large for a block.
  EXPECT_FALSE(make_dib_block(src, 4 * 5121, 5121, 5120));
}

}  // namespace

namespace {

std::wstring clipboard_unicode_text() {
  std::wstring text;
  if (!OpenClipboard(nullptr)) return text;
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    if (auto* p = static_cast<const wchar_t*>(GlobalLock(data))) text = p;
    GlobalUnlock(data);
  }
  CloseClipboard();
  return text;
}

TEST_F(MainWindowControls, TheDebugWindowShowsAFreshReportAndCopiesItAsUnicode) {
  testsupport::ClipboardLock clipboard;
  show_debug_window();
  uint64_t window = debug_window();
  ASSERT_NE(window, 0u);
  HWND hwnd = ui_window_hwnd(window);
  ASSERT_TRUE(IsWindowVisible(hwnd));
  const std::string& empty = debug_report_text();
  EXPECT_NE(empty.find("    \"path\": null,\n    \"width\": 0,"), std::string::npos) << empty;
  EXPECT_NE(empty.find("\"fileIndex\": -1,\n    \"fileCount\": 0\n"), std::string::npos);
  EXPECT_NE(empty.find("\"dpi\": 96,"), std::string::npos);
  EXPECT_EQ(empty.back(), '}');
  // Escape hides it and forgets it.
  SendMessageW(hwnd, WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_FALSE(IsWindowVisible(hwnd));
  EXPECT_EQ(debug_window(), 0u);

  // A folder and file with characters outside ASCII: the copy keeps them.
  testsupport::TempDir dir;
  const std::vector<uint8_t> png = testsupport::EncodePngWic(testsupport::GradientBgra(8, 8), 8, 8);
  const std::wstring path = dir.Write(L"\x56fe\x7247 \x00e9t\x00e9.png", png);
  ASSERT_FALSE(path.empty());
  ASSERT_TRUE(g_file_list.open(path.c_str()));
  show_debug_window();
  window = debug_window();
  ASSERT_NE(window, 0u);
  screenshot(window, L"debug_window.png");
  empty_clipboard();
  copy_debug_report();
  const std::wstring copied = clipboard_unicode_text();
  std::wstring escaped;
  for (wchar_t c : path) {
    if (c == L'\\') escaped += L'\\';
    escaped += c;
  }
  EXPECT_NE(copied.find(L"\"path\": \"" + escaped + L"\","), std::wstring::npos);
  EXPECT_NE(copied.find(L"\"fileSizeMB\": 0.00,"), std::string::npos);
  EXPECT_NE(copied.find(L"\"fileIndex\": 0,\n    \"fileCount\": 1\n"), std::wstring::npos);
  SendMessageW(ui_window_hwnd(window), WM_CLOSE, 0, 0);
  EXPECT_EQ(debug_window(), 0u);
}

}  // namespace

// ---- The whole picture of a big photo shown from its preview ----
//
// A photo over 10 MiB opened fresh goes to the background road and is shown from its preview
// through the large-image controller, with no bitmap of the whole picture: copy, print and
// wallpaper read it from the source cache or the file. Noise keeps the files big.

namespace {

std::vector<uint8_t> noise_bgra(int width, int height, uint32_t seed) {
  std::vector<uint8_t> p(size_t(width) * height * 4);
  for (size_t i = 0; i < p.size(); i += 4) {
    for (int c = 0; c < 3; ++c) {
      seed = seed * 1664525u + 1013904223u;
      p[i + c] = uint8_t(seed >> 24);
    }
    p[i + 3] = 255;
  }
  return p;
}

// The file's own pixels as the decoder gives them, turned as the view shows them.
Raster file_pixels_turned(const std::wstring& path, int rotation) {
  DecodeResult r;
  tv_decode_result_init(&r);
  const int cancel = 0;
  Raster turned;
  if (tv_decode_file(path.c_str(), &r, &cancel) && r.pixels) {
    const bool swap = rotation == 90 || rotation == 270;
    turned.width = swap ? r.height : r.width;
    turned.height = swap ? r.width : r.height;
    turned.channels = 4;
    turned.row_bytes = size_t(turned.width) * 4;
    turned.bytes.resize(turned.row_bytes * turned.height);
    const auto* src = static_cast<const uint8_t*>(r.pixels);
    for (int y = 0; y < r.height; ++y)
      for (int x = 0; x < r.width; ++x) {
        int tx = x, ty = y;
        if (rotation == 90) tx = r.height - 1 - y, ty = x;
        if (rotation == 180) tx = r.width - 1 - x, ty = r.height - 1 - y;
        if (rotation == 270) tx = y, ty = r.width - 1 - x;
        memcpy(&turned.bytes[size_t(ty) * turned.row_bytes + size_t(tx) * 4], src + (size_t(y) * r.width + x) * 4, 4);
      }
  }
  tv_decode_result_free(&r);
  return turned;
}

// Pixels whose first `channels` bytes differ from the raster's (both top-down).
template <class At>
int wrong_pixels(const Raster& want, int channels, At at) {
  int wrong = 0;
  for (int y = 0; y < want.height; ++y)
    for (int x = 0; x < want.width; ++x)
      wrong += memcmp(at(x, y), &want.bytes[size_t(y) * want.row_bytes + size_t(x) * 4], size_t(channels)) != 0;
  return wrong;
}

int count_logged(const viewertest::LogFolder& log, const std::string& message) {
  int n = 0;
  for (const std::string& line : log.Lines()) n += viewertest::message_of(line) == message;
  return n;
}


// Holds every call of a product hook (set by `SetHook`) at a gate until the test opens it, and
// counts the calls that reached it.
template <void (*SetHook)(void (*)())>
class HookGate {
 public:
  HookGate() {
    ResetEvent(Event());
    reads_ = 0;
    SetHook(&Wait);
  }
  ~HookGate() {
    SetEvent(Event());
    SetHook(nullptr);
  }
  void Open() { SetEvent(Event()); }
  static int Reads() { return reads_.load(); }

 private:
  // Never closed: a reader let go at the end of a test may still be leaving the wait.
  static HANDLE Event() {
    static HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    return event;
  }
  // No bound of its own: the test opens the gate, or the gate's end does, however long the keys
  // pressed meanwhile take on a busy machine (a bound let reads through mid-test).
  static void Wait() {
    ++reads_;
    WaitForSingleObject(Event(), INFINITE);
  }
  static inline std::atomic<int> reads_{0};
};

// Every read of a whole picture (copy, print, wallpaper).
using ReadGate = HookGate<&set_whole_picture_read_hook>;
// Every very large picture's first read, on its thread.
using FirstReadGate = HookGate<&set_first_read_hook>;

// The toast slid in by its own timer's ticks and drawn, for people to look at.
void toast_screenshot(const wchar_t* name) {
  const std::wstring shot = testsupport::RequestedScreenshotPath(name);
  if (shot.empty()) return;
  for (int i = 0; i < 15; ++i) SendMessageW(g_main.hwnd, WM_TIMER, 0xCA15, 0);
  ui_window_invalidate(g_main.window);
  UpdateWindow(g_main.hwnd);
  ui_debug_screenshot(g_main.window, shot.c_str());
}

class WholePictureTest : public MainWindowControls {
 protected:
  // Written, opened fresh by the load road, shown from its preview; turned by Ctrl + R `turns`
  // times.
  void OpenBig(const wchar_t* name, bool jpeg, int turns) {
    // JPEG noise compresses to under a byte a pixel: a camera's 24 MP stays over 10 MiB.
    const int w = jpeg ? 6000 : 2600, h = jpeg ? 4000 : 1300;
    const std::vector<uint8_t> pixels = noise_bgra(w, h, jpeg ? 7 : 11);
    path_ = dir_.Write(name, jpeg ? testsupport::EncodeJpegWic(pixels, w, h) : testsupport::EncodePngWic(pixels, w, h));
    ASSERT_FALSE(path_.empty());
    WIN32_FILE_ATTRIBUTE_DATA data{};
    ASSERT_TRUE(GetFileAttributesExW(path_.c_str(), GetFileExInfoStandard, &data));
    ASSERT_GE((uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow, 10485760u) << "not over 10 MiB";
    open_path(path_.c_str());
    ASSERT_TRUE(PumpUntil([] { return std::strcmp(decode_path_record().method, "bg-pending") != 0; }, 60000));
    ASSERT_TRUE(g_large_image->isActive()) << decode_path_record().method;
    ASSERT_EQ(g_large_image->imageWidth(), w);
    ASSERT_EQ(g_large_image->imageHeight(), h);
    auto* view = dynamic_cast<ui::ImageViewWidget*>(ui::GetContext()->handles.LookupRaw(g_main.image_view));
    ASSERT_TRUE(view && view->IsTiled());
    for (int i = 0; i < turns; ++i) press('R', true);
    ASSERT_EQ(ui_image_get_rotation(g_main.image_view), turns * 90 % 360);
  }
  // Opens a written file and waits for its load to end; its road is decode_path_record().method.
  void OpenAndWait(const std::wstring& path) {
    path_ = path;
    open_path(path.c_str());
    ASSERT_TRUE(PumpUntil([] { return std::strcmp(decode_path_record().method, "bg-pending") != 0; }, 60000));
  }
  // The print files in the temporary folder.
  static std::vector<std::wstring> PrintFiles() {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found{};
    HANDLE find = FindFirstFileW((std::wstring(temp) + L"TalvoView_print_*.png").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return names;
    do names.push_back(std::wstring(temp) + found.cFileName);
    while (FindNextFileW(find, &found));
    FindClose(find);
    return names;
  }
  // The whole decode behind the preview has reached the source cache.
  void WaitForTheSourceCache() {
    ASSERT_TRUE(PumpUntil([this] { return source_cache().has(path_.c_str()); }, 60000));
  }

  void TearDown() override {
    g_large_image->close();
    PumpUntil([] { return !g_large_image->previewBuildRunning(); }, 60000);
    source_cache().clear();
    g_file_list.clear();
    MainWindowControls::TearDown();
  }

  std::wstring path_;
};

// Ctrl + C puts the file's own pixels, turned as shown, on the clipboard: from the source cache
// when it holds the picture, from the file when it does not.
TEST_F(WholePictureTest, CtrlCCopiesTheWholePictureTurnedAsShown) {
  testsupport::ClipboardLock clipboard;
  struct Case {
    const wchar_t* name;
    bool jpeg;
    int turns;
    bool held;
    const char* road;
  };
  const Case cases[] = {
      {L"big.png", false, 0, true, "whole_picture: from the source cache 2600x1300"},
      {L"big.jpg", true, 1, false, "whole_picture: decoded from the file 6000x4000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "turns " << c.turns);
    ASSERT_NO_FATAL_FAILURE(OpenBig(c.name, c.jpeg, c.turns));
    ASSERT_NO_FATAL_FAILURE(WaitForTheSourceCache());
    if (!c.held) source_cache().clear();
    empty_clipboard();
    press('C', true);
    ASSERT_TRUE(PumpUntil([] { return !copy_in_flight(); }, 60000));
    EXPECT_FALSE(logged(log_, "copy_image: no bitmap"));
    EXPECT_TRUE(logged(log_, c.road));
    EXPECT_FALSE(clipboard_has(CF_HDROP));
    const Raster want = file_pixels_turned(path_, c.turns * 90);
    ASSERT_FALSE(want.bytes.empty());
    ASSERT_TRUE(OpenClipboard(nullptr));
    HANDLE dib = GetClipboardData(CF_DIB);
    ASSERT_NE(dib, nullptr);
    const auto* header = static_cast<const BITMAPINFOHEADER*>(GlobalLock(dib));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->biWidth, want.width);
    EXPECT_EQ(header->biHeight, want.height);
    EXPECT_EQ(header->biBitCount, 32);
    if (header->biWidth == want.width && header->biHeight == want.height) {
      const uint8_t* rows = reinterpret_cast<const uint8_t*>(header + 1);
      EXPECT_EQ(wrong_pixels(want, 4,
                             [&](int x, int y) { return rows + (size_t(want.height - 1 - y) * want.width + x) * 4; }),
                0);
    }
    GlobalUnlock(dib);
    CloseClipboard();
    g_large_image->close();
    source_cache().clear();
  }
}

// A picture above the clipboard's 100 MiB of pixels (here one the tiled road shows) goes as its
// file alone, as a too large bitmap does; nothing reads it whole.
TEST_F(WholePictureTest, APictureTooLargeForTheClipboardGoesAsItsFile) {
  testsupport::ClipboardLock clipboard;
  path_ = dir_.Path() + L"\\wide.tif";
  ASSERT_TRUE(testsupport::WritePatternTiff(path_, 16800, 6000, true)) << vips_error_buffer();
  open_path(path_.c_str());
  ASSERT_TRUE(PumpUntil([] { return std::strcmp(decode_path_record().method, "bg-pending") != 0; }, 60000));
  ASSERT_STREQ(decode_path_record().method, "tiled");
  empty_clipboard();
  ASSERT_TRUE(copy_image());
  // The toast as the copy's message left it.
  Arrivals seen;
  ASSERT_TRUE(pump_noting(WM_COPY_DONE, seen, [&] { return seen.count == 1; }));
  EXPECT_FALSE(copy_in_flight());
  EXPECT_TRUE(logged(log_, "copy_image: too large -> CF_HDROP only"));
  EXPECT_EQ(seen.toasts, std::vector<std::wstring>{tr("file_copied")});  // not "Image copied": no pixels went
  EXPECT_FALSE(clipboard_has(CF_DIB));
  const std::vector<std::wstring> files = clipboard_files();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0], path_);
  for (const std::string& line : log_.Lines())
    EXPECT_EQ(viewertest::message_of(line).rfind("whole_picture:", 0), std::string::npos) << line;
}

// Print and wallpaper take the same whole picture on a thread of their own: the print's PNG and
// the wallpaper's BMP hold the file's pixels, turned as shown.
TEST_F(WholePictureTest, PrintAndWallpaperWriteTheWholePictureTurnedAsShown) {
  ASSERT_NO_FATAL_FAILURE(OpenBig(L"big.png", false, 1));
  ASSERT_NO_FATAL_FAILURE(WaitForTheSourceCache());
  const WallpaperKept kept;
  const Raster want = file_pixels_turned(path_, 90);
  ASSERT_FALSE(want.bytes.empty());

  ASSERT_EQ(set_wallpaper(), WallpaperAnswer::Pending);
  const std::wstring bmp_path = wallpaper_bmp_path();
  ASSERT_TRUE(PumpUntil([&] { return desktop_wallpaper() == bmp_path; }, 60000));
  EXPECT_TRUE(logged(log_, "set_wallpaper: whole picture written"));
  const std::string bmp = viewertest::read_file(bmp_path);
  ASSERT_EQ(bmp.size(), 54 + bgr_row_bytes(want.width) * want.height);
  EXPECT_EQ(wrong_pixels(want, 3,
                         [&](int x, int y) {
                           return reinterpret_cast<const uint8_t*>(bmp.data()) + 54 +
                                  size_t(want.height - 1 - y) * bgr_row_bytes(want.width) + size_t(x) * 3;
                         }),
            0);

  // The print, read from the file this time.
  source_cache().clear();
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  std::vector<std::wstring> earlier;
  WIN32_FIND_DATAW found{};
  const std::wstring pattern = std::wstring(temp) + L"TalvoView_print_*.png";
  auto prints = [&] {
    std::vector<std::wstring> names;
    HANDLE find = FindFirstFileW(pattern.c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return names;
    do names.push_back(found.cFileName);
    while (FindNextFileW(find, &found));
    FindClose(find);
    return names;
  };
  earlier = prints();
  ASSERT_TRUE(print_image());
  ASSERT_TRUE(PumpUntil(
      [this] {
        return logged(log_, "print_image: whole picture printed") || logged(log_, "print_image: whole picture not printed");
      },
      60000));
  EXPECT_TRUE(logged(log_, "whole_picture: decoded from the file 2600x1300"));
  std::wstring written;
  for (const std::wstring& name : prints())
    if (std::find(earlier.begin(), earlier.end(), name) == earlier.end()) written = std::wstring(temp) + name;
  ASSERT_FALSE(written.empty());
  int w = 0, h = 0;
  const std::vector<uint8_t> png = testsupport::ReadPngBgra(written, &w, &h);
  ASSERT_EQ(w, want.width);
  ASSERT_EQ(h, want.height);
  EXPECT_EQ(wrong_pixels(want, 3, [&](int x, int y) { return &png[(size_t(y) * w + x) * 4]; }), 0);
  DeleteFileW(written.c_str());
}


// Ctrl + C pressed again while a copy runs is not a failure: no toast of its own, and the running
// copy's one "copied" toast follows.
TEST_F(WholePictureTest, CtrlCWhileACopyRunsAddsNoToastOfItsOwn) {
  testsupport::ClipboardLock clipboard;
  ASSERT_NO_FATAL_FAILURE(OpenBig(L"big.png", false, 0));
  ASSERT_NO_FATAL_FAILURE(WaitForTheSourceCache());
  empty_clipboard();
  ReadGate gate;
  ui_toast_ex(g_main.window, L"-", 600000, 0, 0);  // outlasts the test: an answer replaces it
  press_briefly('C', true);
  ASSERT_TRUE(PumpUntil([] { return ReadGate::Reads() == 1; }, 60000));  // the worker waits
  press_briefly('C', true);
  press_briefly('C', true);
  EXPECT_EQ(toast_text(), L"-");
  EXPECT_EQ(count_logged(log_, "copy_image: already in flight"), 2);
  gate.Open();
  Arrivals seen;
  ASSERT_TRUE(pump_noting(WM_COPY_DONE, seen, [] { return !copy_in_flight(); }));
  toast_screenshot(L"copy_toast.png");
  pump_noting_for(WM_COPY_DONE, seen, 300);  // a while for a second answer, which may not come
  EXPECT_EQ(seen.count, 1);
  EXPECT_EQ(seen.toasts, std::vector<std::wstring>{tr("copied")});
  EXPECT_EQ(ReadGate::Reads(), 1);
  EXPECT_TRUE(clipboard_has(CF_DIB));
}

// Ctrl + P held or pressed again while a print runs does nothing: one print, one file. The next
// print after it has its own file.
TEST_F(WholePictureTest, CtrlPWhileAPrintRunsStartsNoSecondPrint) {
  ASSERT_NO_FATAL_FAILURE(OpenBig(L"big.png", false, 1));
  ASSERT_NO_FATAL_FAILURE(WaitForTheSourceCache());
  const std::vector<std::wstring> earlier = PrintFiles();
  auto ended = [this](int n) {
    return count_logged(log_, "print_image: whole picture printed") +
               count_logged(log_, "print_image: whole picture not printed") ==
           n;
  };
  {
    ReadGate gate;
    press('P', true);
    ASSERT_TRUE(PumpUntil([] { return ReadGate::Reads() == 1; }, 60000));
    for (int i = 0; i < 3; ++i) press('P', true);
    EXPECT_EQ(count_logged(log_, "print_image: already printing"), 3);
    gate.Open();
    ASSERT_TRUE(PumpUntil([&] { return ended(1); }, 60000));
    // A refused request starts nothing: once the one print's thread is over, none runs.
    ASSERT_TRUE(PumpUntil([] { return !print_image_running(); }, 60000));
    EXPECT_TRUE(ended(1));
    EXPECT_EQ(ReadGate::Reads(), 1);
  }
  press('P', true);
  ASSERT_TRUE(PumpUntil([&] { return ended(2); }, 60000));
  std::vector<std::wstring> written;
  for (const std::wstring& name : PrintFiles())
    if (std::find(earlier.begin(), earlier.end(), name) == earlier.end()) written.push_back(name);
  ASSERT_EQ(written.size(), 2u);
  for (const std::wstring& name : written) {
    int w = 0, h = 0;
    EXPECT_NE(tv_probe(name.c_str(), &w, &h), 0);
    EXPECT_EQ(w, 1300);
    EXPECT_EQ(h, 2600);
    DeleteFileW(name.c_str());
  }
}

// The wallpaper the user asked for last stays: a picture still being read when a newer request
// is set at once, or when a newer one waits for it, is dropped without a toast.
TEST_F(WholePictureTest, TheWallpaperAskedForLastIsTheOneThatStays) {
  const WallpaperKept kept;
  const std::wstring bmp = wallpaper_bmp_path();
  DeleteFileW(bmp.c_str());
  const std::wstring small = dir_.Write(L"small.png", testsupport::EncodePngWic(testsupport::GradientBgra(40, 24), 40, 24));
  // Through the context menu; the command runs when the window takes its message, awaited here.
  auto ask = [] {
    ui_debug_right_click_at(g_main.window, 200, 200);
    // "More" > "Set as wallpaper"; the rows above it depend on the picture (the minimap's row).
    int wallpaper[2] = {-1, 0};
    for (int i = 0; i < ui_debug_menu_item_count(g_main.window) && wallpaper[0] < 0; ++i)
      if (ui_debug_menu_has_submenu_at(g_main.window, &i, 1)) wallpaper[0] = i;
    ASSERT_EQ(ui_debug_menu_item_id_at(g_main.window, wallpaper, 2), kMenuWallpaper);
    ASSERT_EQ(ui_debug_menu_click_path(g_main.window, wallpaper, 2), 0);
    Arrivals chosen;
    ASSERT_TRUE(pump_noting(ui::kMsgMenuChosen, chosen, [&] { return chosen.count == 1; }));
  };
  // A toast that outlasts the test: any answer shown after it replaces its text.
  auto mark = [] { ui_toast_ex(g_main.window, L"-", 600000, 0, 0); };

  ASSERT_NO_FATAL_FAILURE(OpenBig(L"big.png", false, 1));
  // Two converted pictures (the picture turned a quarter, then half): the second waits for the
  // first's thread, which is dropped, and wins.
  {
    ReadGate gate;
    mark();
    ASSERT_NO_FATAL_FAILURE(ask());
    ASSERT_TRUE(PumpUntil([] { return ReadGate::Reads() == 1; }, 60000));
    press_briefly('R', true);
    ASSERT_EQ(ui_image_get_rotation(g_main.image_view), 180);
    ASSERT_NO_FATAL_FAILURE(ask());
    EXPECT_EQ(toast_text(), L"-");  // no answer yet
    gate.Open();
    Arrivals seen;
    ASSERT_TRUE(pump_noting(WM_WALLPAPER_DONE, seen, [&] { return seen.count == 2; }));
    toast_screenshot(L"wallpaper_toast.png");
    EXPECT_EQ(seen.toasts, (std::vector<std::wstring>{L"-", tr("wallpaper_set_ok")}));
    EXPECT_EQ(ReadGate::Reads(), 2);
    EXPECT_EQ(desktop_wallpaper(), bmp);
    EXPECT_TRUE(logged(log_, "set_wallpaper: a newer request came; this picture is dropped"));
  }
  int w = 0, h = 0;
  ASSERT_NE(tv_probe(bmp.c_str(), &w, &h), 0);
  EXPECT_EQ(w, 2600);  // the half turn's
  EXPECT_EQ(h, 1300);

  // A converted picture (turned three quarters), then a small PNG set at once: the PNG stays and
  // the picture read meanwhile is put nowhere.
  {
    ReadGate gate;
    press_briefly('R', true);
    mark();
    ASSERT_NO_FATAL_FAILURE(ask());
    ASSERT_TRUE(PumpUntil([] { return ReadGate::Reads() == 1; }, 60000));
    EXPECT_EQ(toast_text(), L"-");
    open_path(small.c_str());
    ASSERT_FALSE(g_large_image->isActive());
    ASSERT_NO_FATAL_FAILURE(ask());
    // Taken as it is, it does not wait for the conversion.
    ASSERT_TRUE(PumpUntil([&] { return desktop_wallpaper() == small && toast_text() == tr("wallpaper_set_ok"); }, 60000));
    mark();
    gate.Open();
    Arrivals seen;
    ASSERT_TRUE(pump_noting(WM_WALLPAPER_DONE, seen, [&] { return seen.count == 1; }));
    EXPECT_EQ(seen.toasts, std::vector<std::wstring>{L"-"});
    EXPECT_EQ(desktop_wallpaper(), small);
    ASSERT_NE(tv_probe(bmp.c_str(), &w, &h), 0);
    EXPECT_EQ(w, 2600) << "the dropped picture's BMP was put in place";
  }
  // No side file of either request is left ("wallpaper.bmp.<request>.new").
  WIN32_FIND_DATAW found{};
  HANDLE find = FindFirstFileW((bmp + L".*.new").c_str(), &found);
  EXPECT_EQ(find, INVALID_HANDLE_VALUE) << std::wstring(found.cFileName);
  if (find != INVALID_HANDLE_VALUE) FindClose(find);
  ui_toast_ex(g_main.window, L"", 1, 0, 0);
}

// The decodes of the load roads (the whole image behind a preview, a first frame) held at a gate
// until the test opens it. No bound of its own, as the read gate above: each test that uses it
// opens it at its end, however long a busy machine takes meanwhile.
HANDLE g_decode_gate = nullptr;
int gated_decode(const wchar_t* path, DecodeResult* result, const int* cancel) {
  WaitForSingleObject(g_decode_gate, INFINITE);
  return tv_decode_file(path, result, cancel);
}

// Print and wallpaper give way between their bands of rows to the next image's first frame only,
// and for a bounded time over the whole job: both end while the whole decode behind the shown
// preview goes on, and a print ends while the next image's first frame is held back. (A big
// picture has dozens of bands; a wait at each would outlast the limits below many times.)
TEST_F(WholePictureTest, PrintAndWallpaperGiveWayOnlyToTheNextImagesFirstFrame) {
  const win::UniqueHandle gate(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  g_decode_gate = gate.get();
  set_decode_file_function(&gated_decode);
  struct Opened {
    ~Opened() {
      SetEvent(g_decode_gate);
      PumpUntil([] { return bg_workers_alive() == 0; }, 60000);
      set_decode_file_function(nullptr);
    }
  } opened;
  const WallpaperKept kept;
  // A JPEG larger than the preview, made long enough for the background road by trailing zeros,
  // shown turned (so the wallpaper is converted too).
  std::vector<uint8_t> jpeg = testsupport::EncodeJpegWic(noise_bgra(3000, 2000, 7), 3000, 2000);
  jpeg.resize(std::max<size_t>(jpeg.size(), 10485760 + 16), 0);
  path_ = dir_.Write(L"big.jpg", jpeg);
  open_path(path_.c_str());
  ASSERT_TRUE(PumpUntil([] { return std::strcmp(decode_path_record().method, "bg-pending") != 0; }, 60000));
  ASSERT_TRUE(g_large_image->isActive()) << decode_path_record().method;
  press('R', true);
  // The preview is shown; the whole image behind it waits at the gate.
  ASSERT_TRUE(PumpUntil([] { return bg_decodes_running() == 1; }, 60000));
  ASSERT_EQ(bg_first_frame_pending(), 0u);
  auto print_ended = [this](int n) {
    return count_logged(log_, "print_image: whole picture printed") +
               count_logged(log_, "print_image: whole picture not printed") ==
           n;
  };
  ASSERT_EQ(set_wallpaper(), WallpaperAnswer::Pending);
  ASSERT_TRUE(print_image());
  ASSERT_TRUE(PumpUntil(
      [&] {
        return !print_image_running() && (logged(log_, "set_wallpaper: whole picture written") ||
                                          logged(log_, "set_wallpaper: whole picture not written"));
      },
      60000));
  EXPECT_TRUE(logged(log_, "set_wallpaper: whole picture written"));
  EXPECT_TRUE(print_ended(1));
  EXPECT_EQ(bg_decodes_running(), 1) << "the decode behind the preview was not held";

  // The next file is opened while a print holds the picture; its first frame waits at the gate.
  std::vector<uint8_t> padded = testsupport::EncodePngWic(noise_bgra(2000, 1500, 5), 2000, 1500);
  padded.resize(std::max<size_t>(padded.size(), 10485760 + 16), 0);
  const std::wstring next = dir_.Write(L"next.png", padded);
  {
    ReadGate read;
    ASSERT_TRUE(print_image());
    ASSERT_TRUE(PumpUntil([] { return ReadGate::Reads() == 1; }, 60000));
    open_path(next.c_str());
    ASSERT_NE(bg_first_frame_pending(), 0u);
    read.Open();
    ASSERT_TRUE(PumpUntil([] { return !print_image_running(); }, 60000));
  }
  EXPECT_TRUE(print_ended(2));
  EXPECT_NE(bg_first_frame_pending(), 0u) << "the first frame was not held";
  SetEvent(gate.get());
  EXPECT_TRUE(PumpUntil([] { return bg_first_frame_pending() == 0; }, 60000));
}

// Copy and print read the shown picture on a thread of their own on every road that shows a
// picture whole (kept in memory by the synchronous and background roads, the image cache's entry
// on the cache road): the gate holds each read with the pixels in hand while the window answers,
// and further Ctrl + P presses meanwhile print nothing.
TEST_F(WholePictureTest, EveryRoadReadsTheShownPictureOffTheWindowsThread) {
  testsupport::ClipboardLock clipboard;
  const std::wstring cache = dir_.Path() + L"\\cache";
  ASSERT_TRUE(CreateDirectoryW(cache.c_str(), nullptr));
  image_cache().setFolder(cache);
  image_cache().scan();
  // Noise over 5 MiB (so the image cache keeps it) and under 10 MiB: decoded on the window's
  // thread, then shown again from the image cache.
  const std::wstring small = dir_.Write(L"n1.png", testsupport::EncodePngWic(noise_bgra(1600, 1200, 3), 1600, 1200));
  // Over 10 MiB but no larger than a preview: the background road shows it whole.
  std::vector<uint8_t> padded = testsupport::EncodePngWic(noise_bgra(2000, 1500, 5), 2000, 1500);
  padded.resize(std::max<size_t>(padded.size(), 10485760 + 16), 0);
  const std::wstring big = dir_.Write(L"n2.png", padded);
  struct Case {
    const std::wstring* path;
    const char* method;
    const char* read;
  };
  const Case cases[] = {
      {&small, "sync", "whole_picture: from the source cache 1600x1200"},
      {&small, "cache", "whole_picture: from the image cache 1600x1200"},
      {&big, "vips:pngload", "whole_picture: from the source cache 2000x1500"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    ASSERT_NO_FATAL_FAILURE(OpenAndWait(*c.path));
    ASSERT_STREQ(decode_path_record().method, c.method);
    ASSERT_FALSE(g_large_image->isActive());
    const Raster want = file_pixels_turned(*c.path, 0);
    ASSERT_FALSE(want.bytes.empty());

    empty_clipboard();
    {
      ReadGate gate;
      press_briefly('C', true);
      ASSERT_TRUE(PumpUntil([] { return ReadGate::Reads() == 1; }, 60000)) << "not read on a thread of its own";
      EXPECT_TRUE(copy_in_flight());
      gate.Open();
      ASSERT_TRUE(PumpUntil([] { return !copy_in_flight(); }, 60000));
    }
    EXPECT_TRUE(logged(log_, c.read));
    ASSERT_TRUE(OpenClipboard(nullptr));
    HANDLE dib = GetClipboardData(CF_DIB);
    ASSERT_NE(dib, nullptr);
    const auto* header = static_cast<const BITMAPINFOHEADER*>(GlobalLock(dib));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->biWidth, want.width);
    EXPECT_EQ(header->biHeight, want.height);
    if (header->biWidth == want.width && header->biHeight == want.height) {
      const uint8_t* rows = reinterpret_cast<const uint8_t*>(header + 1);
      EXPECT_EQ(wrong_pixels(want, 4,
                             [&](int x, int y) { return rows + (size_t(want.height - 1 - y) * want.width + x) * 4; }),
                0);
    }
    GlobalUnlock(dib);
    CloseClipboard();

    const std::vector<std::wstring> earlier = PrintFiles();
    const int refused = count_logged(log_, "print_image: already printing");
    auto prints_ended = [this] {
      return count_logged(log_, "print_image: whole picture printed") +
             count_logged(log_, "print_image: whole picture not printed");
    };
    const int ended = prints_ended();
    {
      ReadGate gate;
      press_briefly('P', true);
      ASSERT_TRUE(PumpUntil([] { return ReadGate::Reads() == 1; }, 60000)) << "not read on a thread of its own";
      press_briefly('P', true);
      press_briefly('P', true);
      EXPECT_EQ(count_logged(log_, "print_image: already printing"), refused + 2);
      gate.Open();
      ASSERT_TRUE(PumpUntil([&] { return prints_ended() == ended + 1; }, 60000));
      ASSERT_TRUE(PumpUntil([] { return !print_image_running(); }, 60000));
      EXPECT_EQ(prints_ended(), ended + 1);
      EXPECT_EQ(ReadGate::Reads(), 1);
    }
    std::vector<std::wstring> written;
    for (const std::wstring& name : PrintFiles())
      if (std::find(earlier.begin(), earlier.end(), name) == earlier.end()) written.push_back(name);
    ASSERT_EQ(written.size(), 1u);
    int w = 0, h = 0;
    const std::vector<uint8_t> png = testsupport::ReadPngBgra(written[0], &w, &h);
    EXPECT_EQ(w, want.width);
    EXPECT_EQ(h, want.height);
    if (w == want.width && h == want.height)
      EXPECT_EQ(wrong_pixels(want, 3, [&](int x, int y) { return &png[(size_t(y) * w + x) * 4]; }), 0);
    DeleteFileW(written[0].c_str());
    // The next case's cache road finds the entry written.
    ASSERT_TRUE(image_cache().waitForWrites(60000));
  }
}

// A copy or print that holds the picture keeps nothing else waiting: Right shows the next image
// while the read is held open, and the job still ends with the picture it was asked for.
TEST_F(WholePictureTest, TheNextImageShowsWhileACopyOrPrintHoldsThePicture) {
  testsupport::ClipboardLock clipboard;
  ASSERT_NO_FATAL_FAILURE(OpenBig(L"big.png", false, 0));
  ASSERT_NO_FATAL_FAILURE(WaitForTheSourceCache());
  const Raster want = file_pixels_turned(path_, 0);
  ASSERT_FALSE(want.bytes.empty());
  const std::wstring big = path_;
  const std::wstring next = dir_.Path() + L"\\c.png";  // after big.png in the folder's order
  auto shown = [&next] {
    return std::wstring(decode_path_record().path) == next && std::strcmp(decode_path_record().method, "bg-pending") != 0;
  };
  empty_clipboard();
  {
    ReadGate gate;
    press_briefly('C', true);
    ASSERT_TRUE(PumpUntil([] { return ReadGate::Reads() == 1; }, 60000));
    press_briefly(VK_RIGHT);
    EXPECT_TRUE(PumpUntil(shown, 60000)) << "the next image waited for the copy";
    EXPECT_FALSE(source_cache().has(big.c_str()));
    gate.Open();
    ASSERT_TRUE(PumpUntil([] { return !copy_in_flight(); }, 60000));
  }
  ASSERT_TRUE(OpenClipboard(nullptr));
  HANDLE dib = GetClipboardData(CF_DIB);
  ASSERT_NE(dib, nullptr);
  const auto* header = static_cast<const BITMAPINFOHEADER*>(GlobalLock(dib));
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->biWidth, want.width);
  if (header->biWidth == want.width && header->biHeight == want.height) {
    const uint8_t* rows = reinterpret_cast<const uint8_t*>(header + 1);
    EXPECT_EQ(wrong_pixels(want, 4, [&](int x, int y) { return rows + (size_t(want.height - 1 - y) * want.width + x) * 4; }),
              0);
  }
  GlobalUnlock(dib);
  CloseClipboard();

  // The same with a print, back on the big picture.
  press_briefly(VK_LEFT);
  ASSERT_TRUE(PumpUntil([&big] { return std::wstring(decode_path_record().path) == big &&
                                        std::strcmp(decode_path_record().method, "bg-pending") != 0; },
                        60000));
  ASSERT_NO_FATAL_FAILURE(WaitForTheSourceCache());
  const std::vector<std::wstring> earlier = PrintFiles();
  {
    ReadGate gate;
    press_briefly('P', true);
    ASSERT_TRUE(PumpUntil([] { return ReadGate::Reads() == 1; }, 60000));
    press_briefly(VK_RIGHT);
    EXPECT_TRUE(PumpUntil(shown, 60000)) << "the next image waited for the print";
    gate.Open();
    ASSERT_TRUE(PumpUntil(
        [this] {
          return logged(log_, "print_image: whole picture printed") || logged(log_, "print_image: whole picture not printed");
        },
        60000));
  }
  for (const std::wstring& name : PrintFiles()) {
    if (std::find(earlier.begin(), earlier.end(), name) != earlier.end()) continue;
    int w = 0, h = 0;
    EXPECT_NE(tv_probe(name.c_str(), &w, &h), 0);
    EXPECT_EQ(w, want.width);
    DeleteFileW(name.c_str());
  }
}

// No wallpaper side file outlives the viewer: a request sweeps away what this viewer, an older
// one or one that no longer runs left (but not what a running viewer writes), and the viewer's end
// abandons a conversion under way with its file.
TEST_F(WholePictureTest, NoWallpaperSideFileOutlivesTheViewer) {
  const WallpaperKept kept;
  const std::wstring bmp = wallpaper_bmp_path();
  ASSERT_FALSE(bmp.empty());
  auto side_files = [&bmp] {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found{};
    HANDLE find = FindFirstFileW((bmp + L".*.new").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return names;
    do names.push_back(found.cFileName);
    while (FindNextFileW(find, &found));
    FindClose(find);
    return names;
  };
  // Another process that runs: the test's parent or any other.
  DWORD running = 0;
  {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    ASSERT_NE(snapshot, INVALID_HANDLE_VALUE);
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more && !running; more = Process32NextW(snapshot, &entry))
      if (entry.th32ProcessID != GetCurrentProcessId() && entry.th32ProcessID != 0) running = entry.th32ProcessID;
    CloseHandle(snapshot);
  }
  ASSERT_NE(running, 0u);
  const std::wstring self = std::to_wstring(GetCurrentProcessId());
  const std::wstring gone = L"4000000";  // no such process
  const std::wstring folder = bmp.substr(0, bmp.find_last_of(L'\\') + 1);
  const std::wstring left[] = {bmp + L".3.new", bmp + L"." + gone + L".1.new", bmp + L"." + self + L".77.new"};
  const std::wstring others = bmp + L"." + std::to_wstring(running) + L".1.new";
  auto write = [](const std::wstring& path) {
    FILE* f = _wfopen(path.c_str(), L"wb");
    return f && fputs("partial", f) >= 0 && fclose(f) == 0;
  };
  for (const std::wstring& f : left) ASSERT_TRUE(write(f));
  ASSERT_TRUE(write(others));

  const std::wstring picture = dir_.Write(L"w.png", testsupport::EncodePngWic(testsupport::GradientBgra(40, 24), 40, 24));
  open_path(picture.c_str());
  press('R', true);  // turned: converted, not taken as it is
  ASSERT_EQ(set_wallpaper(), WallpaperAnswer::Pending);
  ASSERT_TRUE(PumpUntil([&] { return desktop_wallpaper() == bmp; }, 60000));
  EXPECT_EQ(side_files(), std::vector<std::wstring>{others.substr(folder.size())});

  // The viewer ends while a conversion waits with the picture in hand: nothing is written.
  {
    ReadGate gate;
    ASSERT_EQ(set_wallpaper(), WallpaperAnswer::Pending);
    ASSERT_TRUE(PumpUntil([] { return ReadGate::Reads() == 1; }, 60000));
    ASSERT_TRUE(write(bmp + L"." + self + L".78.new"));
    end_wallpaper_writes(5000);
    EXPECT_EQ(side_files(), std::vector<std::wstring>{others.substr(folder.size())});
    gate.Open();
    Arrivals seen;
    ASSERT_TRUE(pump_noting(WM_WALLPAPER_DONE, seen, [&] { return seen.count == 1; }));
    EXPECT_TRUE(logged(log_, "set_wallpaper: whole picture not written"));
  }
  EXPECT_EQ(side_files(), std::vector<std::wstring>{others.substr(folder.size())});
  resume_wallpaper_writes();
  DeleteFileW(others.c_str());
  ui_toast_ex(g_main.window, L"", 1, 0, 0);
}


// The print files that were not there before.
std::vector<std::wstring> new_print_files(const std::vector<std::wstring>& earlier, const std::vector<std::wstring>& now) {
  std::vector<std::wstring> added;
  for (const std::wstring& name : now)
    if (std::find(earlier.begin(), earlier.end(), name) == earlier.end()) added.push_back(name);
  return added;
}

// After Right the current file is the next one at once, while the view keeps the last picture
// until the next one's worker hands it over. Copy, print, wallpaper, Save As and drag-out take the
// picture on screen, even when the next file is of the same size and its pixels already wait in
// the source cache (as a worker leaves them there before the hand-over); once the next picture is
// shown they take that one.
TEST_F(WholePictureTest, UntilTheHandOverTheActionsTakeThePictureOnScreen) {
  testsupport::ClipboardLock clipboard;
  const WallpaperKept kept;
  const int w = 400, h = 300;
  const std::wstring first = dir_.Write(L"d1.png", testsupport::EncodePngWic(noise_bgra(w, h, 21), w, h));
  // After d1.png in the folder; over 10 MiB, so the background road decodes it.
  std::vector<uint8_t> padded = testsupport::EncodePngWic(noise_bgra(w, h, 22), w, h);
  padded.resize(10485760 + 16, 0);
  const std::wstring second = dir_.Write(L"d2.png", padded);
  win::UniqueHandle decodeGate(CreateEventW(nullptr, TRUE, TRUE, nullptr));
  g_decode_gate = decodeGate.get();
  set_decode_file_function(&gated_decode);
  struct Restore {
    ~Restore() {
      SetEvent(g_decode_gate);
      PumpUntil([] { return !copy_in_flight() && !print_image_running(); }, 60000);
      set_decode_file_function(nullptr);
      g_decode_gate = nullptr;
    }
  } restore;

  ASSERT_NO_FATAL_FAILURE(OpenAndWait(first));
  ASSERT_STREQ(decode_path_record().method, "sync");
  const Raster firstUnturned = file_pixels_turned(first, 0), firstTurned = file_pixels_turned(first, 90);
  const Raster secondPixels = file_pixels_turned(second, 0);
  ASSERT_FALSE(firstTurned.bytes.empty());
  ASSERT_FALSE(secondPixels.bytes.empty());
  ASSERT_NE(firstUnturned.bytes, secondPixels.bytes);

  ResetEvent(decodeGate.get());
  press_briefly(VK_RIGHT);
  wchar_t current[FileList::kDirUnits];
  ASSERT_TRUE(g_file_list.currentPath(current, FileList::kDirUnits));
  ASSERT_EQ(std::wstring(current), second);
  ASSERT_STREQ(decode_path_record().method, "bg-pending");
  // The next file's whole pixels, as its worker stores them before it publishes.
  void* handle = nullptr;
  uint8_t* held = alloc_pixel_buffer(uint64_t(w) * h * 4, &handle);
  ASSERT_NE(held, nullptr);
  std::memcpy(held, secondPixels.bytes.data(), secondPixels.bytes.size());
  source_cache().store(second.c_str(), held, handle, w, h);
  ASSERT_TRUE(source_cache().has(second.c_str()));

  // Save As and drag-out name the file on screen.
  std::wstring shown;
  ASSERT_TRUE(shown_file_path(&shown));
  EXPECT_EQ(shown, first);
  // Unturned, the file itself becomes the wallpaper.
  ASSERT_EQ(set_wallpaper(), WallpaperAnswer::Pending);
  ASSERT_TRUE(PumpUntil([] { return toast_text() == tr("wallpaper_set_ok") || toast_text() == tr("wallpaper_set_failed"); }, 60000));
  EXPECT_EQ(desktop_wallpaper(), first);
  ui_toast_ex(g_main.window, L"", 1, 0, 0);

  // Turned: copy, print and wallpaper each read the picture on their own thread and are held
  // there with it in hand until the next picture is shown.
  press('R', true);
  ASSERT_EQ(ui_image_get_rotation(g_main.image_view), 90);
  ASSERT_EQ(ui_image_height(g_main.image_view), w);  // still the first picture, turned
  empty_clipboard();
  const std::vector<std::wstring> earlierPrints = PrintFiles();
  const std::wstring bmp = wallpaper_bmp_path();
  {
    ReadGate gate;
    press_briefly('C', true);
    press_briefly('P', true);
    ASSERT_EQ(set_wallpaper(), WallpaperAnswer::Pending);
    ASSERT_TRUE(PumpUntil([] { return ReadGate::Reads() == 3; }, 60000)) << ReadGate::Reads();
    SetEvent(decodeGate.get());
    ASSERT_TRUE(PumpUntil(
        [&] { return std::wstring(decode_path_record().path) == second &&
                     std::strcmp(decode_path_record().method, "bg-pending") != 0; },
        60000));
    gate.Open();
    ASSERT_TRUE(PumpUntil(
        [&] { return !copy_in_flight() && !print_image_running() && desktop_wallpaper() == bmp; }, 60000));
  }
  // The clipboard's bitmap, the printed page and the wallpaper's BMP hold the first picture.
  ASSERT_TRUE(OpenClipboard(nullptr));
  HANDLE dib = GetClipboardData(CF_DIB);
  ASSERT_NE(dib, nullptr);
  const auto* header = static_cast<const BITMAPINFOHEADER*>(GlobalLock(dib));
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->biWidth, h);
  EXPECT_EQ(header->biHeight, w);
  if (header->biWidth == h && header->biHeight == w) {
    const uint8_t* rows = reinterpret_cast<const uint8_t*>(header + 1);
    EXPECT_EQ(wrong_pixels(firstTurned, 4, [&](int x, int y) { return rows + (size_t(w - 1 - y) * h + x) * 4; }), 0);
  }
  GlobalUnlock(dib);
  CloseClipboard();
  const std::vector<std::wstring> printed = new_print_files(earlierPrints, PrintFiles());
  ASSERT_EQ(printed.size(), 1u);
  int pw = 0, ph = 0;
  const std::vector<uint8_t> page = testsupport::ReadPngBgra(printed[0], &pw, &ph);
  DeleteFileW(printed[0].c_str());
  ASSERT_EQ(pw, h);
  ASSERT_EQ(ph, w);
  EXPECT_EQ(wrong_pixels(firstTurned, 3, [&](int x, int y) { return &page[(size_t(y) * pw + x) * 4]; }), 0);
  const std::string file = viewertest::read_file(bmp);
  ASSERT_EQ(file.size(), 54 + bgr_row_bytes(h) * w);
  EXPECT_EQ(wrong_pixels(firstTurned, 3,
                         [&](int x, int y) {
                           return reinterpret_cast<const uint8_t*>(file.data()) + 54 + size_t(w - 1 - y) * bgr_row_bytes(h) +
                                  size_t(x) * 3;
                         }),
            0);

  // Shown now, the next picture is the one taken.
  ASSERT_TRUE(shown_file_path(&shown));
  EXPECT_EQ(shown, second);
  empty_clipboard();
  press_briefly('C', true);
  ASSERT_TRUE(PumpUntil([] { return !copy_in_flight(); }, 60000));
  const int turn = ui_image_get_rotation(g_main.image_view);
  const Raster secondShown = file_pixels_turned(second, turn);
  ASSERT_TRUE(OpenClipboard(nullptr));
  dib = GetClipboardData(CF_DIB);
  ASSERT_NE(dib, nullptr);
  header = static_cast<const BITMAPINFOHEADER*>(GlobalLock(dib));
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->biWidth, secondShown.width);
  if (header->biWidth == secondShown.width && header->biHeight == secondShown.height) {
    const uint8_t* rows = reinterpret_cast<const uint8_t*>(header + 1);
    EXPECT_EQ(wrong_pixels(secondShown, 4,
                           [&](int x, int y) {
                             return rows + (size_t(secondShown.height - 1 - y) * secondShown.width + x) * 4;
                           }),
              0);
  }
  GlobalUnlock(dib);
  CloseClipboard();
  ui_toast_ex(g_main.window, L"", 1, 0, 0);
}


// A picture too large to read whole (over 1 GiB of pixels, here 16800 x 16100 in tiles) becomes
// the wallpaper all the same: read reduced, on the request's own thread, to the least size that
// covers the desktop, turned as shown.
TEST_F(WholePictureTest, APictureTooLargeToReadWholeBecomesAWallpaperCoveringTheDesktop) {
  const WallpaperKept kept;
  const int fullW = 16800, fullH = 16100;
  ASSERT_GT(uint64_t(fullW) * fullH * 4, kWholePictureLimit);
  path_ = dir_.Path() + L"\\huge.tif";
  ASSERT_TRUE(testsupport::WritePatternTiff(path_, fullW, fullH, true)) << vips_error_buffer();
  open_path(path_.c_str());
  ASSERT_TRUE(PumpUntil([] { return std::strcmp(decode_path_record().method, "bg-pending") != 0; }, 60000));
  ASSERT_STREQ(decode_path_record().method, "tiled");
  press('R', true);
  ASSERT_EQ(ui_image_get_rotation(g_main.image_view), 90);
  // The desktop as the picture lies before its quarter turn.
  const int deskW = GetSystemMetrics(SM_CYVIRTUALSCREEN), deskH = GetSystemMetrics(SM_CXVIRTUALSCREEN);
  int wantW = 0, wantH = 0;
  ASSERT_TRUE(reduced_cover_size(fullW, fullH, deskW, deskH, kWholePictureLimit, &wantW, &wantH));
  ASSERT_LT(wantW, fullW);

  const std::wstring bmp = wallpaper_bmp_path();
  {
    ReadGate gate;
    ASSERT_EQ(set_wallpaper(), WallpaperAnswer::Pending);
    // Read on its own thread: the window goes on meanwhile.
    ASSERT_TRUE(PumpUntil([] { return ReadGate::Reads() == 1; }, 60000));
    EXPECT_TRUE(logged(log_, "whole_picture: reduced from the file " + std::to_string(wantW) + "x" + std::to_string(wantH)));
    gate.Open();
    ASSERT_TRUE(PumpUntil([&] { return desktop_wallpaper() == bmp; }, 60000));
    EXPECT_TRUE(logged(log_, "set_wallpaper: whole picture written"));
  }
  int w = 0, h = 0;
  ASSERT_NE(tv_probe(bmp.c_str(), &w, &h), 0);
  EXPECT_EQ(w, wantH);  // turned
  EXPECT_EQ(h, wantW);
  EXPECT_GE(w, GetSystemMetrics(SM_CXVIRTUALSCREEN));
  EXPECT_GE(h, GetSystemMetrics(SM_CYVIRTUALSCREEN));
  // The whole pattern, reduced: the BMP holds what the decoder reads of it at that size.
  std::unique_ptr<ImageDecoder> decoder = openImageDecoder(path_.c_str());
  ASSERT_TRUE(decoder);
  int gotW = 0, gotH = 0;
  uint8_t* reduced = decoder->decodeRegion(0, 0, fullW, fullH, wantW, wantH, &gotW, &gotH, 0);
  ASSERT_NE(reduced, nullptr);
  Raster want;
  want.width = wantW;
  want.height = wantH;
  want.channels = 4;
  want.row_bytes = size_t(wantW) * 4;
  want.bytes.assign(reduced, reduced + want.row_bytes * wantH);
  std::free(reduced);
  const std::string file = viewertest::read_file(bmp);
  ASSERT_EQ(file.size(), 54 + bgr_row_bytes(w) * h);
  // A quarter turn takes pixel (x, y) of the picture to (height - 1 - y, x).
  EXPECT_EQ(wrong_pixels(want, 3,
                         [&](int x, int y) {
                           const int tx = wantH - 1 - y, ty = x;
                           return reinterpret_cast<const uint8_t*>(file.data()) + 54 +
                                  size_t(h - 1 - ty) * bgr_row_bytes(w) + size_t(tx) * 3;
                         }),
            0);
  ui_toast_ex(g_main.window, L"", 1, 0, 0);
}

// A picture too large to read whole that is held decoded in a temporary file (a TIFF in strips,
// over the memory's budget, here 1 MiB) becomes the wallpaper from a reduced read of its file, so
// the wallpaper holds nothing of the picture shown: once the picture is left, its temporary file
// goes while the wallpaper is still being made, and the wallpaper still comes.
TEST_F(WholePictureTest, AWallpaperOfAPictureDecodedToDiscLetsItsFileGoWithThePicture) {
  const WallpaperKept kept;
  set_whole_decode_budget(1048576);
  struct Restore {
    ~Restore() { set_whole_decode_budget(0); }
  } restore;
  ASSERT_EQ(vips_init("viewer-controls-test"), 0);
  const int fullW = 16800, fullH = 16100;
  ASSERT_GT(uint64_t(fullW) * fullH * 4, kWholePictureLimit);
  const int alive = disc_pixel_buffers_alive();
  path_ = dir_.Path() + L"\\huge_strips.tif";
  ASSERT_TRUE(testsupport::WritePatternTiff(path_, fullW, fullH, testsupport::PatternLayout::StripsLzw))
      << vips_error_buffer();
  open_path(path_.c_str());
  ASSERT_TRUE(PumpUntil([] { return std::strcmp(decode_path_record().method, "bg-pending") != 0; }, 120000));
  ASSERT_STREQ(decode_path_record().method, "tiled");
  ASSERT_TRUE(PumpUntil([] { return !g_large_image->opening() && first_reads_running() == 0; }, 180000));
  ASSERT_TRUE(source_cache().heldOnDisc());
  ASSERT_EQ(disc_pixel_buffers_alive(), alive + 1);

  int wantW = 0, wantH = 0;
  ASSERT_TRUE(reduced_cover_size(fullW, fullH, GetSystemMetrics(SM_CXVIRTUALSCREEN),
                                 GetSystemMetrics(SM_CYVIRTUALSCREEN), kWholePictureLimit, &wantW, &wantH));
  const std::wstring bmp = wallpaper_bmp_path();
  const std::wstring next = dir_.Write(L"next.png", testsupport::EncodePngWic(noise_bgra(40, 30, 3), 40, 30));
  {
    ReadGate gate;
    ASSERT_EQ(set_wallpaper(), WallpaperAnswer::Pending);
    ASSERT_TRUE(PumpUntil([] { return ReadGate::Reads() == 1; }, 120000));
    EXPECT_TRUE(logged(log_, "whole_picture: reduced from the file " + std::to_string(wantW) + "x" + std::to_string(wantH)));
    open_path(next.c_str());
    EXPECT_TRUE(PumpUntil([&] { return disc_pixel_buffers_alive() == alive; }, 60000))
        << "the wallpaper kept the picture's temporary file";
    gate.Open();
    ASSERT_TRUE(PumpUntil([&] { return desktop_wallpaper() == bmp; }, 120000));
  }
  EXPECT_TRUE(logged(log_, "set_wallpaper: whole picture written"));
  ui_toast_ex(g_main.window, L"", 1, 0, 0);
}

// A photo taken with the camera held sideways (EXIF orientation 6, so shown as a portrait) and,
// after it in its folder, a picture that shows later: one read in tiles, a PSD converted first, a
// PSD already converted. Right: until the next picture's first frame is up, the photo stays exactly
// as it was, turn included, the loading state lasts and zoom commands wait; R turns the photo on
// screen and Ctrl + Shift + C copies its file. The next picture then comes with its own turn, at
// the 1:1 asked for meanwhile, and the loading state ends.
TEST_F(MainWindowControls, UntilTheNextPictureIsUpThePhotoOnScreenKeepsItsTurn) {
  testsupport::ClipboardLock clipboard;
  ASSERT_EQ(vips_init("viewer-controls-test"), 0);
  psd_set_cache_dir(dir_.Path() + L"\\");
  struct Restore {
    ~Restore() {
      g_large_image->close();
      PumpUntil([] { return first_reads_running() == 0; }, 60000);
      psd_set_cache_dir(L"");
      g_file_list.clear();
    }
  } restore;
  std::vector<uint8_t> redBlue(size_t(120) * 80 * 4);
  for (size_t i = 0; i < redBlue.size(); i += 4) {
    const bool left = (i / 4) % 120 < 60;
    redBlue[i] = left ? 20 : 230;
    redBlue[i + 1] = 20;
    redBlue[i + 2] = left ? 230 : 20;
    redBlue[i + 3] = 255;
  }
  const std::vector<uint8_t> photo = testsupport::InsertAfterSoi(testsupport::EncodeJpegWic(redBlue, 120, 80),
                                                                 testsupport::MakeExifApp1("Cam", "One", 6));
  testsupport::PsdDoc doc;
  doc.width = 16385;
  doc.height = 2;
  doc.rle = true;
  doc.samples.assign(size_t(doc.width) * doc.height * 3, 90);
  const std::vector<uint8_t> psd = testsupport::WritePsd(doc);

  const struct Case {
    const wchar_t* folder;
    const wchar_t* next;
    const char* method;
    int fullWidth;
  } cases[] = {{L"tiled", L"b_next.tif", "tiled", 20000},
               {L"psd", L"b_next.psd", "psd-tiff-new", 16385},
               {L"psd", L"b_next.psd", "psd-tiff-cache", 16385}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    const std::wstring folder = dir_.Path() + L"\\" + c.folder;
    CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring first = dir_.Write(std::wstring(c.folder) + L"\\a_turned.jpg", photo);
    ASSERT_FALSE(first.empty());
    const std::wstring next = folder + L"\\" + c.next;
    // The PSD is written once: its second case finds it converted.
    if (std::wstring(c.folder) == L"psd") {
      if (GetFileAttributesW(next.c_str()) == INVALID_FILE_ATTRIBUTES)
        ASSERT_FALSE(dir_.Write(std::wstring(c.folder) + L"\\" + c.next, psd).empty());
    } else {
      ASSERT_TRUE(testsupport::WritePatternTiff(next, c.fullWidth, 200, false)) << vips_error_buffer();
    }
    open_path(first.c_str());
    ASSERT_STREQ(decode_path_record().method, "sync");
    ASSERT_EQ(ui_image_get_rotation(g_main.image_view), 90);

    FirstReadGate gate;
    press_briefly(VK_RIGHT);
    // The conversion, when there is one, runs first; the first read then waits at the gate.
    ASSERT_TRUE(PumpUntil([] { return FirstReadGate::Reads() == 1; }, 60000));
    const uint32_t pending = c.fullWidth == 20000 ? tiled_first_frame_pending() : psd_first_frame_pending();
    EXPECT_NE(pending, 0u);
    zoom_actual_size();
    press_briefly('R');
    empty_clipboard();
    press('C', true, true);
    EXPECT_EQ(ui_image_get_rotation(g_main.image_view), 180);
    EXPECT_EQ(ui_image_raw_width(g_main.image_view), 120);  // still the photo
    EXPECT_EQ(clipboard_files(), std::vector<std::wstring>{first});
    // Every message posted before the keys has been handled: the loading state still stands.
    EXPECT_EQ(loading_overlay_generation(), pending);

    gate.Open();
    ASSERT_TRUE(PumpUntil([] { return std::strcmp(decode_path_record().method, "bg-pending") != 0; }, 60000));
    ui_debug_pump();
    EXPECT_STREQ(decode_path_record().method, c.method);
    ASSERT_TRUE(g_large_image->isActive());
    EXPECT_EQ(ui_image_get_rotation(g_main.image_view), 0);
    EXPECT_EQ(tiled_first_frame_pending(), 0u);
    EXPECT_EQ(psd_first_frame_pending(), 0u);
    EXPECT_EQ(loading_overlay_generation(), 0u);
    EXPECT_NEAR(ui_image_get_zoom(g_main.image_view) * ui_image_width(g_main.image_view), float(c.fullWidth), 1.0f);
    std::wstring shown;
    ASSERT_TRUE(shown_file_path(&shown));
    EXPECT_EQ(shown, next);
    g_large_image->close();
  }
}

}  // namespace
