// Theme, fonts and text rendering through the flat interface: the mode and its colour queries,
// the repaint of every open window on a switch, the process-wide font and render-mode values with
// their mapping, and one window's overrides seen in what it draws.
#include <gtest/gtest.h>

#include <cwchar>
#include <set>
#include <string>

#include "tests/toolkit/api/api_window_fixture.h"
#include "toolkit/api/ui_api.h"

namespace {

using apitest::ApiWindowTest;
using apitest::Near;
using apitest::Picture;

bool SameColor(const UiColor& c, unsigned rgb) {
  const auto ch = [](unsigned v) { return float(v & 0xFF) / 255.0f; };
  return c.r == ch(rgb >> 16) && c.g == ch(rgb >> 8) && c.b == ch(rgb) && c.a == 1.0f;
}

TEST(ThemeApiTest, StartsLightAndEveryOtherModeIsDark) {
  EXPECT_EQ(ui_theme_get_mode(), 1);
  ui_theme_set_mode(2);
  EXPECT_EQ(ui_theme_get_mode(), 0);
  ui_theme_set_mode(1);
  EXPECT_EQ(ui_theme_get_mode(), 1);
  ui_theme_set_mode(-5);
  EXPECT_EQ(ui_theme_get_mode(), 0);
  ui_theme_set_mode(0);
  EXPECT_EQ(ui_theme_get_mode(), 0);
}

TEST(ThemeApiTest, ColourQueriesFollowTheMode) {
  struct Case {
    const char* name;
    UiColor (*query)();
    unsigned light, dark;
  };
  const Case cases[] = {
      {"bg", ui_theme_bg, 0xFFFFFF, 0x292929},
      {"content_bg", ui_theme_content_bg, 0xFFFFFF, 0x292929},
      {"sidebar_bg", ui_theme_sidebar_bg, 0xFAFAFA, 0x1F1F1F},
      {"toolbar_bg", ui_theme_toolbar_bg, 0xF5F5F5, 0x141414},
      {"accent", ui_theme_accent, 0x0F6CBD, 0x115EA3},
      {"text", ui_theme_text, 0x242424, 0xFFFFFF},
      {"divider", ui_theme_divider, 0xD1D1D1, 0x424242},
  };
  for (const Case& c : cases) EXPECT_TRUE(SameColor(c.query(), c.light)) << c.name;
  ui_theme_set_mode(0);
  for (const Case& c : cases) EXPECT_TRUE(SameColor(c.query(), c.dark)) << c.name;
  ui_theme_set_mode(1);
  for (const Case& c : cases) EXPECT_TRUE(SameColor(c.query(), c.light)) << c.name;
}

TEST(ThemeApiTest, FontFamiliesAndTheirDefaults) {
  EXPECT_STREQ(ui_theme_get_default_font(), L"Segoe UI");
  EXPECT_EQ(ui_theme_get_cjk_latin_font(), nullptr);
  EXPECT_EQ(ui_theme_get_cjk_cjk_font(), nullptr);

  std::wstring family = L"Arial";
  ui_theme_set_default_font(family.c_str());
  family = L"changed";  // the toolkit keeps its own copy
  EXPECT_STREQ(ui_theme_get_default_font(), L"Arial");
  ui_theme_set_default_font(nullptr);
  EXPECT_STREQ(ui_theme_get_default_font(), L"Segoe UI");

  ui_theme_set_cjk_font(L"Segoe UI", L"Microsoft YaHei");
  EXPECT_STREQ(ui_theme_get_cjk_latin_font(), L"Segoe UI");
  EXPECT_STREQ(ui_theme_get_cjk_cjk_font(), L"Microsoft YaHei");
  ui_theme_set_cjk_font(L"", L"");
  EXPECT_EQ(ui_theme_get_cjk_latin_font(), nullptr);
  EXPECT_EQ(ui_theme_get_cjk_cjk_font(), nullptr);
  ui_theme_set_cjk_font(nullptr, L"SimSun");
  EXPECT_EQ(ui_theme_get_cjk_latin_font(), nullptr);
  EXPECT_STREQ(ui_theme_get_cjk_cjk_font(), L"SimSun");
}

TEST(ThemeApiTest, RenderModeKeepsOneToFourAndMapsTheRestToZero) {
  EXPECT_EQ(ui_theme_get_text_render_mode(), 0);
  const struct {
    int in, stored;
  } cases[] = {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {0, 0}, {5, 0}, {7, 0}, {-1, 0}, {1 << 30, 0}};
  for (const auto& c : cases) {
    ui_theme_set_text_render_mode(3);  // something else first, so a lost write shows
    ui_theme_set_text_render_mode(c.in);
    EXPECT_EQ(ui_theme_get_text_render_mode(), c.stored) << c.in;
  }
}

TEST(ThemeApiTest, CallsForWindowsThatDoNotExistDoNothing) {
  ui_window_set_default_font(77, L"Arial");
  ui_window_set_cjk_font(77, L"a", L"b");
  ui_window_set_text_render_mode(77, 2);
  ui_window_clear_font_override(77);
  EXPECT_STREQ(ui_theme_get_default_font(), L"Segoe UI");
  EXPECT_EQ(ui_theme_get_text_render_mode(), 0);
}

class ThemeWindowTest : public ApiWindowTest {};

// The root draws nothing, so each frame shows the theme's window background.
TEST_F(ThemeWindowTest, ModeSwitchRepaintsEveryWindow) {
  std::shared_ptr<ui::Widget> secondRoot;
  ui::UiWindowImpl* second = MakeWindow(secondRoot);
  ASSERT_NE(second, nullptr);
  Show();
  Show(second, secondRoot);
  const UiColor light = ui_theme_bg();
  Picture a = Capture(win), b = Capture(second);
  ASSERT_GT(a.width, 0);
  ASSERT_GT(b.width, 0);
  EXPECT_TRUE(Near(a.At(a.width / 2, a.height / 2), light));
  EXPECT_TRUE(Near(b.At(b.width / 2, b.height / 2), light));

  ui_theme_set_mode(0);  // no invalidate of our own: the switch must ask for the repaint
  const UiColor dark = ui_theme_bg();
  a = Capture(win);
  b = Capture(second);
  EXPECT_TRUE(Near(a.At(a.width / 2, a.height / 2), dark));
  EXPECT_TRUE(Near(b.At(b.width / 2, b.height / 2), dark));

  ui_theme_set_mode(1);
  a = Capture(win);
  EXPECT_TRUE(Near(a.At(10, 10), light));
}

// What a draw callback measures shows which family the window's renderer uses.
struct Measured {
  float narrow = 0, wide = 0;
};

void MeasureInDraw(uint64_t, void* renderer, const UiRect*, void* user) {
  auto* m = static_cast<Measured*>(user);
  m->narrow = ui_draw_measure_text(renderer, L"iiiiiiiiii", 20);
  m->wide = ui_draw_measure_text(renderer, L"MMMMMMMMMM", 20);
}

TEST_F(ThemeWindowTest, WindowDefaultFontOverrideReachesItsDrawingAndClears) {
  Measured m;
  const uint64_t custom = PlaceCustom(0, 0, 100, 100);
  ui_custom_on_draw(custom, MeasureInDraw, &m);
  Show();
  Capture();
  ASSERT_GT(m.narrow, 0);
  const float proportional = m.narrow;
  EXPECT_LT(m.narrow, m.wide);

  // A monospaced family makes both runs equally wide; only this window's renderer changes.
  ui_window_set_default_font(win->id, L"DejaVu Sans Mono");
  Capture();
  EXPECT_NEAR(m.narrow, m.wide, 0.5f);
  EXPECT_STREQ(ui_theme_get_default_font(), L"Segoe UI");

  ui_window_clear_font_override(win->id);
  Capture();
  EXPECT_FLOAT_EQ(m.narrow, proportional);
}

struct TextDrawing {
  UiRect rect;
};

void BlackTextOnWhite(uint64_t, void* renderer, const UiRect* rect, void*) {
  ui_draw_fill_rect(renderer, *rect, UiColor{1, 1, 1, 1});
  ui_draw_text(renderer, L"Wave of grey @#%&", *rect, UiColor{0, 0, 0, 1}, 24);
}

// Distinct grey levels among the pixels of the text: two when aliased, many when smoothed.
size_t GreyLevels(const Picture& pic, int x0, int y0, int x1, int y1) {
  std::set<int> levels;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) levels.insert(pic.At(x, y)[1]);
  return levels.size();
}

