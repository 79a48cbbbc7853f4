// The element table: every element name makes its own widget class, what is read at creation
// (constructor arguments and the settings made at once), themed panels that follow the theme
// mode, and names outside the table, which make plain panels.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <iterator>
#include <string>
#include <typeinfo>
#include <vector>

#include "tests/support/offscreen.h"
#include "toolkit/markup/markup_elements.h"
#include "toolkit/render/theme.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/check_box.h"
#include "toolkit/widgets/combo_box.h"
#include "toolkit/widgets/custom_widget.h"
#include "toolkit/widgets/expander.h"
#include "toolkit/widgets/flyout.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/label.h"
#include "toolkit/widgets/layouts.h"
#include "toolkit/widgets/menu_bar.h"
#include "toolkit/widgets/nav_item.h"
#include "toolkit/widgets/number_box.h"
#include "toolkit/widgets/progress_bar.h"
#include "toolkit/widgets/radio_button.h"
#include "toolkit/widgets/scroll_view.h"
#include "toolkit/widgets/separator.h"
#include "toolkit/widgets/slider.h"
#include "toolkit/widgets/split_view.h"
#include "toolkit/widgets/splitter.h"
#include "toolkit/widgets/tab_control.h"
#include "toolkit/widgets/text_area.h"
#include "toolkit/widgets/text_input.h"
#include "toolkit/widgets/title_bar.h"
#include "toolkit/widgets/toggle.h"
#include "toolkit/window/image_view.h"
#include "toolkit/window/image_view_plus.h"

