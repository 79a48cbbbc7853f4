// The information, settings and licences windows, built in this process beside the main window
// (made by the same start-up steps when no earlier suite of this program made it), driven through
// their functions and the toolkit's automation interface and checked through the widget-tree
// dumps. Screenshots go to TALVO_TEST_PNG_DIR when it is set.
#include <gtest/gtest.h>
#include <vips/vips.h>
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "decoder/color.h"
#include "shared/settings/settings.h"
#include "shared/win/unique_handle.h"
#include "tests/support/clipboard_lock.h"
#include "tests/support/fixtures.h"
#include "tests/support/system_input.h"
#include "tests/support/text_width.h"
#include "tests/viewer/app/main_window_fixture.h"
#include "tests/viewer/app/viewer_test_util.h"
#include "toolkit/api/ui_api.h"
#include "toolkit/markup/ui_markup.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/label.h"
#include "toolkit/widgets/nav_item.h"
#include "toolkit/widgets/scroll_view.h"
#include "toolkit/window/ui_context.h"
#include "toolkit/window/ui_window.h"
#include "version/program_version.h"
#include "viewer/app/files/file_list.h"
#include "viewer/app/main/language_switch.h"
#include "viewer/app/main/main_markup.h"
#include "viewer/app/main/main_window.h"
#include "viewer/app/main/main_window_build.h"
#include "viewer/app/main/main_wnd_proc.h"
#include "viewer/app/main/view_actions.h"
#include "viewer/app/text/language_table.h"
#include "viewer/app/windows/about_page.h"
#include "viewer/app/windows/debug_window.h"
#include "viewer/app/windows/info_window.h"
#include "viewer/app/windows/settings_pages.h"
#include "viewer/app/windows/settings_window.h"
#include "viewer/pipeline/image_cache.h"

namespace ui {

// Reads a window's toast, as the toolkit's own toast tests do, and whether it is at rest.
class UiWindowTestAccess {
 public:
  static const std::wstring& Text(const UiWindowImpl& w) { return w.toast.Text(); }
  static int Icon(const UiWindowImpl& w) { return w.toast.Icon(); }
  static WindowOpenCloseAnimation::Phase WindowAnimation(const UiWindowImpl& w) { return w.openClose.CurrentPhase(); }
};

}  // namespace ui

namespace {

// Pumps until the window's open or close animation has ended (at once when none runs): its place
// and its answer to clicks are those at rest only then.
bool window_at_rest(uint64_t window) {
  return testsupport::PumpUntil([window] {
    ui::UiWindowImpl* w = ui::GetContext()->GetWindow(window);
    return !w || ui::UiWindowTestAccess::WindowAnimation(*w) == ui::WindowOpenCloseAnimation::Phase::None;
  });
}

using testsupport::PumpFor;
using testsupport::PumpUntil;
using viewertest::dump;
using viewertest::dump_window;
using viewertest::json_text;

// The text of the widget with this id in a window's dump ("<none>" when absent).
std::string text_of(uint64_t window, const std::string& id) {
  const std::string d = dump_window(window);
  const size_t at = d.find("\"id\": \"" + id + "\"");
  if (at == std::string::npos) return "<none>";
  const size_t text = d.find("\"text\": \"", at);
  const size_t next_id = d.find("\"id\": \"", at + 1);
  if (text == std::string::npos || (next_id != std::string::npos && text > next_id)) return "<none>";
  return d.substr(text + 9, d.find('"', text + 9) - text - 9);
}

void screenshot(uint64_t window, const std::wstring& name) { viewertest::screenshot(window, name, 250); }

bool window_shown(uint64_t window) { return window && IsWindowVisible(ui_window_hwnd(window)); }

void use_language(const wchar_t* code) {
  select_language(find_language(code));
  apply_language();
  apply_info_language();
  apply_settings_language();
}

class SecondaryWindowsTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(viewertest::build_main_window());
    settings_folder_ = new testsupport::TempDir;
    ASSERT_TRUE(locate_settings_file_in(settings_folder_->Path().c_str(), settings_folder_->Path().c_str()));
    ui_debug_pump();
  }

  static void TearDownTestSuite() {
    locate_settings_file_in(nullptr, nullptr);
    delete settings_folder_;
    settings_folder_ = nullptr;
  }

  void SetUp() override {
    ui_theme_set_mode(0);
    use_language(L"zh-CN");
    g_file_list.clear();
    ui_image_clear(g_main.image_view);
    show_image_view(false);
  }

  static std::string ini() { return viewertest::read_file(settings_path()); }

  static testsupport::TempDir* settings_folder_;
};

testsupport::TempDir* SecondaryWindowsTest::settings_folder_ = nullptr;

// ---- information window ----

void hide_info() {
  if (info_window_visible()) show_info_window();
}

bool info_filled() { return text_of(info_window(), "v_name") != "..."; }

