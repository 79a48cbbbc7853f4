// Tree building through the facade: documents become widget trees with the right classes,
// values, sizes and colours; the cascade; common and per-element attributes; bindings and the
// change callbacks by class; state colours; the container rules; unknown-attribute warnings; and
// Include and Repeater with their failures.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/toolkit/markup/markup_test_support.h"
#include "toolkit/markup/markup_builder.h"
#include "toolkit/markup/markup_parser.h"
#include "toolkit/render/theme.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/check_box.h"
#include "toolkit/widgets/combo_box.h"
#include "toolkit/widgets/flyout.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/label.h"
#include "toolkit/widgets/layouts.h"
#include "toolkit/widgets/menu_bar.h"
#include "toolkit/widgets/number_box.h"
#include "toolkit/widgets/progress_bar.h"
#include "toolkit/widgets/radio_button.h"
#include "toolkit/widgets/scroll_view.h"
#include "toolkit/widgets/slider.h"
#include "toolkit/widgets/split_view.h"
#include "toolkit/widgets/tab_control.h"
#include "toolkit/widgets/text_input.h"
#include "toolkit/widgets/title_bar.h"
#include "toolkit/widgets/toggle.h"
#include "toolkit/window/context_menu.h"
#include "toolkit/window/image_view.h"
#include "toolkit/window/image_view_plus.h"