TEST_F(ThemeWindowTest, WindowRenderModeOverrideAndItsClearing) {
  const uint64_t custom = PlaceCustom(0, 0, 300, 60);
  ui_custom_on_draw(custom, BlackTextOnWhite, nullptr);
  Show();
  Picture smooth = Capture();
  ASSERT_GT(smooth.width, 0);
  const size_t smoothLevels = GreyLevels(smooth, 0, 0, Px(300), Px(60));
  EXPECT_GT(smoothLevels, 4u);

  ui_window_set_text_render_mode(win->id, 4);  // aliased
  Picture aliased = Capture();
  EXPECT_LE(GreyLevels(aliased, 0, 0, Px(300), Px(60)), 2u);
  EXPECT_EQ(ui_theme_get_text_render_mode(), 0);  // the process-wide mode is untouched

  // Clearing takes the process-wide mode of this moment (0, smoothed) again.
  ui_window_clear_font_override(win->id);
  EXPECT_GT(GreyLevels(Capture(), 0, 0, Px(300), Px(60)), 4u);

  // An out-of-range window mode is the smoothed mode 0, not something else.
  ui_window_set_text_render_mode(win->id, 4);
  ui_window_set_text_render_mode(win->id, 9);
  EXPECT_GT(GreyLevels(Capture(), 0, 0, Px(300), Px(60)), 4u);
}