TEST_F(SecondaryWindowsTest, InfoWithoutFileShowsDotsAndToggles) {
  hide_info();
  show_info_window();
  ASSERT_NE(info_window(), 0u);
  EXPECT_TRUE(info_window_visible());
  EXPECT_TRUE(window_shown(info_window()));
  ASSERT_TRUE(window_at_rest(info_window()));
  for (const char* id : {"v_name", "v_size", "v_make", "v_prog"}) EXPECT_EQ(text_of(info_window(), id), "...") << id;
  // The key labels carry the language.
  EXPECT_NE(dump_window(info_window()).find(json_text(tr("info_key_make"))), std::string::npos);
  // Owned by the main window, at its left edge and 50 pixels below its top.
  const HWND hwnd = ui_window_hwnd(info_window());
  EXPECT_EQ(GetWindow(hwnd, GW_OWNER), g_main.hwnd);
  RECT main{}, own{};
  GetWindowRect(g_main.hwnd, &main);
  GetWindowRect(hwnd, &own);
  EXPECT_EQ(own.left, main.left);
  EXPECT_EQ(own.top, main.top + 50);
  show_info_window();
  EXPECT_FALSE(info_window_visible());
  EXPECT_FALSE(window_shown(info_window()));
}

TEST_F(SecondaryWindowsTest, InfoShowsTheFieldsOfTheCurrentFile) {
  testsupport::TempDir dir;
  const auto jpeg = testsupport::InsertAfterSoi(testsupport::EncodeJpegWic(testsupport::GradientBgra(64, 48), 64, 48),
                                                testsupport::MakeExifApp1("TalvoCam", "Model Seven", 1));
  const std::wstring path = dir.Write(L"camera.jpg", jpeg);
  ASSERT_TRUE(g_file_list.open(path.c_str()));
  const auto pixels = testsupport::GradientBgra(64, 48);
  ui_image_set_pixels(g_main.image_view, g_main.window, pixels.data(), 64, 48, 0);
  show_image_view(true);
  hide_info();
  show_info_window();
  ASSERT_TRUE(testsupport::PumpUntil(info_filled, 30000));
  EXPECT_EQ(text_of(info_window(), "v_name"), "camera.jpg");
  EXPECT_EQ(text_of(info_window(), "v_type"), "JPG");
  EXPECT_EQ(text_of(info_window(), "v_dims"), "64 \\u00d7 48");
  EXPECT_EQ(text_of(info_window(), "v_make"), "TalvoCam");
  EXPECT_EQ(text_of(info_window(), "v_model"), "Model Seven");
  EXPECT_EQ(text_of(info_window(), "v_expo"), "-");
  screenshot(info_window(), L"info_zh_dark.png");

  // A quarter turn exchanges the shown sides.
  ui_image_set_rotation(g_main.image_view, 90);
  refresh_info_if_visible();
  ASSERT_TRUE(testsupport::PumpUntil(info_filled, 30000));
  EXPECT_EQ(text_of(info_window(), "v_dims"), "48 \\u00d7 64");
  ui_image_set_rotation(g_main.image_view, 0);

  use_language(L"en-US");
  ui_theme_set_mode(1);
  apply_info_theme();
  ASSERT_TRUE(testsupport::PumpUntil(info_filled, 30000));
  EXPECT_NE(dump_window(info_window()).find("Camera maker"), std::string::npos);
  screenshot(info_window(), L"info_en_light.png");
  hide_info();
}

TEST_F(SecondaryWindowsTest, InfoRefreshFollowsThePathNotTheIndex) {
  testsupport::TempDir a, b;
  const std::wstring first = a.Write(L"first.png", testsupport::EncodePngWic(testsupport::GradientBgra(8, 8), 8, 8));
  const std::wstring second = b.Write(L"second.png", testsupport::EncodePngWic(testsupport::GradientBgra(8, 8), 8, 8));
  ASSERT_TRUE(g_file_list.open(first.c_str()));
  hide_info();
  show_info_window();
  ASSERT_TRUE(testsupport::PumpUntil(info_filled, 30000));
  EXPECT_EQ(text_of(info_window(), "v_name"), "first.png");
  show_info_window();  // hidden
  // Another folder, the same index 0: the window must not keep the first file's values.
  ASSERT_TRUE(g_file_list.open(second.c_str()));
  ASSERT_EQ(g_file_list.index(), 0);
  show_info_window();
  ASSERT_TRUE(testsupport::PumpUntil(info_filled, 30000));
  EXPECT_EQ(text_of(info_window(), "v_name"), "second.png");
  // Shown again on the same file: the values stay, no new read (the labels never go back to "...").
  show_info_window();
  show_info_window();
  EXPECT_EQ(text_of(info_window(), "v_name"), "second.png");
  hide_info();
}

TEST_F(SecondaryWindowsTest, InfoCloseTabAndEscapeHideButKeepTheWindow) {
  hide_info();
  show_info_window();
  const uint64_t window = info_window();
  SendMessageW(ui_window_hwnd(window), WM_CLOSE, 0, 0);
  EXPECT_FALSE(info_window_visible());
  EXPECT_FALSE(window_shown(window));
  EXPECT_TRUE(IsWindow(ui_window_hwnd(window)));
  show_info_window();
  EXPECT_TRUE(info_window_visible());
  ui_debug_post_key(window, VK_TAB);
  EXPECT_TRUE(PumpUntil([] { return !info_window_visible(); }));
  EXPECT_EQ(info_window(), window);
  show_info_window();
  ui_debug_post_key(window, VK_ESCAPE);
  EXPECT_TRUE(PumpUntil([] { return !info_window_visible(); }));
  EXPECT_FALSE(window_shown(window));
}

// ---- settings window ----