namespace ui {
namespace {

using markuptest::Doc;
using markuptest::Dump;
using markuptest::Shape;

// Compares all four channels exactly; the colours here come straight from parsed values or theme
// functions, with no arithmetic in between.
bool SameColor(const D2D1_COLOR_F& a, const D2D1_COLOR_F& b) {
  return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// The header attributes become the window hints, the style block's .key rule reaches the Label,
// and the element nesting becomes the child order shown by Shape.
TEST(MarkupBuild, ExampleDocumentBecomesItsTree) {
  UiMarkup m;
  ASSERT_TRUE(m.LoadStringW(
      "<ui version=\"1\" width=\"640\" height=\"480\" resizable=\"true\" title=\"@app.title\">\n"
      "  <style>\n    .key   { fontSize: 12; width: 80; }\n  </style>\n"
      "  <VBox id=\"main\" gap=\"4\" padding=\"8,4\">\n"
      "    <Label text=\"Hello\" class=\"key\"/>\n"
      "    <HBox><Button id=\"ok\" text=\"OK\" type=\"primary\"></Button><Spacer size=\"12\"/></HBox>\n"
      "    <Slider id=\"s\" min=\"10\" max=\"20\"/><ComboBox items=\"a, b ,c\" selected=\"1\"/>\n"
      "  </VBox>\n</ui>"))
      << m.Error();
  EXPECT_EQ(m.Error(), "");
  EXPECT_EQ(m.Hints().width, 640);
  // resizable="true" is stored as the integer 1.
  EXPECT_EQ(m.Hints().resizable, 1);
  EXPECT_EQ(m.Hints().title, "@app.title");
  EXPECT_EQ(Shape(m.Root().get()), "VBox(Label,HBox(Button,Spacer),Slider,ComboBox)");
  const std::string dump = Dump(m.Root().get());
  EXPECT_NE(dump.find("\"id\": \"main\""), std::string::npos) << dump;
  // A two-value padding "8,4" expands to four sides: 8, 4, 8, 4.
  EXPECT_NE(dump.find("\"padding\": [8.0, 4.0, 8.0, 4.0]"), std::string::npos) << dump;
  EXPECT_NE(dump.find("\"fixedW\": 80.0"), std::string::npos) << dump;
  // Items "a, b ,c" are trimmed, so selected="1" shows "b".
  EXPECT_NE(dump.find("\"selectedText\": \"b\""), std::string::npos) << dump;
  auto* label = dynamic_cast<LabelWidget*>(m.Root()->Children()[0].get());
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->fontSize, 12);
  EXPECT_EQ(label->Text(), L"Hello");
  // The slider has no value attribute and reads 10, its min.
  EXPECT_EQ(m.FindByIdAs<SliderWidget>("s")->Value(), 10);
  EXPECT_EQ(m.FindByIdAs<ButtonWidget>("ok")->Text(), L"OK");
  EXPECT_EQ(static_cast<VBoxWidget*>(m.Root().get())->gap, 4);
}

// Each case builds a lone Panel through Doc and checks one predicate. A failing case prints its
// attributes and the tree dump.
TEST(MarkupBuild, CommonAttributes) {
  struct Case {
    const char* attrs;
    bool (*check)(const Widget&);
  };
  // From the rows below: flex=2 turns expand on despite expand="false", and expand="yes" gives
  // flex 1. Where both spellings of an attribute appear, the camel-case value is the one that
  // holds. Unreadable numbers keep their defaults (rowspan 1, anchorBottom 0), and an unset anchor
  // stays -1.
  const Case cases[] = {
      {"width=\"50%\"", [](const Widget& w) { return w.percentWidth == 50 && w.width == 0; }},
      {"width=\"12px\" height=\"25%\"", [](const Widget& w) { return w.width == 12 && w.percentHeight == 25; }},
      {"minWidth=\"3\" maxHeight=\"9\"", [](const Widget& w) { return w.minWidth == 3 && w.maxHeight == 9; }},
      {"flex=\"2\" expand=\"false\"", [](const Widget& w) { return w.expand && w.flex == 2; }},
      {"expand=\"yes\"", [](const Widget& w) { return w.expand && w.flex == 1; }},
      {"margin=\"1,2,3,4\" padding=\"5\"",
       [](const Widget& w) { return w.margin.left == 1 && w.margin.bottom == 4 && w.padding.top == 5; }},
      {"visible=\"true\" if=\"false\"", [](const Widget& w) { return w.visible; }},
      {"enabled=\"0\" focusable=\"true\" tabIndex=\"3\" tabStop=\"no\"",
       [](const Widget& w) { return !w.enabled && w.focusable && w.tabIndex == 3 && !w.tabStop; }},
      {"hit-transparent=\"true\" hitTransparent=\"false\"", [](const Widget& w) { return !w.hitTransparent; }},
      {"drag-window=\"false\" dragWindow=\"true\"", [](const Widget& w) { return w.dragWindow; }},
      {"colspan=\"2\" rowspan=\"x\"", [](const Widget& w) { return w.gridColumnSpan == 2 && w.gridRowSpan == 1; }},
      {"bgColor=\"1,0,0,0.5\"",
       [](const Widget& w) { return SameColor(w.bgColor, D2D1_COLOR_F{1, 0, 0, 0.5f}) && !w.bgColorProvider; }},
      {"bgColor=\"1,0\"", [](const Widget& w) { return w.bgColor.a == 0 && !w.bgColorProvider; }},
      {"tooltip=\"Hi\"", [](const Widget& w) { return w.tooltip == L"Hi" && w.tooltipKey.empty(); }},
      {"tooltip=\"@tip.key\"", [](const Widget& w) { return w.tooltip.empty() && w.tooltipKey == "tip.key"; }},
      {"position=\"absolute\" left=\"4\" bottom=\"x\"",
       [](const Widget& w) { return w.absolute && w.anchorLeft == 4 && w.anchorBottom == 0 && w.anchorTop == -1; }},
      {"position=\"fixed\"", [](const Widget& w) { return !w.absolute; }},
      {"transition=\"opacity 150ms ease-in, width 300, spin\"",
       [](const Widget& w) {
         // "spin" is not a known property and is dropped, leaving two entries. "ease-in" reads as
         // easing 4, width as property 3, and a bare 300 as 300 ms.
         return w.transitions.size() == 2 && w.transitions[0].easing == 4 && w.transitions[1].property == 3 &&
                w.transitions[1].durationMs == 300;
       }},
  };
  // A fresh UiMarkup for each case, so attributes from earlier rows cannot carry over.
  for (const Case& c : cases) {
    UiMarkup m;
    ASSERT_TRUE(m.LoadStringW(Doc(std::string("<Panel ") + c.attrs + "/>"))) << c.attrs;
    EXPECT_TRUE(c.check(*m.Root())) << c.attrs << "\n" << Dump(m.Root().get());
  }
}

// A "theme." colour on bgColor sets both a live provider and a copy taken at build time. The
// dark-mode checks show which of the two follows the theme.
TEST(MarkupBuild, ThemeColoursAreLiveOrCopiedAsEachAttributeSays) {
  // The theme mode is global, so the test fixes Light first and restores it at the end for the
  // tests that follow.
  theme::SetMode(theme::Light);
  UiMarkup m;
  ASSERT_TRUE(m.LoadStringW(Doc("<VBox><Button id=\"b\" bgColor=\"theme.accent\" textColor=\"0,0,1\"/>"
                                "<Label id=\"l\" textColor=\"theme.contentText\"/></VBox>")));
  auto* button = m.FindByIdAs<ButtonWidget>("b");
  const D2D1_COLOR_F lightAccent = theme::kAccent();
  ASSERT_TRUE(button->bgColorProvider);
  EXPECT_TRUE(button->hasCustomBgColor);
  EXPECT_TRUE(SameColor(button->customBgColor, lightAccent));
  EXPECT_TRUE(button->hasTextColor);
  theme::SetMode(theme::Dark);
  EXPECT_TRUE(SameColor(button->bgColorProvider(), theme::kAccent()));  // live
  EXPECT_TRUE(SameColor(button->customBgColor, lightAccent));           // copied once
  auto* label = m.FindByIdAs<LabelWidget>("l");
  ASSERT_TRUE(label->textColorFn);
  EXPECT_TRUE(SameColor(label->textColorFn(), theme::kContentText()));
  theme::SetMode(theme::Light);
}

// One tree carries each element's own attributes, checked against the widget fields they set.
TEST(MarkupBuild, ElementAttributes) {
  UiMarkup m;
  ASSERT_TRUE(m.LoadStringW(Doc(
      "<VBox>"
      "<Grid id=\"g\" cols=\"3\" gap=\"5\" colGap=\"7\"/>"
      "<Stack id=\"st\" active=\"1\"><Panel/><Panel/></Stack>"
      "<HBox id=\"h\" gap=\"2\" align=\"center\" justify=\"space-between\"/>"
      "<VBox id=\"v\" align=\"middle\" justify=\"spaceAround\"/>"
      "<Label id=\"l\" fontSize=\"18\" bold=\"true\" textAlign=\"trailing\" wrap=\"true\" maxLines=\"2\"/>"
      "<CheckBox id=\"c\" checked=\"true\"/><Toggle id=\"t\" on=\"1\"/>"
      "<ComboBox id=\"cb\" items=\"a,b\" selected=\"5\"/>"
      "<RadioButton id=\"r\" selected=\"yes\"/>"
      "<TextInput id=\"ti\" text=\"abc\" maxLength=\"8\" readOnly=\"true\"/>"
      "<ProgressBar id=\"p\" indeterminate=\"true\"/>"
      "<IconButton id=\"ib\" iconPadding=\"3\"/>"
      "<ImageView id=\"iv\" zoomMax=\"8\" checkerboard=\"false\"/>"
      "<ImageViewPlus id=\"ivp\" rotation=\"450.7\" zoomMin=\"0.5\"/>"
      "<TitleBar id=\"tb\" showMin=\"false\" showMax=\"false\"/>"
      "</VBox>")))
      << m.Error();
  auto* grid = m.FindByIdAs<GridWidget>("g");
  EXPECT_EQ(grid->columns, 3);
  // gap sets both gaps, and colGap then overrides only the column gap: 5 rows, 7 columns.
  EXPECT_EQ(grid->rowGap, 5);
  EXPECT_EQ(grid->columnGap, 7);
  EXPECT_EQ(m.FindByIdAs<StackWidget>("st")->ActiveIndex(), 1);
  auto* h = m.FindByIdAs<HBoxWidget>("h");
  EXPECT_EQ(h->gap, 2);
  EXPECT_EQ(h->crossAlign, kCrossCenter);
  EXPECT_EQ(h->justify, kJustifySpaceBetween);
  EXPECT_EQ(m.FindByIdAs<VBoxWidget>("v")->crossAlign, kCrossStretch);
  EXPECT_EQ(m.FindByIdAs<VBoxWidget>("v")->justify, kJustifySpaceAround);
  auto* l = m.FindByIdAs<LabelWidget>("l");
  EXPECT_EQ(l->fontSize, 18);
  EXPECT_TRUE(l->bold);
  // textAlign="trailing" is stored as align 1.
  EXPECT_EQ(l->align, 1);
  EXPECT_TRUE(l->wrap);
  EXPECT_EQ(l->maxLines, 2);
  EXPECT_TRUE(m.FindByIdAs<CheckBoxWidget>("c")->Checked());
  EXPECT_TRUE(m.FindByIdAs<ToggleWidget>("t")->On());
  // selected="5" is out of range for two items, and the index stays 0.
  EXPECT_EQ(m.FindByIdAs<ComboBoxWidget>("cb")->SelectedIndex(), 0);
  EXPECT_TRUE(m.FindByIdAs<RadioButtonWidget>("r")->Selected());
  auto* ti = m.FindByIdAs<TextInputWidget>("ti");
  EXPECT_EQ(ti->Text(), L"abc");
  EXPECT_EQ(ti->maxLength, 8);
  EXPECT_TRUE(ti->readOnly);
  EXPECT_TRUE(m.FindByIdAs<ProgressBarWidget>("p")->IsIndeterminate());
  EXPECT_EQ(m.FindByIdAs<IconButtonWidget>("ib")->iconPadding, 3);
  auto* iv = m.FindByIdAs<ImageViewWidget>("iv");
  // zoomMin is not given in the markup and stays 0.01.
  EXPECT_FLOAT_EQ(iv->zoomMin, 0.01f);
  EXPECT_FLOAT_EQ(iv->zoomMax, 8);
  EXPECT_FALSE(iv->checkerboard);
  // rotation="450.7" reads back as 90: one full turn is removed and the fraction is gone.
  EXPECT_EQ(m.FindByIdAs<ImageViewPlusWidget>("ivp")->Rotation(), 90);
  auto* tb = m.FindByIdAs<TitleBarWidget>("tb");
  EXPECT_FALSE(tb->MinBtn() && tb->MinBtn()->visible);
  EXPECT_TRUE(tb->CloseBtn() && tb->CloseBtn()->visible);
}

// Braced values bind to names. Until the first Set a widget shows the literal text, and each Set
// updates every widget bound to that name.
TEST(MarkupBuild, BoundAttributesFollowTheirValuesAndHoldTheirWidgetsWeakly) {
  UiMarkup m;
  ASSERT_TRUE(m.LoadStringW(Doc(
      "<VBox><Label id=\"a\" text=\"{name}\"/><Label id=\"b\" text=\"{name}\"/>"
      "<Panel id=\"p\" if=\"{show}\" visible=\"false\"/><Slider id=\"s\" value=\"{v}\"/>"
      "<ProgressBar id=\"pb\" value=\"{v}\"/><CheckBox id=\"c\" checked=\"{on}\"/><Toggle id=\"t\" on=\"{on}\"/>"
      "<TextInput id=\"ti\" text=\"{name}\"/></VBox>")));
  EXPECT_EQ(m.FindByIdAs<LabelWidget>("a")->Text(), L"{name}");
  // visible="false" applies at build, even though "if" is bound.
  EXPECT_FALSE(m.FindById("p")->visible);
  m.SetText("name", L"Ann");
  EXPECT_EQ(m.FindByIdAs<LabelWidget>("a")->Text(), L"Ann");
  EXPECT_EQ(m.FindByIdAs<LabelWidget>("b")->Text(), L"Ann");
  EXPECT_EQ(m.FindByIdAs<TextInputWidget>("ti")->Text(), L"Ann");
  m.SetBool("show", true);
  EXPECT_TRUE(m.FindById("p")->visible);
  m.SetFloat("show", 0);  // a number does not reach visibility
  EXPECT_TRUE(m.FindById("p")->visible);
  // SetInt reaches both the slider and the progress bar, since both take numbers.
  m.SetInt("v", 40);
  EXPECT_EQ(m.FindByIdAs<SliderWidget>("s")->Value(), 40);
  EXPECT_EQ(m.FindByIdAs<ProgressBarWidget>("pb")->Value(), 40);
  m.SetBool("on", true);
  EXPECT_TRUE(m.FindByIdAs<CheckBoxWidget>("c")->Checked());
  EXPECT_TRUE(m.FindByIdAs<ToggleWidget>("t")->On());
  // A name that nothing is bound to is a no-op.
  m.SetText("unbound", L"x");

  // The program takes a bound label out of the tree and lets it go: its listener is left alone.
  Widget* b = m.FindById("b");
  // The weak_ptr shows that once the tree lets go of "b" nothing else keeps it alive, including
  // its listener. The next SetText must skip it and still update "a".
  std::weak_ptr<Widget> weak = b->shared_from_this();
  m.Root()->RemoveChild(b);
  EXPECT_TRUE(weak.expired());
  m.SetText("name", L"Bob");
  EXPECT_EQ(m.FindByIdAs<LabelWidget>("a")->Text(), L"Bob");
}

// One name carries a bool, a float, an int and a text handler. Each widget class wires the kind
// that matches its change event, and RadioButton wires none.
TEST(MarkupBuild, ChangeCallbacksFollowTheWidgetClass) {
  UiMarkup m;
  std::vector<std::string> seen;
  m.SetHandler("changed", [&](bool v) { seen.push_back(v ? "bool:1" : "bool:0"); });
  m.SetHandler("changed", [&](float v) { seen.push_back("float:" + std::to_string(int(v))); });
  m.SetHandler("changed", [&](int v) { seen.push_back("int:" + std::to_string(v)); });
  m.SetHandler("changed", [&](const std::wstring& v) { seen.push_back("text:" + markuptest::Narrow(v)); });
  ASSERT_TRUE(m.LoadStringW(Doc(
      "<VBox><CheckBox id=\"c\" onChanged=\"changed\"/><Toggle id=\"t\" onChanged=\"changed\"/>"
      "<Slider id=\"s\" onChanged=\"changed\"/><NumberBox id=\"n\" onChanged=\"changed\"/>"
      "<ComboBox id=\"cb\" items=\"a,b\" onChanged=\"changed\"/><TextInput id=\"ti\" onChanged=\"changed\"/>"
      "<RadioButton id=\"r\" onChanged=\"changed\"/><Label id=\"l\" onTextChanged=\"changed\"/></VBox>")));
  // Mapping seen in the expectation: CheckBox and Toggle send bool through onToggle, Slider and
  // NumberBox send float through onValue, ComboBox sends its index, and TextInput and a Label's
  // onTextChanged send text.
  m.FindById("c")->onToggle(true);
  m.FindById("t")->onToggle(false);
  m.FindById("s")->onValue(7);
  m.FindById("n")->onValue(8);
  m.FindByIdAs<ComboBoxWidget>("cb")->onSelectionChanged(1);
  m.FindById("ti")->onText(L"hi");
  EXPECT_FALSE(m.FindById("r")->onToggle);
  EXPECT_FALSE(m.FindById("r")->onClick);
  ASSERT_TRUE(m.FindById("l")->onText);
  m.FindById("l")->onText(L"lbl");
  EXPECT_EQ(seen, (std::vector<std::string>{"bool:1", "bool:0", "float:7", "float:8", "int:1", "text:hi", "text:lbl"}));
}

// "early" exists at build and is copied into the button. "late" does not, so its button looks it
// up on each click. Reload rebuilds the tree, which copies the newer "early2".
TEST(MarkupBuild, ClickHandlersCopiedAtBuildOrLookedUpLate) {
  UiMarkup m;
  std::string log;
  m.SetHandler("early", [&] { log += "early1 "; });
  ASSERT_TRUE(m.LoadStringW(Doc("<VBox><Button id=\"e\" onClick=\"early\"/><Button id=\"l\" onClick=\"late\"/></VBox>")));
  // Calling it is safe and does nothing, because the late lookup finds no handler.
  m.FindById("l")->onClick();  // nothing registered yet
  m.SetHandler("late", [&] { log += "late "; });
  m.SetHandler("early", [&] { log += "early2 "; });
  m.FindById("e")->onClick();
  m.FindById("l")->onClick();
  EXPECT_EQ(log, "early1 late ");
  ASSERT_TRUE(m.Reload());
  m.FindById("e")->onClick();
  EXPECT_EQ(log, "early1 late early2 ");
}

// Selectors with :hover, :pressed or :disabled fill stateColors with colour functions rather than
// setting attributes.
TEST(MarkupBuild, StateColoursFromStateRules) {
  theme::SetMode(theme::Light);
  UiMarkup m;
  ASSERT_TRUE(m.LoadStringW(Doc("<VBox><Panel id=\"a\" class=\"card\"/><Panel id=\"b\" class=\"card big\"/>"
                                "<HBox id=\"h\"/><Button id=\"x\"/></VBox>",
                                ".card:hover { bgColor: theme.btnHover; width: 40; } "
                                "VBox, HBox:hover { bgColor: 1,0,0; } "
                                "#x:pressed { bgColor: 0,1,0; } #x:disabled { bgColor: 0,0,1; } "
                                "Button:disabled { bgColor: none; }")));
  Widget* a = m.FindById("a");
  ASSERT_TRUE(a->stateColors.hover);
  EXPECT_TRUE(SameColor(a->stateColors.hover(), theme::kBtnHover()));
  EXPECT_EQ(a->width, 0);  // a state rule gives no attributes
  // Per the expectations, the Panel with classes "card big" and the HBox in "VBox, HBox:hover" get
  // no hover colour.
  EXPECT_FALSE(m.FindById("b")->stateColors.hover);
  EXPECT_FALSE(m.FindById("h")->stateColors.hover);
  Widget* x = m.FindById("x");
  ASSERT_TRUE(x->stateColors.pressed);
  EXPECT_TRUE(SameColor(x->stateColors.pressed(), D2D1_COLOR_F{0, 1, 0, 1}));
  EXPECT_FALSE(x->stateColors.disabled);  // the later rule's unreadable colour clears it
}

// Containers take their children in their own way. ScrollView and Flyout keep the first child.
// TabControl builds one page per non-empty Tab, and SplitView takes pane and content. TitleBar
// lists its children as custom widgets, and MenuBar turns Menu into context menus.
TEST(MarkupBuild, ContainerRules) {
  UiMarkup m;
  ASSERT_TRUE(m.LoadStringW(Doc(
      "<VBox>"
      "<ScrollView id=\"sv\"><Label id=\"first\"/><Label id=\"second\"/></ScrollView>"
      "<TabControl id=\"tc\"><Tab title=\"One\"><Label/><Label/></Tab><Tab title=\"Empty\"/>"
      "<Tab title=\"Two\"><Button/></Tab><Label id=\"plain\"/></TabControl>"
      "<TitleBar id=\"tb\" title=\"T\"><Button id=\"custom\"/></TitleBar>"
      "<Flyout id=\"f\"><Label id=\"fc\"/><Label id=\"never\"/></Flyout>"
      "<SplitView id=\"sp\"><Label id=\"pane\"/><Label id=\"content\"/><Label id=\"third\"/></SplitView>"
      "<MenuBar id=\"mb\"><Menu text=\"File\"><MenuItem id=\"7\" text=\"Open\" shortcut=\"Ctrl+O\"/><Separator/>"
      "<MenuItem id=\"x\" text=\"Quit\"/><Label/></Menu><Label/></MenuBar>"
      "</VBox>")))
      << m.Error();
  EXPECT_EQ(m.FindByIdAs<ScrollViewWidget>("sv")->content.get(), m.FindById("first"));
  // The second ScrollView child is never built, so FindById cannot reach it.
  EXPECT_EQ(m.FindById("second"), nullptr);
  auto* tabs = m.FindByIdAs<TabControlWidget>("tc");
  // The empty "Empty" tab is dropped, so two pages remain. A Tab with several children gets them
  // wrapped in a VBox, while a single child is used as it is.
  ASSERT_EQ(tabs->tabs.size(), 2u);
  EXPECT_EQ(tabs->tabs[0].title, L"One");
  EXPECT_EQ(Shape(tabs->tabs[0].content.get()), "VBox(Label,Label)");
  EXPECT_EQ(Shape(tabs->tabs[1].content.get()), "Button");
  EXPECT_NE(m.FindById("plain"), nullptr);
  auto* tb = m.FindByIdAs<TitleBarWidget>("tb");
  ASSERT_EQ(tb->customWidgets.size(), 1u);
  EXPECT_EQ(tb->customWidgets[0].get(), m.FindById("custom"));
  EXPECT_EQ(m.FindByIdAs<FlyoutWidget>("f")->content.get(), m.FindById("fc"));
  EXPECT_EQ(m.FindById("never"), nullptr);
  auto* sp = m.FindByIdAs<SplitViewWidget>("sp");
  EXPECT_EQ(sp->pane.get(), m.FindById("pane"));
  EXPECT_EQ(sp->content.get(), m.FindById("content"));
  EXPECT_EQ(m.FindById("third"), nullptr);
  auto* mb = m.FindByIdAs<MenuBarWidget>("mb");
  ASSERT_EQ(mb->menus.size(), 1u);
  EXPECT_EQ(mb->menus[0].title, L"File");
  const ContextMenu& menu = *mb->menus[0].menu;
  // Open, Separator and Quit make three items. The Label inside Menu is not counted.
  ASSERT_EQ(menu.ItemCount(), 3);
  EXPECT_EQ(menu.FindIndexById(7), 0);
  EXPECT_EQ(menu.FindIndexById(0), 2);  // a MenuItem id that is no number is 0
  EXPECT_TRUE(mb->Children().empty());
}

// "@" values record a language key instead of text. A style rule can set a text key, and "title"
// records a key only on a TitleBar.
TEST(MarkupBuild, LanguageKeysAreRecorded) {
  UiMarkup m;
  ASSERT_TRUE(m.LoadStringW(Doc("<VBox><Label id=\"l\" class=\"k\"/><TitleBar id=\"t\" title=\"@win\"/>"
                                "<Panel id=\"p\" title=\"@not.a.titlebar\"/></VBox>",
                                ".k { text: @from.rule; }")));
  EXPECT_EQ(m.FindById("l")->textKey, "from.rule");
  EXPECT_EQ(m.FindById("t")->titleKey, "win");
  EXPECT_EQ(m.FindById("p")->titleKey, "");
}

// Warnings come sorted by line. A rule's unknown names are reported on the line where the element
// using the class starts, sorted by name. The Repeater's and Tab's own unknown attributes produce
// no warning.
TEST(MarkupBuild, UnknownAttributesWarnOnTheirLines) {
  UiMarkup m;
  ASSERT_TRUE(m.LoadStringW("<ui>\n<style>\n.c { widht: 3; colour: 1; }\n</style>\n<VBox bg=\"1\">\n"
                            "  <Label class=\"c\"\n text=\"x\"/>\n"
                            "  <Repeater model=\"r\" bogus=\"1\"><Label/></Repeater>\n"
                            "  <TabControl><Tab zzz=\"1\"><Label qqqqqq=\"2\"/></Tab></TabControl>\n"
                            "</VBox></ui>"));
  EXPECT_EQ(m.Error(),
            "line 5: warning: unknown attribute 'bg', did you mean 'id'?\n"
            "line 6: warning: unknown attribute 'colour'\n"
            "line 6: warning: unknown attribute 'widht', did you mean 'width'?\n"
            "line 9: warning: unknown attribute 'qqqqqq'");
}

// A Repeater becomes a gap-0 VBox that repeats its children once per list row, with {item.key}
// filled from the row. The model may be written with or without braces, a missing list gives an
// empty box, and a Repeater with no model or no children adds nothing.
TEST(MarkupBuild, RepeaterRepeatsItsChildrenPerItem) {
  UiMarkup m;
  m.SetList("rows", {{{"name", "a"}, {"id", "r1"}}, {{"name", "b"}, {"id", "r2"}}, {{"name", "c"}, {"id", "r3"}}});
  ASSERT_TRUE(m.LoadStringW(Doc("<VBox fontSize=\"15\">"
                                "<Repeater model=\"{rows}\"><Label id=\"{item.id}\" text=\"{item.name}\"/>"
                                "<Button text=\"{item.missing}\"/></Repeater>"
                                "<Repeater model=\"rows\"><Label/></Repeater>"
                                "<Repeater model=\"{never}\"><Label/></Repeater>"
                                "<Repeater><Label/></Repeater><Repeater model=\"rows\"/></VBox>")));
  EXPECT_EQ(Shape(m.Root().get()),
            "VBox(VBox(Label,Button,Label,Button,Label,Button),VBox(Label,Label,Label),VBox)");
  auto* box = static_cast<VBoxWidget*>(m.Root()->Children()[0].get());
  EXPECT_EQ(box->gap, 0);
  EXPECT_EQ(m.FindByIdAs<LabelWidget>("r2")->Text(), L"b");
  // The items see the element around the Repeater as their parent.
  EXPECT_EQ(m.FindByIdAs<LabelWidget>("r3")->fontSize, 15);
  // A key missing from the row leaves the literal "{item.missing}".
  EXPECT_EQ(static_cast<ButtonWidget*>(box->Children()[1].get())->Text(), L"{item.missing}");
  m.SetList("rows", {{{"name", "z"}}});
  // SetList does not rebuild the tree: three rows times two children stay until Reload builds one
  // row.
  EXPECT_EQ(m.Root()->Children()[0]->Children().size(), 6u);  // until the next build
  ASSERT_TRUE(m.Reload());
  EXPECT_EQ(m.Root()->Children()[0]->Children().size(), 2u);
}

// Writes the test files into a temporary directory that belongs to the fixture, so relative
// Include paths resolve against it.
class MarkupInclude : public ::testing::Test {
 protected:
  std::wstring Write(const std::wstring& name, const std::string& text) {
    return markuptest::WriteText(dir, name, text);
  }
  // The main document written beside its includes and loaded from there.
  bool Load(UiMarkup& m, const std::string& text) { return m.LoadFile(Write(L"main.ui", text)); }
  testsupport::TempDir dir;
};

// part.ui begins with a UTF-8 byte order mark, which must not stop it from parsing. Attributes on
// the Include become {props.*} values, and a prop that is not given stays literal.
TEST_F(MarkupInclude, BareElementsPropsAndFolders) {
  Write(L"part.ui", "\xEF\xBB\xBF<VBox id=\"part\"><Label id=\"t\" text=\"{props.title}\"/>"
                    "<Label id=\"u\" text=\"{props.subtitle}\"/></VBox>");
  ASSERT_TRUE(CreateDirectoryW((dir.Path() + L"\\sub").c_str(), nullptr));
  Write(L"sub\\outer.ui", "<ui><style>Label { fontSize: 30; }</style><HBox><Include src=\"inner.ui\"/></HBox></ui>");
  Write(L"sub\\inner.ui", "<Label id=\"inner\"/>");
  UiMarkup m;
  ASSERT_TRUE(Load(m, Doc("<VBox fontSize=\"11\"><Include src=\"part.ui\" title=\"Hello\"/>"
                          "<Include src=\"sub/outer.ui\"/></VBox>")))
      << m.Error();
  EXPECT_EQ(m.Error(), "");
  EXPECT_EQ(Shape(m.Root().get()), "VBox(VBox(Label,Label),HBox(Label))");
  EXPECT_EQ(m.FindByIdAs<LabelWidget>("t")->Text(), L"Hello");
  EXPECT_EQ(m.FindByIdAs<LabelWidget>("u")->Text(), L"{props.subtitle}");
  EXPECT_NE(m.FindById("inner"), nullptr);                       // found beside the file that includes it
  EXPECT_EQ(m.FindByIdAs<LabelWidget>("inner")->fontSize, 14);  // the included file's styles are not used
}

// l1 through l10 each include the next. Building stops at the tenth level, and the elements after
// the Include are still built.
TEST_F(MarkupInclude, NineLevelsBuildAndTheTenthFails) {
  for (int i = 1; i <= 10; ++i) {
    const std::string next = "<Include src=\"l" + std::to_string(i + 1) + ".ui\"/>";
    Write(L"l" + std::to_wstring(i) + L".ui",
          "<VBox id=\"l" + std::to_string(i) + "\">" + (i < 10 ? next : "") + "</VBox>");
  }
  UiMarkup m;
  ASSERT_TRUE(Load(m, Doc("<VBox><Include src=\"l1.ui\"/><Label id=\"after\"/></VBox>")));
  EXPECT_EQ(m.Error(), "Include depth limit exceeded");
  EXPECT_NE(m.FindById("l9"), nullptr);
  EXPECT_EQ(m.FindById("l10"), nullptr);
  EXPECT_NE(m.FindById("after"), nullptr);
}

// Each failing Include replaces the error text, dropping the earlier 'bg' warning. Later warnings
// are appended after it, and only the Include element is left out.
TEST_F(MarkupInclude, FailuresReplaceTheErrorTextAndLeaveOnlyTheirElementOut) {
  Write(L"broken.ui", "<VBox>\n\n<Label>\n</VBox>");
  Write(L"commented.ui", "<!-- <ui> --><VBox/>");
  struct Case {
    std::string include;
    std::string error;
  };
  const std::string base = markuptest::Narrow(dir.Path());
  // A file path is joined to the main file's folder with '/'. A comment before the first element
  // leaves the root name empty.
  const Case cases[] = {
      {"<Include/>", "<Include> missing src attribute"},
      {"<Include src=\"missing.ui\"/>", "Include: cannot open " + base + "/missing.ui"},
      {"<Include src=\"broken.ui\"/>", "line 4: mismatched close tag: expected </Label>, got </VBox>"},
      {"<Include src=\"commented.ui\"/>", "line 1: root element must be <ui>, got <>"},
  };
  // Each case loads its own UiMarkup, so errors and trees do not carry over between cases.
  for (const Case& c : cases) {
    UiMarkup m;
    ASSERT_TRUE(Load(m, Doc("<VBox bg=\"1\"><Label/>" + c.include + "<Label wdth=\"1\"/></VBox>"))) << c.include;
    EXPECT_EQ(m.Error(), c.error + "\nline 1: warning: unknown attribute 'wdth', did you mean 'width'?") << c.include;
    EXPECT_EQ(Shape(m.Root().get()), "VBox(Label,Label)") << c.include;
  }
  // From a string the path is taken as written.
  UiMarkup m;
  ASSERT_TRUE(m.LoadStringW(Doc("<VBox><Include src=\"nowhere/x.ui\"/></VBox>")));
  EXPECT_EQ(m.Error(), "Include: cannot open nowhere/x.ui");
}

// Each document may nest 256 elements deep; included files must not stack beyond that together.
TEST_F(MarkupInclude, NestingAcrossIncludesIsBounded) {
  // Builds depth opening VBox tags, the inner text, then the same number of closing tags.
  auto nested = [](int depth, const std::string& inner) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += "<VBox>";
    text += inner;
    for (int i = 0; i < depth; ++i) text += "</VBox>";
    return text;
  };
  Write(L"deep2.ui", nested(200, "<Label id=\"bottom\"/>"));
  Write(L"deep1.ui", nested(200, "<Include src=\"deep2.ui\"/>"));
  UiMarkup m;
  // 1 + 200 + 200 levels across the two included files pass 256. The deepest part is dropped,
  // while the later sibling remains.
  ASSERT_TRUE(Load(m, Doc("<VBox><Include src=\"deep1.ui\"/><Label id=\"after\"/></VBox>")));
  EXPECT_EQ(m.Error(), "line 1: elements nest too deep, <VBox> left out");
  EXPECT_EQ(m.FindById("bottom"), nullptr);
  EXPECT_NE(m.FindById("after"), nullptr);
}

// BuildWidgetTree used directly takes its rules, bindings and handlers from the caller. Here the
// .row rule's gap 4 ends up in place of the element's gap="8".
TEST(MarkupBuild, ExportedBuilderTakesItsOwnRulesAndBindings) {
  UiDocument doc;
  std::string error;
  ASSERT_TRUE(ParseUiMarkup("<ui><HBox class=\"row\" gap=\"8\"><Label text=\"{t}\"/></HBox></ui>", doc, error));
  BindingContext bindings;
  HandlerMap handlers;
  const std::vector<StyleRule> rules = {{".row", {{"gap", "4"}}}};
  auto root = BuildWidgetTree(doc.root, rules, bindings, handlers, error, L"", 0);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(static_cast<HBoxWidget*>(root.get())->gap, 4);
  // The caller's BindingContext receives the tree's listeners, so setting "t" updates the label.
  bindings.SetText("t", L"set");
  EXPECT_EQ(static_cast<LabelWidget*>(root->Children()[0].get())->Text(), L"set");
  // An Include node with no src builds nothing: the call returns null and writes the error.
  EXPECT_EQ(BuildWidgetTree(UiNode{"Include", {}, {}, 1}, rules, bindings, handlers, error, L"", 0), nullptr);
  EXPECT_EQ(error, "<Include> missing src attribute");
}

}  // namespace
}  // namespace ui