namespace ui {
namespace {

// Shared, so that a widget made inside an expression outlives the checks made on it.
template <class T>
std::shared_ptr<T> As(const std::shared_ptr<Widget>& w) {
  // Null when the widget is of an unrelated class.
  return std::dynamic_pointer_cast<T>(w);
}

// The element's own class, exactly: a subclass would pass a dynamic_cast.
template <class T>
bool Exactly(const std::shared_ptr<Widget>& w) {
  // Checking w first keeps a null result from being dereferenced; typeid on the object gives its
  // dynamic class.
  return w && typeid(*w) == typeid(T);
}

// An exact comparison is enough, since both sides are read from the same theme colours with no
// arithmetic in between.
bool SameColor(const D2D1_COLOR_F& a, const D2D1_COLOR_F& b) {
  return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// The table must list exactly these 31 names in this order. Each name must find its own table
// entry and create exactly its class, both with no attributes and with attributes that belong to
// other elements.
TEST(MarkupElements, EveryNameMakesItsWidgetClass) {
  struct Case {
    const char* name;
    bool (*isKind)(const std::shared_ptr<Widget>&);
  };
  const Case cases[] = {
      {"VBox", &Exactly<VBoxWidget>},
      {"HBox", &Exactly<HBoxWidget>},
      {"Grid", &Exactly<GridWidget>},
      {"Stack", &Exactly<StackWidget>},
      {"Spacer", &Exactly<SpacerWidget>},
      {"Label", &Exactly<LabelWidget>},
      {"Button", &Exactly<ButtonWidget>},
      {"CheckBox", &Exactly<CheckBoxWidget>},
      {"Separator", &Exactly<SeparatorWidget>},
      {"Slider", &Exactly<SliderWidget>},
      {"TextInput", &Exactly<TextInputWidget>},
      {"TextArea", &Exactly<TextAreaWidget>},
      {"ComboBox", &Exactly<ComboBoxWidget>},
      {"RadioButton", &Exactly<RadioButtonWidget>},
      {"Toggle", &Exactly<ToggleWidget>},
      {"ProgressBar", &Exactly<ProgressBarWidget>},
      {"ScrollView", &Exactly<ScrollViewWidget>},
      {"TabControl", &Exactly<TabControlWidget>},
      {"ImageView", &Exactly<ImageViewWidget>},
      {"ImageViewPlus", &Exactly<ImageViewPlusWidget>},
      {"TitleBar", &Exactly<TitleBarWidget>},
      {"IconButton", &Exactly<IconButtonWidget>},
      {"Custom", &Exactly<CustomWidget>},
      {"MenuBar", &Exactly<MenuBarWidget>},
      {"Panel", &Exactly<PanelWidget>},
      {"Splitter", &Exactly<SplitterWidget>},
      {"NumberBox", &Exactly<NumberBoxWidget>},
      {"Expander", &Exactly<ExpanderWidget>},
      {"NavItem", &Exactly<NavItemWidget>},
      {"Flyout", &Exactly<FlyoutWidget>},
      {"SplitView", &Exactly<SplitViewWidget>},
  };
  size_t count = 0;
  // ElementTable returns the array and writes its length through count.
  const ElementKind* table = ElementTable(count);
  // The assertion stops the test before the loop could index past the end of cases.
  ASSERT_EQ(count, std::size(cases));
  for (size_t i = 0; i < count; ++i) {
    EXPECT_STREQ(table[i].name, cases[i].name);
    // Pointer identity shows FindElement returns the table's own entry rather than a copy.
    EXPECT_EQ(FindElement(cases[i].name), &table[i]) << cases[i].name;
    // With no attributes at all, and again with attributes meant for other elements.
    EXPECT_TRUE(cases[i].isKind(CreateWidget(cases[i].name, {}))) << cases[i].name;
    // Each of these attributes steers some other element (items, themedBg, mode, width), so none
    // of them may change which class is created.
    const MarkupAttrs foreign = {{"items", "a,b"}, {"themedBg", "0"}, {"mode", "inline"}, {"width", "10"}};
    EXPECT_TRUE(cases[i].isKind(CreateWidget(cases[i].name, foreign))) << cases[i].name;
  }
}

// Matching is exact: other letter case, padding spaces, the empty name, near-miss names and
// non-ASCII bytes all miss the table and give a bare Panel, with no theme background and no
// children.
TEST(MarkupElements, NamesOutsideTheTableMakePlainPanels) {
  for (const char* name : {"VSeparator", "vbox", "VBOX", "label", "Tab", "Menu", "MenuItem", "Window", "ui",
                           "Panel ", " Panel", "", "ImageViewer", "V\xC3\xA9Box"}) {
    EXPECT_EQ(FindElement(name), nullptr) << name;
    std::shared_ptr<Widget> w = CreateWidget(name, {{"themedBg", "1"}, {"text", "ignored"}});
    EXPECT_TRUE(Exactly<PanelWidget>(w)) << name;
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->bgColorProvider) << name;  // themedBg belongs to Panel only
    EXPECT_TRUE(w->Children().empty()) << name;
  }
  // A name is compared whole, not as a prefix of a longer one.
  const std::string withNul("Label\0x", 7);
  // The string keeps its embedded NUL in all 7 bytes, so a comparison that stopped at the NUL
  // would see "Label"; getting a Panel shows the full length is compared.
  EXPECT_TRUE(Exactly<PanelWidget>(CreateWidget(withNul, {})));
}

// The last case mixes multi-byte UTF-8 sequences, one of them beyond the 16-bit range, so the
// conversion must yield the same UTF-16 units as the wide literal.
TEST(MarkupElements, TextsAreReadAsWrittenInUtf16) {
  // A language reference and a binding stay as written until the language or a value arrives.
  const char* const texts[] = {"Open", "", "@menu.open", "{title}", "Gr\xC3\xBC\xC3\x9F" "e \xE6\x97\xA5\xF0\x9F\x98\x80"};
  const wchar_t* const wide[] = {L"Open", L"", L"@menu.open", L"{title}", L"Gr\u00FC\u00DFe \u65E5\U0001F600"};
  for (size_t i = 0; i < std::size(texts); ++i) {
    // One map carries all four attributes, so each element is checked against only the one it
    // reads.
    const MarkupAttrs a = {{"text", texts[i]}, {"placeholder", texts[i]}, {"title", texts[i]}, {"header", texts[i]}};
    const std::wstring want = wide[i];
    EXPECT_EQ(As<LabelWidget>(CreateWidget("Label", a))->text, want);
    EXPECT_EQ(As<ButtonWidget>(CreateWidget("Button", a))->text, want);
    EXPECT_EQ(As<CheckBoxWidget>(CreateWidget("CheckBox", a))->text, want);
    EXPECT_EQ(As<ToggleWidget>(CreateWidget("Toggle", a))->text, want);
    EXPECT_EQ(As<RadioButtonWidget>(CreateWidget("RadioButton", a))->text, want);
    EXPECT_EQ(As<NavItemWidget>(CreateWidget("NavItem", a))->text, want);
    EXPECT_EQ(As<TextInputWidget>(CreateWidget("TextInput", a))->placeholder, want);
    // The text attribute does not fill an input's content; only its placeholder is taken.
    EXPECT_EQ(As<TextInputWidget>(CreateWidget("TextInput", a))->text, L"");
    EXPECT_EQ(As<TextAreaWidget>(CreateWidget("TextArea", a))->placeholder, want);
    EXPECT_EQ(As<TitleBarWidget>(CreateWidget("TitleBar", a))->title, want);
    EXPECT_EQ(As<ExpanderWidget>(CreateWidget("Expander", a))->header, want);
  }
  // Each element reads its own attribute: a label has no use for the title.
  EXPECT_EQ(As<LabelWidget>(CreateWidget("Label", {{"title", "T"}}))->text, L"");
  EXPECT_EQ(As<TitleBarWidget>(CreateWidget("TitleBar", {{"text", "T"}}))->title, L"");
}

// A lone invalid byte and a lead byte cut off at the end each become one U+FFFD, and the valid
// letters around them survive.
TEST(MarkupElements, UnreadableUtf8BecomesReplacementCharacters) {
  auto label = As<LabelWidget>(CreateWidget("Label", {{"text", "a\xFF" "b\xC3"}}));
  EXPECT_EQ(label->text, L"a\uFFFDb\uFFFD");
}

// A Slider defaults to the range 0 to 100, and its value falls back to the minimum when it is
// missing or unparsable. An unparsable minimum falls back to 0, and exponent notation is accepted
// ("1e3" gives 1000).
TEST(MarkupElements, RangesOfSlidersProgressBarsAndNumberBoxes) {
  auto slider = [](const MarkupAttrs& a) { return As<SliderWidget>(CreateWidget("Slider", a)); };
  EXPECT_EQ(slider({})->min, 0);
  EXPECT_EQ(slider({})->max, 100);
  EXPECT_EQ(slider({})->Value(), 0);
  EXPECT_EQ(slider({{"min", "10"}})->Value(), 10);  // the value defaults to the minimum
  EXPECT_EQ(slider({{"min", "10"}, {"value", "junk"}})->Value(), 10);
  EXPECT_EQ(slider({{"min", "-5"}, {"max", "5"}, {"value", "2.5"}})->Value(), 2.5f);
  EXPECT_EQ(slider({{"min", "x"}, {"max", "1e3"}})->max, 1000);

  auto bar = [](const MarkupAttrs& a) { return As<ProgressBarWidget>(CreateWidget("ProgressBar", a)); };
  EXPECT_EQ(bar({})->max, 100);
  // Unlike the slider, the value defaults to 0, taken as it is below the minimum.
  EXPECT_EQ(bar({{"min", "10"}})->min, 10);
  EXPECT_EQ(bar({{"min", "10"}})->Value(), 0);
  EXPECT_EQ(bar({{"min", "0"}, {"max", "1"}, {"value", "0.25"}})->Value(), 0.25f);

  auto box = [](const MarkupAttrs& a) { return As<NumberBoxWidget>(CreateWidget("NumberBox", a)); };
  EXPECT_EQ(box({})->min, 0);
  EXPECT_EQ(box({})->max, 100);
  EXPECT_EQ(box({})->Value(), 0);
  EXPECT_EQ(box({})->step, 1);
  EXPECT_EQ(box({})->decimals, 0);
  auto full = box({{"min", "1"}, {"max", "9"}, {"value", "4"}, {"step", "0.5"}, {"decimals", "2"}});
  EXPECT_EQ(full->min, 1);
  EXPECT_EQ(full->max, 9);
  EXPECT_EQ(full->Value(), 4);
  EXPECT_EQ(full->step, 0.5f);
  EXPECT_EQ(full->decimals, 2);
  // The formatted value follows decimals: 4 with 2 decimals gives "4.00".
  EXPECT_EQ(full->FormatValue(), L"4.00");
  // Empty or non-numeric decimals give 0, and "3.9" is cut down to 3 rather than rounded.
  EXPECT_EQ(box({{"decimals", ""}})->decimals, 0);
  EXPECT_EQ(box({{"decimals", "x"}})->decimals, 0);
  EXPECT_EQ(box({{"decimals", "3.9"}})->decimals, 3);
}

TEST(MarkupElements, ChoicesMadeAtCreation) {
  struct ButtonCase {
    const char* type;
    ButtonType expected;
  };
  // Only the exact lower-case word "primary" selects the primary type; any other case, padding or
  // value leaves the standard one.
  for (const ButtonCase& c : {ButtonCase{"primary", kButtonPrimary}, ButtonCase{"Primary", kButtonStandard},
                              ButtonCase{"primary ", kButtonStandard}, ButtonCase{"1", kButtonStandard},
                              ButtonCase{"", kButtonStandard}}) {
    EXPECT_EQ(As<ButtonWidget>(CreateWidget("Button", {{"type", c.type}}))->type, c.expected) << c.type;
  }
  EXPECT_EQ(As<ButtonWidget>(CreateWidget("Button", {}))->type, kButtonStandard);

  // These flags are set only by exactly "true", "1" or "yes"; other case and other words such as
  // "on" leave them off.
  for (const char* yes : {"true", "1", "yes"}) {
    EXPECT_TRUE(As<SeparatorWidget>(CreateWidget("Separator", {{"vertical", yes}}))->vertical) << yes;
    EXPECT_TRUE(As<SplitterWidget>(CreateWidget("Splitter", {{"vertical", yes}}))->IsVertical()) << yes;
    EXPECT_TRUE(As<IconButtonWidget>(CreateWidget("IconButton", {{"ghost", yes}}))->ghost) << yes;
    EXPECT_TRUE(As<NavItemWidget>(CreateWidget("NavItem", {{"selected", yes}}))->IsSelected()) << yes;
    EXPECT_TRUE(As<SplitViewWidget>(CreateWidget("SplitView", {{"open", yes}}))->IsPaneOpen()) << yes;
  }
  for (const char* no : {"false", "True", "0", "", "on"}) {
    EXPECT_FALSE(As<SeparatorWidget>(CreateWidget("Separator", {{"vertical", no}}))->vertical) << no;
    EXPECT_FALSE(As<IconButtonWidget>(CreateWidget("IconButton", {{"ghost", no}}))->ghost) << no;
    EXPECT_FALSE(As<NavItemWidget>(CreateWidget("NavItem", {{"selected", no}}))->IsSelected()) << no;
    EXPECT_FALSE(As<SplitViewWidget>(CreateWidget("SplitView", {{"open", no}}))->IsPaneOpen()) << no;
  }

  // A single size sets both width and height.
  auto spacer = As<SpacerWidget>(CreateWidget("Spacer", {{"size", "24"}}));
  EXPECT_EQ(spacer->width, 24);
  EXPECT_EQ(spacer->height, 24);

  // Items are split at commas and trimmed of spaces, an empty item between two commas is kept, and
  // the empty piece after the final comma is dropped, leaving four items.
  auto combo = As<ComboBoxWidget>(CreateWidget("ComboBox", {{"items", "One, Two ,,\xC3\x9C,"}}));
  EXPECT_EQ(combo->items, (std::vector<std::wstring>{L"One", L"Two", L"", L"\u00DC"}));
  EXPECT_TRUE(As<ComboBoxWidget>(CreateWidget("ComboBox", {}))->items.empty());

  // The group and the SVG stay UTF-8, exactly as written.
  auto radio = As<RadioButtonWidget>(CreateWidget("RadioButton", {{"text", "A"}, {"group", " size \xC3\xA9"}}));
  EXPECT_EQ(radio->Group(), " size \xC3\xA9");
  const std::string svg = "<svg viewBox=\"0 0 16 16\"><path d=\"M0 0L16 16\"/></svg>";
  EXPECT_EQ(As<IconButtonWidget>(CreateWidget("IconButton", {{"svg", svg}}))->svg, svg);
  // On the same item the svg stays UTF-8 while the glyph is converted to UTF-16.
  auto nav = As<NavItemWidget>(CreateWidget("NavItem", {{"svg", svg}, {"glyph", "\xEE\x9C\x93"}}));
  EXPECT_EQ(nav->svg, svg);
  EXPECT_EQ(nav->glyph, L"\uE713");
  EXPECT_EQ(As<NavItemWidget>(CreateWidget("NavItem", {{"glyph", ""}}))->glyph, L"");
}

// An absent, empty or non-numeric ratio gives 0.3, and a leading number followed by junk is still
// read ("0.7abc" gives 0.7). Out-of-range values are clamped to 0.05 to 0.95: for example, 2 gives
// 0.95 and -1 gives 0.05.
TEST(MarkupElements, SplitterRatio) {
  struct Case {
    const char* ratio;  // null: absent
    float expected;
  };
  const Case cases[] = {{nullptr, 0.3f}, {"0.5", 0.5f}, {"2", 0.95f}, {"-1", 0.05f},
                        {"junk", 0.3f},  {"", 0.3f},    {"0.7abc", 0.7f}};
  for (const Case& c : cases) {
    MarkupAttrs a;
    if (c.ratio) a["ratio"] = c.ratio;
    EXPECT_FLOAT_EQ(As<SplitterWidget>(CreateWidget("Splitter", a))->Ratio(), c.expected)
        << (c.ratio ? c.ratio : "(absent)");
  }
}

TEST(MarkupElements, ExpanderStartsExpandedUnlessToldFalse) {
  struct Case {
    const char* expanded;  // null: absent
    bool expected;
  };
  // Only the exact word false collapses; other false-like values keep the initial expanded state.
  const Case cases[] = {{nullptr, true}, {"true", true},  {"1", true},   {"yes", true},  {"false", false},
                        {"0", true},     {"no", true},    {"False", true}, {"", true}};
  for (const Case& c : cases) {
    MarkupAttrs a;
    if (c.expanded) a["expanded"] = c.expanded;
    auto expander = As<ExpanderWidget>(CreateWidget("Expander", a));
    const char* label = c.expanded ? c.expanded : "(absent)";
    EXPECT_EQ(expander->IsExpanded(), c.expected) << label;
    // At once: no animation left to run.
    EXPECT_FALSE(expander->animating) << label;
    // progress already sits at its end point: 1 when expanded, 0 when collapsed.
    EXPECT_EQ(expander->progress, c.expected ? 1.0f : 0.0f) << label;
  }
}

TEST(MarkupElements, FlyoutPlacement) {
  struct Case {
    const char* placement;
    FlyoutPlacement expected;
  };
  // Only the four exact lower-case words choose a side; anything else, including "Top", "auto",
  // empty and digits, gives automatic placement.
  const Case cases[] = {{"top", kFlyoutTop},   {"bottom", kFlyoutBottom}, {"left", kFlyoutLeft},
                        {"right", kFlyoutRight}, {"Top", kFlyoutAuto},      {"auto", kFlyoutAuto},
                        {"", kFlyoutAuto},     {"2", kFlyoutAuto}};
  for (const Case& c : cases) {
    EXPECT_EQ(As<FlyoutWidget>(CreateWidget("Flyout", {{"placement", c.placement}}))->placement, c.expected)
        << c.placement;
  }
  EXPECT_EQ(As<FlyoutWidget>(CreateWidget("Flyout", {}))->placement, kFlyoutAuto);
}

TEST(MarkupElements, SplitViewModeAndPaneLengths) {
  struct Case {
    const char* mode;  // null: absent
    SplitViewMode expected;
  };
  // Only the four exact mode names are recognised; an absent, mis-cased or numeric mode gives
  // compact inline.
  const Case cases[] = {{nullptr, kSplitViewCompactInline},     {"overlay", kSplitViewOverlay},
                        {"inline", kSplitViewInline},           {"compactOverlay", kSplitViewCompactOverlay},
                        {"compactInline", kSplitViewCompactInline}, {"Overlay", kSplitViewCompactInline},
                        {"1", kSplitViewCompactInline}};
  for (const Case& c : cases) {
    MarkupAttrs a;
    if (c.mode) a["mode"] = c.mode;
    EXPECT_EQ(As<SplitViewWidget>(CreateWidget("SplitView", a))->displayMode, c.expected)
        << (c.mode ? c.mode : "(absent)");
  }

  auto view = As<SplitViewWidget>(CreateWidget("SplitView", {{"openPaneLength", "200"}, {"compactPaneLength", "60"}}));
  EXPECT_EQ(view->openPaneLength, 200);
  EXPECT_EQ(view->compactPaneLength, 60);
  EXPECT_FALSE(view->IsPaneOpen());
  // Empty or non-numeric pane lengths fall back to 320 for the open pane and 48 for the compact
  // pane.
  auto defaults = As<SplitViewWidget>(CreateWidget("SplitView", {{"openPaneLength", ""}, {"compactPaneLength", "x"}}));
  EXPECT_EQ(defaults->openPaneLength, 320);
  EXPECT_EQ(defaults->compactPaneLength, 48);

  // A pane created open is fully open at once, with no animation pending.
  auto open = As<SplitViewWidget>(CreateWidget("SplitView", {{"open", "true"}, {"mode", "inline"}}));
  EXPECT_TRUE(open->IsPaneOpen());
  EXPECT_FALSE(open->animating);
  EXPECT_EQ(open->progress, 1.0f);
}

class ThemedPanels : public ::testing::Test {
 protected:
  // The theme mode is shared by the whole process, so each test restores Light to keep later tests
  // independent of mode changes made here.
  void TearDown() override { theme::SetMode(theme::Light); }
};

TEST_F(ThemedPanels, BackgroundFollowsTheThemeMode) {
  struct Case {
    const char* themedBg;
    const D2D1_COLOR_F& (*color)();
  };
  // 0, 1 and 2 select the sidebar, toolbar and content colours; a leading space or trailing text
  // is tolerated, so " 2" and "1px" still select their colour.
  const Case cases[] = {{"0", &theme::kSidebarBg}, {"1", &theme::kToolbarBg}, {"2", &theme::kContentBg},
                        {" 2", &theme::kContentBg}, {"1px", &theme::kToolbarBg}};
  for (const Case& c : cases) {
    theme::SetMode(theme::Light);
    auto panel = CreateWidget("Panel", {{"themedBg", c.themedBg}});
    ASSERT_TRUE(panel->bgColorProvider) << c.themedBg;
    EXPECT_TRUE(SameColor(panel->bgColorProvider(), c.color())) << c.themedBg;
    // The light colour is captured before the switch. Because the provider is queried on each
    // call, after the switch it must return the dark colour, and that colour must differ from the
    // light one.
    const D2D1_COLOR_F light = c.color();
    theme::SetMode(theme::Dark);
    EXPECT_TRUE(SameColor(panel->bgColorProvider(), c.color())) << c.themedBg;
    EXPECT_FALSE(SameColor(panel->bgColorProvider(), light)) << c.themedBg;
  }
}

TEST_F(ThemedPanels, OtherValuesGiveNoLiveBackground) {
  // Out-of-range, negative, empty, non-numeric and overflowing values set no provider and leave
  // the background fully transparent.
  for (const char* value : {"3", "-1", "", "x", "99999999999", "sidebar"}) {
    auto panel = CreateWidget("Panel", {{"themedBg", value}});
    EXPECT_TRUE(Exactly<PanelWidget>(panel)) << value;
    EXPECT_FALSE(panel->bgColorProvider) << value;
    EXPECT_EQ(panel->bgColor.a, 0) << value;
  }
  EXPECT_FALSE(CreateWidget("Panel", {})->bgColorProvider);
}

TEST_F(ThemedPanels, RepaintsWithTheNewContentColourAfterTheModeChanges) {
  Renderer r;
  // A 40 by 30 target; the panel covers x 10 to 30 and y 5 to 25, and everything else keeps the
  // magenta clear colour.
  testsupport::Offscreen off{r, 40, 30};
  ASSERT_TRUE(off.Ok());
  auto panel = CreateWidget("Panel", {{"themedBg", "2"}});
  panel->rect = D2D1::RectF(10, 5, 30, 25);
  auto paint = [&](theme::Mode mode) {
    r.BeginDraw();
    r.Clear(D2D1::ColorF(1, 0, 1, 1));
    panel->DrawTree(r);
    ASSERT_EQ(r.EndDraw(), S_OK);
    ASSERT_TRUE(off.ReadBack());
    wchar_t folder[MAX_PATH] = {};
    // When the environment variable names a folder, each paint is saved there as a PNG; otherwise
    // nothing is written.
    if (GetEnvironmentVariableW(L"TALVO_TEST_PNG_DIR", folder, MAX_PATH) > 0)
      off.SavePng(std::wstring(folder) + (mode == theme::Dark ? L"\\themed_panel_dark.png" : L"\\themed_panel_light.png"));
  };
  auto shows = [&](int x, int y, const D2D1_COLOR_F& c) {
    const auto p = off.Pixel(x, y);
    // A channel matches when it is within 2 of the float scaled to 0..255 and rounded; for
    // example, 0.5 gives 128.
    auto close = [](int v, float f) { return std::abs(v - static_cast<int>(f * 255 + 0.5f)) <= 2; };
    // The read-back bytes are in blue, green, red order.
    return close(p[0], c.b) && close(p[1], c.g) && close(p[2], c.r);
  };
  // Returning to Light after Dark shows the same panel repaints with each current mode rather than
  // keeping the first colour it drew.
  for (theme::Mode mode : {theme::Light, theme::Dark, theme::Light}) {
    theme::SetMode(mode);
    paint(mode);
    EXPECT_TRUE(shows(20, 15, theme::kContentBg())) << "mode " << mode;
    EXPECT_TRUE(shows(5, 15, D2D1::ColorF(1, 0, 1, 1))) << "outside the panel, mode " << mode;
  }
}

}  // namespace
}  // namespace ui