TEST_F(SecondaryWindowsTest, SettingsOpensOnGeneralAndSwitchesPages) {
  settings_window_show();
  ASSERT_NE(settings_window(), 0u);
  EXPECT_TRUE(settings_window_visible());
  EXPECT_TRUE(window_shown(settings_window()));
  const HWND hwnd = ui_window_hwnd(settings_window());
  EXPECT_EQ(GetWindow(hwnd, GW_OWNER), g_main.hwnd);
  RECT main{}, own{};
  GetWindowRect(g_main.hwnd, &main);
  GetWindowRect(hwnd, &own);
  EXPECT_EQ(own.left, main.left + ((main.right - main.left) - (own.right - own.left)) / 2);
  EXPECT_EQ(own.top, main.top + ((main.bottom - main.top) - (own.bottom - own.top)) / 2);

  select_settings_page(0);
  const std::string general = dump_window(settings_window());
  EXPECT_NE(general.find(json_text(tr("settings_dark_mode"))), std::string::npos);
  screenshot(settings_window(), L"settings_general_zh_dark.png");
  for (int bad : {4, -1}) {
    select_settings_page(bad);
    EXPECT_EQ(selected_settings_page(), 0);
  }
  for (int page = 1; page < 4; ++page) {
    select_settings_page(page);
    EXPECT_EQ(selected_settings_page(), page);
    screenshot(settings_window(), L"settings_page" + std::to_wstring(page) + L"_zh_dark.png");
  }
  // A second opening keeps the page.
  settings_window_show();
  EXPECT_EQ(selected_settings_page(), 3);
  select_settings_page(0);
  ui_debug_post_key(settings_window(), VK_ESCAPE);
  PumpUntil([] { return !settings_window_visible() && !window_shown(settings_window()); });
  EXPECT_FALSE(settings_window_visible());
  EXPECT_FALSE(window_shown(settings_window()));
  settings_window_show();
  SendMessageW(hwnd, WM_CLOSE, 0, 0);
  EXPECT_FALSE(settings_window_visible());
  EXPECT_TRUE(IsWindow(hwnd));
}

TEST_F(SecondaryWindowsTest, NavigationItemsSelectTheirPage) {
  settings_window_show();
  const std::string d = dump_window(settings_window());
  ASSERT_NE(d.find("\"id\": \"nav_thumb_assoc\""), std::string::npos);
  // The navigation column is 168 wide; its third item lies below the title bar and two items.
  bool found = false;
  for (float y = 40; y < 200 && !found; y += 4) {
    ui_debug_click_at(settings_window(), 60, y);
    ui_debug_pump();
    found = selected_settings_page() == 2;
  }
  EXPECT_TRUE(found);
  select_settings_page(0);
  hide_settings_window();
}

TEST_F(SecondaryWindowsTest, LanguageChangeTranslatesKeyedTextsOnly) {
  settings_window_show();
  const std::string before = dump_window(settings_window());
  const std::string zh_version = json_text(std::wstring(tr("about_version"))) + kProgramVersion + " (Build " +
                                 std::to_string(kProgramBuild) + ")";
  ASSERT_NE(before.find(zh_version), std::string::npos);
  on_language_changed(find_language(L"en-US"));
  EXPECT_NE(ini().find("lang=en-US"), std::string::npos);
  const std::string after = dump_window(settings_window());
  EXPECT_NE(after.find("\"General\""), std::string::npos);
  EXPECT_NE(after.find("\"Debug information\""), std::string::npos);
  EXPECT_NE(after.find("\"Dark mode\""), std::string::npos);
  // The version line and the update button keep the texts they were built with.
  EXPECT_NE(after.find(zh_version), std::string::npos);
  EXPECT_NE(after.find(json_text(L"\u68C0\u67E5\u66F4\u65B0")), std::string::npos);
  EXPECT_EQ(text_of(g_main.window, "btn_open_hint"), "Open Image");
  select_settings_page(3);
  screenshot(settings_window(), L"settings_about_en_dark.png");
  ui_theme_set_mode(1);
  select_settings_page(0);
  screenshot(settings_window(), L"settings_general_en_light.png");
  on_language_changed(find_language(L"zh-CN"));
  EXPECT_NE(ini().find("lang=zh-CN"), std::string::npos);
  hide_settings_window();
}

TEST_F(SecondaryWindowsTest, DarkModeAntialiasAndCacheWriteTheSettings) {
  settings_window_show();
  on_dark_mode_changed(false);
  EXPECT_EQ(ui_theme_get_mode(), 1);
  EXPECT_NE(ini().find("theme=1"), std::string::npos);
  on_dark_mode_changed(true);
  EXPECT_EQ(ui_theme_get_mode(), 0);
  EXPECT_NE(ini().find("theme=0"), std::string::npos);

  on_antialias_changed(true);
  EXPECT_EQ(ui_image_get_antialias(g_main.image_view), 1);
  EXPECT_NE(ini().find("antialias=1"), std::string::npos);
  on_antialias_changed(false);
  EXPECT_EQ(ui_image_get_antialias(g_main.image_view), 0);

  // The colour switches reach the decoder's settings at once (and reload; no file is shown).
  const color::Config old_colour = color::config();
  on_icc_image_changed(false);
  on_icc_monitor_changed(true);
  EXPECT_FALSE(color::config().useImageIcc);
  EXPECT_TRUE(color::config().useMonitorIcc);
  EXPECT_NE(ini().find("useImageIcc=0"), std::string::npos);
  EXPECT_NE(ini().find("useMonitorIcc=1"), std::string::npos);
  color::set_config(old_colour);

  const uint64_t old_limit = image_cache().maxSize();
  on_cache_limit_changed(1);
  EXPECT_EQ(image_cache().maxSize(), 5368709120ULL);
  EXPECT_NE(ini().find("maxGB=5"), std::string::npos);
  on_cache_limit_changed(7);  // ignored
  EXPECT_EQ(image_cache().maxSize(), 5368709120ULL);
  image_cache().setMaxSize(old_limit);

  on_cache_clear();
  EXPECT_NE(dump(settings_cache_stats_label()).find("0 MB (0)"), std::string::npos);
  hide_settings_window();
}