// A window takes up the process-wide render mode and fallback families when it builds its render
// target (at creation, after a DPI change, when the device asks for it), not in the middle of its
// life; the default family is looked up at every text format, so it shows at the next frame.
// A DPI change (here to the same DPI) is one of the moments a window builds its target anew.
void RebuildTarget(ui::UiWindowImpl* w) {
  RECT r{};
  GetWindowRect(w->Handle(), &r);
  SendMessageW(w->Handle(), WM_DPICHANGED, MAKEWPARAM(96, 96), reinterpret_cast<LPARAM>(&r));
}

TEST_F(ThemeWindowTest, ProcessWideRenderModeReachesOpenWindowsWithTheirNextTarget) {
  const uint64_t custom = PlaceCustom(0, 0, 300, 60);
  ui_custom_on_draw(custom, BlackTextOnWhite, nullptr);
  Show();
  EXPECT_GT(GreyLevels(Capture(), 0, 0, Px(300), Px(60)), 4u);
  ui_theme_set_text_render_mode(4);
  EXPECT_GT(GreyLevels(Capture(), 0, 0, Px(300), Px(60)), 4u);  // the open target keeps its mode
  RebuildTarget(win);
  EXPECT_LE(GreyLevels(Capture(), 0, 0, Px(300), Px(60)), 2u);
  ui_theme_set_text_render_mode(0);
  RebuildTarget(win);
  EXPECT_GT(GreyLevels(Capture(), 0, 0, Px(300), Px(60)), 4u);

  // A window with its own mode keeps it through process-wide changes and new targets.
  ui_window_set_text_render_mode(win->id, 4);
  ui_theme_set_text_render_mode(1);
  ui_theme_set_text_render_mode(0);
  RebuildTarget(win);
  EXPECT_LE(GreyLevels(Capture(), 0, 0, Px(300), Px(60)), 2u);
}

// Measured outside any drawing, as size hints measure: the same widths the window's renderer
// gives, in the process-wide default family, at the weight asked for.
TEST_F(ThemeWindowTest, TextMeasureWidthMatchesTheWindowsRenderer) {
  Measured m;
  const uint64_t custom = PlaceCustom(0, 0, 100, 100);
  ui_custom_on_draw(custom, MeasureInDraw, &m);
  Show();
  Capture();
  ASSERT_GT(m.narrow, 0);
  EXPECT_FLOAT_EQ(ui_text_measure_width(L"iiiiiiiiii", 20, 400), m.narrow);
  EXPECT_FLOAT_EQ(ui_text_measure_width(L"MMMMMMMMMM", 20, 0), m.wide);
  EXPECT_FLOAT_EQ(ui_text_measure_width(L"MMMMMMMMMM", 20, 5000), m.wide);  // out of range: 400
  EXPECT_GT(ui_text_measure_width(L"iiiiiiiiii", 20, 700), m.narrow);  // bold i is wider
  EXPECT_EQ(ui_text_measure_width(L"", 20, 400), 0);
  EXPECT_EQ(ui_text_measure_width(nullptr, 20, 400), 0);

  ui_theme_set_default_font(L"DejaVu Sans Mono");
  EXPECT_NEAR(ui_text_measure_width(L"iiiiiiiiii", 20, 400), ui_text_measure_width(L"MMMMMMMMMM", 20, 400), 0.5f);
  ui_theme_set_default_font(nullptr);
  EXPECT_FLOAT_EQ(ui_text_measure_width(L"iiiiiiiiii", 20, 400), m.narrow);
}

TEST_F(ThemeWindowTest, ProcessWideFontsReachOpenWindows) {
  Measured m;
  const uint64_t custom = PlaceCustom(0, 0, 100, 100);
  ui_custom_on_draw(custom, MeasureInDraw, &m);
  Show();
  Capture();
  const float proportional = m.narrow;
  ASSERT_LT(m.narrow, m.wide);

  ui_theme_set_default_font(L"DejaVu Sans Mono");
  Capture();
  EXPECT_NEAR(m.narrow, m.wide, 0.5f);
  ui_theme_set_default_font(nullptr);
  Capture();
  EXPECT_FLOAT_EQ(m.narrow, proportional);

  // The Latin fallback family covers text the default family cannot draw, from the window's next
  // render target on.
  ui_theme_set_default_font(L"No Such Family Anywhere");
  ui_theme_set_cjk_font(L"DejaVu Sans Mono", nullptr);
  RebuildTarget(win);
  Capture();
  EXPECT_GT(m.narrow, 0) << m.wide;
  EXPECT_NEAR(m.narrow, m.wide, 0.5f);
  ui_theme_set_cjk_font(nullptr, nullptr);
  ui_theme_set_default_font(nullptr);
  RebuildTarget(win);
  Capture();
  EXPECT_FLOAT_EQ(m.narrow, proportional);
}

}  // namespace