TEST_F(SecondaryWindowsTest, CheckBoxPagesHoldEveryExtensionThreeToARow) {
  settings_window_show();
  const auto& assoc = settings_assoc_boxes();
  const auto& thumb = settings_thumb_boxes();
  ASSERT_EQ(assoc.size(), 41u);
  ASSERT_EQ(thumb.size(), 25u);
  EXPECT_NE(dump(assoc[0]).find("\".jpg\""), std::string::npos);
  EXPECT_NE(dump(thumb[24]).find("\".jp2\""), std::string::npos);
  on_assoc_select_all();
  for (uint64_t box : assoc) EXPECT_EQ(ui_checkbox_get_checked(box), 1);
  on_assoc_deselect_all();
  for (uint64_t box : assoc) EXPECT_EQ(ui_checkbox_get_checked(box), 0);
  thumb_select_all();
  for (uint64_t box : thumb) EXPECT_EQ(ui_checkbox_get_checked(box), 1);
  thumb_deselect_all();
  // The columns line up: the first box of each row starts at the same x, and the box after the
  // last one of the association page has the width of the others (the spacer keeps it).
  select_settings_page(1);
  float x0 = 0, y0 = 0, x3 = 0, y3 = 0, x39 = 0, y39 = 0, x40 = 0, y40 = 0;
  ui_debug_widget_center(assoc[0], &x0, &y0);
  ui_debug_widget_center(assoc[3], &x3, &y3);
  ui_debug_widget_center(assoc[39], &x39, &y39);
  ui_debug_widget_center(assoc[40], &x40, &y40);
  EXPECT_FLOAT_EQ(x0, x3);
  EXPECT_GT(y3, y0);
  EXPECT_FLOAT_EQ(y39, y40);
  EXPECT_FLOAT_EQ(x39, x0);
  ui_theme_set_mode(1);
  screenshot(settings_window(), L"settings_assoc_zh_light.png");
  // Nothing ticked: only the removal. Its toast names the outcome: success with the success
  // icon, a failure (the shell integration's stand-ins fail every apply) with the error icon.
  apply_file_assoc();
  const ui::UiWindowImpl* impl = ui::GetContext()->GetWindow(settings_window());
  ASSERT_NE(impl, nullptr);
  const std::wstring toast = ui::UiWindowTestAccess::Text(*impl);
  if (ui::UiWindowTestAccess::Icon(*impl) == UI_TOAST_ICON_SUCCESS) {
    EXPECT_EQ(toast, tr("assoc_updated"));
  } else {
    EXPECT_EQ(ui::UiWindowTestAccess::Icon(*impl), UI_TOAST_ICON_ERROR);
    EXPECT_EQ(toast, tr("assoc_failed"));
  }
  select_settings_page(0);
  hide_settings_window();
}

TEST_F(SecondaryWindowsTest, AssociationBoxTickFollowsTheOpenWithEntry) {
  win::UniqueRegKey key;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Classes\\.tga\\OpenWithProgids", 0, nullptr, 0,
                            KEY_SET_VALUE, nullptr, key.put(), nullptr),
            ERROR_SUCCESS);
  RegSetValueExW(key.get(), L"TalvoView.TGA", 0, REG_NONE, nullptr, 0);
  // The user's default choice alone does not tick a box: Apply never writes it.
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER,
                            L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\.pgm\\UserChoice", 0,
                            nullptr, 0, KEY_SET_VALUE, nullptr, key.put(), nullptr),
            ERROR_SUCCESS);
  const wchar_t prog[] = L"TalvoView.PGM";
  RegSetValueExW(key.get(), L"ProgId", 0, REG_SZ, reinterpret_cast<const BYTE*>(prog), sizeof(prog));
  key.reset();

  EXPECT_TRUE(association_ticked(L".tga"));
  EXPECT_FALSE(association_ticked(L".pgm"));
  EXPECT_FALSE(association_ticked(L".png"));

  RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Classes\\.tga");
  RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\.pgm");
  EXPECT_FALSE(association_ticked(L".tga"));
}

// ---- texts fit their widgets, in every language ----

bool shown(const ui::Widget* w) {
  for (; w; w = w->Parent())
    if (!w->visible) return false;
  return true;
}

// Checks every shown label, navigation item and button of a window against its text measured
// apart from the toolkit: a one-line text must fit the width it is drawn in (else DirectWrite
// cuts it with an ellipsis), a wrapped one the height. Returns how many texts were checked.
int check_texts_fit(uint64_t window, const testsupport::TextWidth& measure, const std::string& where) {
  ui::UiWindowImpl* impl = ui::GetContext()->GetWindow(window);
  if (!impl || !impl->Root()) {
    ADD_FAILURE() << where << ": no window";
    return 0;
  }
  // Rectangles are sums and differences of floats. Any more slack would pass "Metering mode"
  // (80.04 wide at size 12) in the 80-DIP column that cut it.
  constexpr float kSlack = 0.01f;
  int checked = 0;
  std::vector<const ui::Widget*> stack{impl->Root().get()};
  while (!stack.empty()) {
    const ui::Widget* w = stack.back();
    stack.pop_back();
    if (!shown(w)) continue;
    for (const auto& child : const_cast<ui::Widget*>(w)->Children()) stack.push_back(child.get());
    const float width = w->rect.right - w->rect.left, height = w->rect.bottom - w->rect.top;
    std::wstring text;
    float room = width, size = 14;
    int weight = 400;
    bool wrap = false;
    if (auto* label = dynamic_cast<const ui::LabelWidget*>(w)) {
      text = label->Text(), size = label->fontSize, weight = label->bold ? 600 : 400, wrap = label->wrap;
    } else if (auto* item = dynamic_cast<const ui::NavItemWidget*>(w)) {
      text = item->Text(), room = width - ui::NavItemWidget::kIconColumn - ui::NavItemWidget::kTextEndPadding;
    } else if (auto* button = dynamic_cast<const ui::ButtonWidget*>(w); button && button->icon.empty()) {
      text = button->Text(), size = button->fontSize;
    }
    if (text.empty()) continue;
    ++checked;
    SCOPED_TRACE(where + ": \"" + json_text(text) + "\" in " + w->TypeName());
    if (wrap) {
      EXPECT_GE(height + kSlack, measure.WrappedHeight(text, size, weight, width)) << "at width " << width;
    } else {
      EXPECT_GE(room + kSlack, measure.Width(text, size, weight));
    }
  }
  return checked;
}

ui::ScrollViewWidget* shown_scroll_view(uint64_t window) {
  std::vector<ui::Widget*> stack{ui::GetContext()->GetWindow(window)->Root().get()};
  while (!stack.empty()) {
    ui::Widget* w = stack.back();
    stack.pop_back();
    if (!w->visible) continue;
    if (auto* scroll = dynamic_cast<ui::ScrollViewWidget*>(w)) return scroll;
    for (const auto& child : w->Children()) stack.push_back(child.get());
  }
  return nullptr;
}

// The information window (with a file's values), every settings page and the licences window,
// in both languages: no text cut, the hints of the check-box pages wrapped.
TEST_F(SecondaryWindowsTest, EveryTextFitsItsWidgetInBothLanguages) {
  const testsupport::TextWidth measure(ui_theme_get_default_font(), ui_theme_get_cjk_latin_font(),
                                       ui_theme_get_cjk_cjk_font());
  ASSERT_TRUE(measure.Ok());
  testsupport::TempDir dir;
  const auto jpeg = testsupport::InsertAfterSoi(testsupport::EncodeJpegWic(testsupport::GradientBgra(64, 48), 64, 48),
                                                testsupport::MakeExifApp1("TalvoCam", "Model Seven", 1));
  ASSERT_TRUE(g_file_list.open(dir.Write(L"camera.jpg", jpeg).c_str()));
  const auto pixels = testsupport::GradientBgra(64, 48);
  ui_image_set_pixels(g_main.image_view, g_main.window, pixels.data(), 64, 48, 0);
  show_image_view(true);
  hide_info();
  show_info_window();
  settings_window_show();
  for (const wchar_t* code : {L"en-US", L"zh-CN"}) {
    const std::string lang = json_text(code);
    use_language(code);
    ASSERT_TRUE(testsupport::PumpUntil(info_filled, 30000));
    EXPECT_GE(check_texts_fit(info_window(), measure, lang + " info"), 44);
    screenshot(info_window(), L"fit_info_" + std::wstring(code) + L".png");
    for (int page = 0; page < 4; ++page) {
      select_settings_page(page);
      const std::string where = lang + " settings page " + std::to_string(page);
      EXPECT_GE(check_texts_fit(settings_window(), measure, where), 6) << where;
      screenshot(settings_window(), L"fit_settings" + std::to_wstring(page) + L"_" + code + L".png");
      // Scrolling lays the page out again outside the window's own layout pass.
      ui::ScrollViewWidget* scroll = shown_scroll_view(settings_window());
      ASSERT_NE(scroll, nullptr);
      scroll->SetScrollY(40);
      scroll->DoLayout();
      EXPECT_GE(check_texts_fit(settings_window(), measure, where + " scrolled"), 6) << where;
      scroll->SetScrollY(0);
      scroll->DoLayout();
    }
    show_licenses_window();
    EXPECT_GE(check_texts_fit(licenses_window(), measure, lang + " licences"), 1);
    SendMessageW(ui_window_hwnd(licenses_window()), WM_KEYDOWN, VK_ESCAPE, 0);
  }
  // The check-box pages explain themselves in full: their hints wrap instead of being cut.
  int hints = 0;
  std::vector<ui::Widget*> stack{ui::GetContext()->GetWindow(settings_window())->Root().get()};
  while (!stack.empty()) {
    ui::Widget* w = stack.back();
    stack.pop_back();
    for (const auto& child : w->Children()) stack.push_back(child.get());
    if (w->textKey != "assoc_hint" && w->textKey != "thumb_hint") continue;
    ++hints;
    auto* label = dynamic_cast<ui::LabelWidget*>(w);
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->wrap) << w->textKey;
  }
  EXPECT_EQ(hints, 2);
  select_settings_page(0);
  hide_settings_window();
  hide_info();
}

// ---- placement ----

::testing::AssertionResult within_work_area(uint64_t window, const char* name) {
  const HWND hwnd = ui_window_hwnd(window);
  RECT r{};
  if (!hwnd || !IsWindowVisible(hwnd) || !GetWindowRect(hwnd, &r))
    return ::testing::AssertionFailure() << name << " is not shown";
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  GetMonitorInfoW(MonitorFromRect(&r, MONITOR_DEFAULTTONEAREST), &info);
  const RECT& work = info.rcWork;
  if (r.left >= work.left && r.top >= work.top && r.right <= work.right && r.bottom <= work.bottom)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << name << " at (" << r.left << ", " << r.top << ", " << r.right << ", "
                                       << r.bottom << ") reaches past the work area (" << work.left << ", "
                                       << work.top << ", " << work.right << ", " << work.bottom << ")";
}

// The information window opens at the main window's left edge, the settings window centred over
// it: with the main window in a corner, partly off the screen, both still open whole on the
// screen, and so do the debug and licences windows.
TEST_F(SecondaryWindowsTest, EveryWindowOpensWithinTheWorkAreaWhereverTheMainWindowLies) {
  hide_info();
  hide_settings_window();
  RECT before{};
  GetWindowRect(g_main.hwnd, &before);
  const RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  struct Corner {
    const char* name;
    int x, y;
  };
  const Corner corners[] = {
      {"bottom right", screen.right - 300, screen.bottom - 120},
      {"top left", -700, -20},
  };
  for (const Corner& corner : corners) {
    SCOPED_TRACE(corner.name);
    // As the user can drag it; the toolkit keeps only what it places itself on the screen.
    ASSERT_TRUE(SetWindowPos(g_main.hwnd, nullptr, corner.x, corner.y, 900, 640, SWP_NOZORDER | SWP_NOACTIVATE));
    show_info_window();
    settings_window_show();
    show_debug_window();
    show_licenses_window();
    // Where the open animations' slides end.
    PumpUntil([] {
      return within_work_area(info_window(), "") && within_work_area(settings_window(), "") &&
             within_work_area(debug_window(), "") && within_work_area(licenses_window(), "");
    });
    EXPECT_TRUE(within_work_area(info_window(), "the information window"));
    EXPECT_TRUE(within_work_area(settings_window(), "the settings window"));
    EXPECT_TRUE(within_work_area(debug_window(), "the debug window"));
    EXPECT_TRUE(within_work_area(licenses_window(), "the licences window"));
    screenshot(settings_window(), L"placement_settings_" + std::wstring(corner.x < 0 ? L"top_left" : L"bottom_right") +
                                      L".png");
    SendMessageW(ui_window_hwnd(licenses_window()), WM_KEYDOWN, VK_ESCAPE, 0);
    SendMessageW(ui_window_hwnd(debug_window()), WM_KEYDOWN, VK_ESCAPE, 0);
    hide_settings_window();
    hide_info();
  }
  SetWindowPos(g_main.hwnd, nullptr, before.left, before.top, before.right - before.left, before.bottom - before.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

// ---- the keyboard among the windows ----

// Whether `upper` lies above `lower` in the z-order.
bool above(HWND upper, HWND lower) {
  for (HWND h = GetWindow(lower, GW_HWNDPREV); h; h = GetWindow(h, GW_HWNDPREV))
    if (h == upper) return true;
  return false;
}

// Clicks and keys through the system's queue, as a user gives them. Clicking the main window
// leaves the secondary windows above it; a click on the settings window's title gives it the
// keyboard, and Escape there hides it. Then Escape in the main window closes what lies on top,
// one at a time (the information window, the context menu), and ends the viewer only when
// nothing else is open.
TEST_F(SecondaryWindowsTest, EscapeClosesWhatIsOnTopAndEndsTheViewerLast) {
  hide_info();
  hide_settings_window();
  settings_window_show();
  show_info_window();  // gives the keyboard back to the main window
  ASSERT_TRUE(window_at_rest(settings_window()));
  ASSERT_TRUE(window_at_rest(info_window()));
  const HWND main = g_main.hwnd, settings = ui_window_hwnd(settings_window()), info = ui_window_hwnd(info_window());
  RECT client{};
  GetClientRect(main, &client);
  const POINT clear_spot = testsupport::ScreenPointOf(main, client.right - 40, client.bottom - 40);

  testsupport::SystemClick(clear_spot, false, main);
  ASSERT_TRUE(PumpUntil([main] { return GetActiveWindow() == main; }));
  PumpUntil([&] { return above(settings, main) && above(info, main); });
  // And there they stay: nothing may change once the window system is through with the activation.
  PumpFor(150);
  EXPECT_TRUE(above(settings, main));
  EXPECT_TRUE(above(info, main));

  testsupport::SystemClick(testsupport::TitleBarPoint(settings), false, settings);
  EXPECT_TRUE(PumpUntil([settings] { return GetActiveWindow() == settings; }));
  testsupport::SystemKey(VK_ESCAPE);
  EXPECT_TRUE(PumpUntil([] { return !settings_window_visible(); }));
  EXPECT_FALSE(window_shown(settings_window()));
  EXPECT_TRUE(PumpUntil([main] { return GetActiveWindow() == main; }));
  EXPECT_TRUE(info_window_visible());

  testsupport::SystemKey(VK_ESCAPE);
  EXPECT_TRUE(PumpUntil([] { return !info_window_visible(); }));
  EXPECT_FALSE(window_shown(info_window()));

  testsupport::SystemClick(clear_spot, true, main);
  ASSERT_TRUE(PumpUntil([] { return ui_debug_menu_is_open(g_main.window) != 0; }));
  testsupport::SystemKey(VK_ESCAPE);
  EXPECT_TRUE(PumpUntil([] { return ui_debug_menu_is_open(g_main.window) == 0; }));
  PumpFor(50);  // a while for a wrong quit to arrive: nothing may
  EXPECT_FALSE(testsupport::TakeQuit());
  EXPECT_EQ(ini().find("[window]"), std::string::npos);  // nothing has ended the viewer

  testsupport::SystemKey(VK_ESCAPE);
  int code = -1;
  EXPECT_TRUE(PumpUntil([&code] { return testsupport::TakeQuit(&code); }));
  EXPECT_EQ(code, 0);
  EXPECT_NE(ini().find("[window]"), std::string::npos);  // the exit saved the placement
}

// The screen point at the middle of the shown widget of type T with this language key.
template <class T>
bool screen_point_of(uint64_t window, const std::string& key, POINT* point) {
  ui::UiWindowImpl* impl = ui::GetContext()->GetWindow(window);
  if (!impl || !impl->Root()) return false;
  std::vector<ui::Widget*> stack{impl->Root().get()};
  while (!stack.empty()) {
    ui::Widget* w = stack.back();
    stack.pop_back();
    for (const auto& child : w->Children()) stack.push_back(child.get());
    if (!dynamic_cast<T*>(w) || w->textKey != key || !shown(w)) continue;
    const float scale = impl->DpiScale();
    *point = testsupport::ScreenPointOf(impl->Handle(), int((w->rect.left + w->rect.right) / 2 * scale),
                                        int((w->rect.top + w->rect.bottom) / 2 * scale));
    return true;
  }
  return false;
}

// Shows the About page and clicks its button with this key, through the system's queue as a user
// does; the native window it opened once that window has the keyboard (null when it never does).
HWND open_from_about(const char* key, uint64_t (*opened)()) {
  const HWND settings = ui_window_hwnd(settings_window());
  POINT point{};
  if (!screen_point_of<ui::NavItemWidget>(settings_window(), "settings_about", &point)) return nullptr;
  testsupport::SystemClick(point, false, settings);
  if (!PumpUntil([] { return selected_settings_page() == 3; })) return nullptr;
  if (!PumpUntil([&] { return screen_point_of<ui::ButtonWidget>(settings_window(), key, &point); })) return nullptr;
  const uint64_t before = opened();
  testsupport::SystemClick(point, false, settings);
  const bool active = PumpUntil([&] {
    const uint64_t window = opened();
    return window && window != before && GetActiveWindow() == ui_window_hwnd(window);
  });
  if (active && !window_at_rest(opened())) return nullptr;
  return active ? ui_window_hwnd(opened()) : nullptr;
}

void close_all_secondary_windows() {
  for (const uint64_t window : {debug_window(), licenses_window()})
    if (window_shown(window)) SendMessageW(ui_window_hwnd(window), WM_CLOSE, 0, 0);
  hide_info();
  hide_settings_window();
}

// A point of the main window's client area that none of the other windows covers.
POINT clear_spot_of_main() {
  RECT client{};
  GetClientRect(g_main.hwnd, &client);
  return testsupport::ScreenPointOf(g_main.hwnd, client.right - 40, client.bottom - 40);
}

// The debug and licences windows open from a click on the About page, above the settings window
// that owns them, with the keyboard: Escape closes the new window first, then the settings window.
TEST_F(SecondaryWindowsTest, AWindowOpenedFromAboutTakesTheKeyboardAndEscapeClosesItFirst) {
  const struct Case {
    const char* key;
    uint64_t (*window)();
  } cases[] = {{"about_debug_info", debug_window}, {"about_licenses", licenses_window}};
  use_language(L"en-US");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    close_all_secondary_windows();
    settings_window_show();
    ASSERT_TRUE(window_at_rest(settings_window()));  // the points clicked are those at rest
    const HWND main = g_main.hwnd, settings = ui_window_hwnd(settings_window());
    const HWND opened = open_from_about(c.key, c.window);
    ASSERT_NE(opened, nullptr) << "the new window did not take the keyboard";
    EXPECT_EQ(GetWindow(opened, GW_OWNER), settings);
    EXPECT_TRUE(above(opened, settings));
    EXPECT_TRUE(above(opened, main));
    screenshot(c.window(), L"opened_from_about_" + std::wstring(c.key, c.key + strlen(c.key)) + L".png");

    testsupport::SystemKey(VK_ESCAPE);
    EXPECT_TRUE(PumpUntil([opened] { return !IsWindowVisible(opened); }));
    EXPECT_EQ(c.window(), 0u);
    EXPECT_TRUE(settings_window_visible());
    EXPECT_TRUE(PumpUntil([settings] { return GetActiveWindow() == settings; }));

    testsupport::SystemKey(VK_ESCAPE);
    EXPECT_TRUE(PumpUntil([] { return !settings_window_visible(); }));
    EXPECT_FALSE(window_shown(settings_window()));
    EXPECT_TRUE(PumpUntil([main] { return GetActiveWindow() == main; }));
    PumpFor(50);  // a while for a wrong quit to arrive: nothing may
    EXPECT_FALSE(testsupport::TakeQuit());
  }
  select_settings_page(0);
}

// Whichever window has the keyboard, Escape closes the window on top: the debug window above the
// settings window that has the keyboard; the debug window, kept above the main window after its
// settings window closed, before the information window; the viewer ends with the last Escape.
TEST_F(SecondaryWindowsTest, EscapeFromAnyWindowClosesTheOneOnTopAndTheViewerEndsLast) {
  close_all_secondary_windows();
  show_info_window();
  settings_window_show();
  ASSERT_TRUE(window_at_rest(info_window()));  // the points clicked are those at rest
  ASSERT_TRUE(window_at_rest(settings_window()));
  const HWND main = g_main.hwnd, settings = ui_window_hwnd(settings_window()), info = ui_window_hwnd(info_window());
  HWND debug = open_from_about("about_debug_info", debug_window);
  ASSERT_NE(debug, nullptr);

  // The settings window takes the keyboard (a click on its navigation column, which the debug
  // window does not cover); the debug window it owns stays above it and closes first.
  RECT client{};
  GetClientRect(settings, &client);
  const POINT column = testsupport::ScreenPointOf(settings, 20, client.bottom - 20);
  ASSERT_EQ(GetAncestor(WindowFromPoint(column), GA_ROOT), settings);
  testsupport::SystemClick(column, false, settings);
  ASSERT_TRUE(PumpUntil([settings] { return GetActiveWindow() == settings; }));
  EXPECT_TRUE(PumpUntil([debug, settings] { return above(debug, settings); }));
  testsupport::SystemKey(VK_ESCAPE);
  EXPECT_TRUE(PumpUntil([debug] { return !IsWindowVisible(debug); }));
  PumpFor(50);  // a while for the Escape to close more than the debug window: it may not
  EXPECT_TRUE(settings_window_visible());
  EXPECT_TRUE(info_window_visible());

  // Again; then the settings window's close button, and a click on the main window.
  debug = open_from_about("about_debug_info", debug_window);
  ASSERT_NE(debug, nullptr);
  SendMessageW(settings, WM_CLOSE, 0, 0);
  EXPECT_FALSE(settings_window_visible());
  const POINT clear_spot = clear_spot_of_main();
  ASSERT_EQ(GetAncestor(WindowFromPoint(clear_spot), GA_ROOT), main);
  testsupport::SystemClick(clear_spot, false, main);
  ASSERT_TRUE(PumpUntil([main] { return GetActiveWindow() == main; }));
  EXPECT_TRUE(IsWindowVisible(debug));
  EXPECT_TRUE(PumpUntil([debug, main] { return above(debug, main); }))
      << "the debug window sank under the main window";
  EXPECT_TRUE(PumpUntil([debug, info] { return above(debug, info); }));
  EXPECT_TRUE(PumpUntil([info, main] { return above(info, main); }));

  testsupport::SystemKey(VK_ESCAPE);
  EXPECT_TRUE(PumpUntil([debug] { return !IsWindowVisible(debug); }));
  PumpFor(50);  // a while for the Escape to close more than the debug window, or to quit: it may not
  EXPECT_TRUE(info_window_visible());
  EXPECT_FALSE(testsupport::TakeQuit());
  testsupport::SystemKey(VK_ESCAPE);
  EXPECT_TRUE(PumpUntil([] { return !info_window_visible(); }));
  PumpFor(50);  // a while for a wrong quit to arrive: nothing may
  EXPECT_FALSE(testsupport::TakeQuit());
  testsupport::SystemKey(VK_ESCAPE);
  int code = -1;
  EXPECT_TRUE(PumpUntil([&code] { return testsupport::TakeQuit(&code); }));
  EXPECT_EQ(code, 0);
}

// ---- licences window ----

TEST_F(SecondaryWindowsTest, LicencesOpenOnceCopyAndCloseWithEsc) {
  testsupport::ClipboardLock clipboard;
  settings_window_show();
  show_licenses_window();
  const uint64_t first = licenses_window();
  ASSERT_NE(first, 0u);
  EXPECT_TRUE(window_shown(first));
  EXPECT_EQ(GetWindow(ui_window_hwnd(first), GW_OWNER), ui_window_hwnd(settings_window()));
  show_licenses_window();
  const uint64_t second = licenses_window();
  ASSERT_NE(second, 0u);
  EXPECT_NE(second, first);
  EXPECT_FALSE(window_shown(first));
  EXPECT_TRUE(window_shown(second));
  const std::string tree = dump_window(second);
  EXPECT_NE(tree.find("libvips"), std::string::npos);
  screenshot(second, L"licenses_zh_dark.png");

  copy_licenses_text();
  ASSERT_TRUE(OpenClipboard(nullptr));
  HANDLE data = GetClipboardData(CF_TEXT);
  ASSERT_NE(data, nullptr);
  const char* text = static_cast<const char*>(GlobalLock(data));
  EXPECT_STREQ(text, kLicensesText);
  GlobalUnlock(data);
  CloseClipboard();

  SendMessageW(ui_window_hwnd(second), WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_EQ(licenses_window(), 0u);
  EXPECT_FALSE(window_shown(second));
  hide_settings_window();
}

}  // namespace
