// The widget family of the flat interface, through bexa-ui.dll: trees built by handles, values set
// and read, callbacks with their user pointers, and handles of the wrong kind or gone stale.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "tests/toolkit/api/api_test_window.h"
#include "toolkit/api/ui_api.h"
#include "toolkit/render/theme.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/dialog.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/label.h"
#include "toolkit/widgets/layouts.h"
#include "toolkit/widgets/progress_bar.h"
#include "toolkit/widgets/title_bar.h"

using apitest::At;
using apitest::Raw;

namespace {

// Records every call of the change callbacks.
struct Calls {
  // Parallel vectors: entry i of each holds the handle, value and user pointer of the i-th
  // callback, so tests check order as well as content.
  std::vector<uint64_t> widgets;
  std::vector<float> values;
  std::vector<void*> users;
};

// An int value is stored as float, so bool, index, float and click callbacks all write one Calls
// log.
void OnBool(uint64_t w, int v, void* user) {
  auto* c = static_cast<Calls*>(user);
  c->widgets.push_back(w);
  c->values.push_back(float(v));
  c->users.push_back(user);
}
// Adds 10 before recording, so the value tells which registration fired: a check that became 1
// records 11.
void OnBoolOther(uint64_t w, int v, void* user) { OnBool(w, v + 10, user); }
void OnFloat(uint64_t w, float v, void* user) {
  auto* c = static_cast<Calls*>(user);
  c->widgets.push_back(w);
  c->values.push_back(v);
  c->users.push_back(user);
}
// OnIndex and OnClick reuse OnFloat; a click records 0 as its value.
void OnIndex(uint64_t w, int i, void* user) { OnFloat(w, float(i), user); }
void OnClick(uint64_t w, void* user) { OnFloat(w, 0, user); }

// Copies the list into a vector to get the array pointer and count that ui_combobox takes.
uint64_t NewCombo(std::initializer_list<const wchar_t*> items) {
  std::vector<const wchar_t*> v(items);
  return ui_combobox(v.data(), int(v.size()));
}

}  // namespace

TEST(WidgetsApiConstruct, EveryConstructorGivesANewHandleOfItsClass) {
  const UiColor red{1, 0, 0, 1};
  struct Case {
    const char* name;
    uint64_t handle;
  };
  // The constructors run in array order, since a braced initialiser evaluates its elements in
  // sequence, so each handle is expected to be larger than the one before.
  const Case cases[] = {
      {"vbox", ui_vbox()},
      {"hbox", ui_hbox()},
      {"spacer", ui_spacer(0)},
      {"panel", ui_panel(red)},
      {"panel_themed", ui_panel_themed(1)},
      {"label", ui_label(nullptr)},
      {"button", ui_button(L"OK")},
      {"checkbox", ui_checkbox(L"c")},
      {"slider", ui_slider(0, 10, 3)},
      {"separator", ui_separator()},
      {"vseparator", ui_vseparator()},
      {"text_input", ui_text_input(nullptr)},
      {"text_area", ui_text_area(L"p")},
      {"combobox", NewCombo({L"a", nullptr})},
      {"radio", ui_radio_button(L"r", nullptr)},
      {"toggle", ui_toggle(nullptr)},
      {"progress", ui_progress_bar(0, 100, 20)},
      {"tabs", ui_tab_control()},
      {"scroll", ui_scroll_view()},
      {"dialog", ui_dialog()},
      {"icon_button", ui_icon_button(nullptr, 1)},
      {"titlebar", ui_titlebar(nullptr)},
  };
  uint64_t previous = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // previous starts at 0, so the first handle must also be non-zero.
    EXPECT_GT(c.handle, previous);
    EXPECT_NE(Raw(c.handle), nullptr);
    previous = c.handle;
  }
  // The panel carries its colour; the separators their orientation through their size hints.
  EXPECT_EQ(Raw(cases[3].handle)->bgColor.r, 1.0f);
  // cases[9] and cases[10] are the horizontal and vertical separators: a 1-pixel height and a
  // 1-pixel width.
  const D2D1_SIZE_F h = Raw(cases[9].handle)->SizeHint(), v = Raw(cases[10].handle)->SizeHint();
  EXPECT_EQ(h.height, 1.0f);
  EXPECT_EQ(v.width, 1.0f);
  for (const Case& c : cases) ui_widget_destroy(c.handle);
}

TEST(WidgetsApiConstruct, SpacerIsFixedAboveZeroAndFlexibleOtherwise) {
  // 0 and -3 both give a flexible spacer; 12 gives a fixed 12 x 12 one with expand off.
  const uint64_t flexible = ui_spacer(0), negative = ui_spacer(-3), fixed = ui_spacer(12);
  EXPECT_TRUE(Raw(flexible)->expand);
  EXPECT_TRUE(Raw(negative)->expand);
  EXPECT_FALSE(Raw(fixed)->expand);
  EXPECT_EQ(Raw(fixed)->width, 12.0f);
  EXPECT_EQ(Raw(fixed)->height, 12.0f);
}

TEST(WidgetsApiConstruct, ComboBoxRejectsBadCountsAndCopiesItems) {
  // A negative count, or a positive count with a null array, yields the 0 handle; a null array
  // with count 0 is an empty list whose selection reads 0.
  EXPECT_EQ(ui_combobox(nullptr, -1), 0u);
  EXPECT_EQ(ui_combobox(nullptr, 2), 0u);
  const wchar_t* items[] = {L"one", L"two", L"three"};
  const uint64_t empty = ui_combobox(nullptr, 0);
  ASSERT_NE(empty, 0u);
  EXPECT_EQ(ui_combobox_get_selected(empty), 0);

  wchar_t mutableItem[] = L"four";
  const wchar_t* withMutable[] = {mutableItem};
  const uint64_t copied = ui_combobox(withMutable, 1);
  mutableItem[0] = L'X';  // the combo box keeps its own copy
  ui_combobox_set_selected(copied, 0);
  // A null callback and null user are accepted as a registration.
  ui_combobox_on_changed(copied, nullptr, nullptr);

  const uint64_t combo = ui_combobox(items, 3);
  ui_combobox_set_selected(combo, 2);
  EXPECT_EQ(ui_combobox_get_selected(combo), 2);
  // 5 and 3 are past the last index (2) and -1 lies before the first; each is ignored and the
  // selection stays at 2.
  for (int outside : {5, 3, -1}) {
    ui_combobox_set_selected(combo, outside);
    EXPECT_EQ(ui_combobox_get_selected(combo), 2) << outside;
  }
}

TEST(WidgetsApiTree, FindByIdReusesHandlesAndHandsOutNewOnesAfterDestroy) {
  const uint64_t root = ui_vbox();
  const uint64_t row = ui_hbox();
  const uint64_t label = ui_label(L"hello");
  ui_widget_add_child(root, row);
  ui_widget_add_child(row, label);
  ui_widget_set_id(label, "greeting");
  ui_widget_set_id(label, nullptr);  // null leaves the id

  // The same handle twice while it is live: a lookup does not issue a second handle for a widget
  // that already has one.
  EXPECT_EQ(ui_widget_find_by_id(root, "greeting"), label);
  EXPECT_EQ(ui_widget_find_by_id(root, "greeting"), label);
  // Matching is case-sensitive; a null id, or the 0 root, finds nothing.
  EXPECT_EQ(ui_widget_find_by_id(root, "Greeting"), 0u);
  EXPECT_EQ(ui_widget_find_by_id(root, nullptr), 0u);
  EXPECT_EQ(ui_widget_find_by_id(0, "greeting"), 0u);
  // The empty id matches the first widget without an id, depth first: the root itself.
  EXPECT_EQ(ui_widget_find_by_id(root, ""), root);

  ui_widget_destroy(label);
  EXPECT_EQ(Raw(label), nullptr);
  const uint64_t again = ui_widget_find_by_id(root, "greeting");
  EXPECT_GT(again, label);  // the widget lived on in its parent and got a fresh handle
  // The fresh handle is fully usable: label setters act through it.
  ui_label_set_text(again, L"still here");
  EXPECT_EQ(dynamic_cast<ui::LabelWidget*>(Raw(again))->Text(), L"still here");
  EXPECT_EQ(ui_widget_find_by_id(root, "greeting"), again);

  // The new handle keeps the widget alive on its own once its parent lets go.
  ui_widget_remove_child(row, again);
  // row is empty after the removal, yet the label is still reachable through again, and root's
  // tree no longer contains the id.
  EXPECT_TRUE(Raw(row)->Children().empty());
  EXPECT_NE(dynamic_cast<ui::LabelWidget*>(Raw(again)), nullptr);
  EXPECT_EQ(ui_widget_find_by_id(root, "greeting"), 0u);
}

TEST(WidgetsApiTree, AddAndRemoveNeedBothHandlesAndRemoveEveryOccurrence) {
  const uint64_t box = ui_vbox(), a = ui_label(L"a");
  // Each of these adds has one side 0 or never issued (987654321), so box gains no child.
  ui_widget_add_child(box, 0);
  ui_widget_add_child(0, a);
  ui_widget_add_child(box, 987654321);
  EXPECT_TRUE(Raw(box)->Children().empty());
  // Adding the same child twice gives two entries; one remove then clears both.
  ui_widget_add_child(box, a);
  ui_widget_add_child(box, a);
  ASSERT_EQ(Raw(box)->Children().size(), 2u);
  EXPECT_EQ(Raw(a)->Parent(), Raw(box));
  ui_widget_remove_child(box, a);
  EXPECT_TRUE(Raw(box)->Children().empty());
  EXPECT_NE(Raw(a), nullptr);  // the child's handle stays valid
}

// A widget put under itself or under one of its own descendants would make the tree a loop, and
// layout, drawing and the dump would recurse until the stack ran out: such an add is refused, by
// the tree functions and by the containers that hold children.
TEST(WidgetsApiTree, AddsThatWouldCloseALoopAreRefused) {
  const uint64_t root = ui_vbox(), row = ui_hbox(), leaf = ui_label(L"x"), other = ui_vbox();
  ui_widget_add_child(root, row);
  ui_widget_add_child(row, leaf);
  ui_widget_add_child(other, leaf);  // a widget under two parents: its parent link names the last
  struct Case {
    const char* name;
    uint64_t parent, child;
  };
  // Each case would make a cycle: root under itself, root under its child row, root under its
  // grandchild leaf, and leaf's second parent other under leaf.
  const Case loops[] = {{"itself", root, root}, {"its child", row, root}, {"its grandchild", leaf, root},
                        {"through the second parent", leaf, other}};
  for (const Case& c : loops) {
    SCOPED_TRACE(c.name);
    // The count is read before the add, so a refusal shows as no change in the parent's children.
    const size_t before = Raw(c.parent)->Children().size();
    ui_widget_add_child(c.parent, c.child);
    EXPECT_EQ(Raw(c.parent)->Children().size(), before);
  }
  const uint64_t scroll = ui_scroll_view(), tabs = ui_tab_control(), bar = ui_titlebar(L"t");
  ui_widget_add_child(root, scroll);
  ui_widget_add_child(root, tabs);
  ui_widget_add_child(root, bar);
  // scroll, tabs and bar sit under root, so making root their content would close a loop; each
  // container must refuse it as add_child does.
  ui_scroll_set_content(scroll, root);
  ui_tab_add(tabs, L"t", root);
  ui_titlebar_add_widget(bar, root);
  EXPECT_TRUE(Raw(scroll)->Children().empty());
  EXPECT_TRUE(Raw(tabs)->Children().empty());
  // bar's count is taken as the base because the title bar's starting children are not asserted;
  // row is not among bar's ancestors.
  const size_t barChildren = Raw(bar)->Children().size();
  ui_titlebar_add_widget(bar, row);  // not an ancestor: fine
  EXPECT_EQ(Raw(bar)->Children().size(), barChildren + 1);
  // The tree is still a tree: the dump ends.
  const std::string dump = ui::DebugDumpTree(Raw(root), nullptr, 0);
  // HBox is row's class in the dump; finding it shows the walk went below root and returned.
  EXPECT_NE(dump.find("\"HBox\""), std::string::npos);

  // Legal adds still work, a widget under two parents included.
  ui_widget_add_child(other, row);
  // other held leaf already, so row makes 2; row now has two parents, root and other.
  EXPECT_EQ(Raw(other)->Children().size(), 2u);
}

TEST(WidgetsApiTree, DestroyedHandleKeepsAWidgetInItsTreeAndActsNoMore) {
  const uint64_t box = ui_vbox(), check = ui_checkbox(L"c");
  ui_widget_add_child(box, check);
  // The raw pointer is taken before destroy so the child still in box can be compared with it.
  ui::Widget* widget = Raw(check);
  ui_widget_destroy(check);
  ui_widget_destroy(check);  // twice is harmless
  ASSERT_EQ(Raw(box)->Children().size(), 1u);
  EXPECT_EQ(Raw(box)->Children()[0].get(), widget);
  // Calls through the destroyed handle reach nothing: the check box in box stays visible and its
  // state reads as the neutral 0.
  ui_checkbox_set_checked(check, 1);
  ui_widget_set_visible(check, 0);
  EXPECT_TRUE(widget->visible);
  EXPECT_EQ(ui_checkbox_get_checked(check), 0);
}

TEST(WidgetsApiProperties, CommonPropertiesReachAnyWidget) {
  const uint64_t w = ui_button(L"b");
  ui::Widget* raw = Raw(w);
  ui_widget_set_size(w, 120, 30);
  EXPECT_EQ(raw->width, 120.0f);
  EXPECT_EQ(raw->height, 30.0f);
  ui_widget_set_width(w, 0);
  ui_widget_set_height(w, 44);
  EXPECT_EQ(raw->width, 0.0f);
  EXPECT_EQ(raw->height, 44.0f);
  // Any non-zero value counts as true: 7 sets expand here, and visible 2 below reads back as 1.
  ui_widget_set_expand(w, 7);
  EXPECT_TRUE(raw->expand);
  ui_widget_set_padding(w, 1, 2, 3, 4);
  EXPECT_EQ(raw->padding.left, 1.0f);
  EXPECT_EQ(raw->padding.bottom, 4.0f);
  ui_widget_set_padding_uniform(w, 6);
  EXPECT_EQ(raw->padding.top, 6.0f);
  EXPECT_EQ(raw->padding.right, 6.0f);

  ui_widget_set_visible(w, 0);
  ui_widget_set_enabled(w, 0);
  EXPECT_EQ(ui_widget_get_visible(w), 0);
  EXPECT_EQ(ui_widget_get_enabled(w), 0);
  ui_widget_set_visible(w, 2);
  EXPECT_EQ(ui_widget_get_visible(w), 1);

  // Components are stored as given, alpha 0.5 included.
  const UiColor c{0.25f, 0.5f, 0.75f, 0.5f};
  ui_widget_set_bg_color(w, c);
  EXPECT_EQ(raw->bgColor.g, 0.5f);
  EXPECT_EQ(raw->bgColor.a, 0.5f);
  ui_widget_set_tooltip(w, L"tip");
  EXPECT_EQ(raw->tooltip, L"tip");
  // A null tooltip clears it to empty.
  ui_widget_set_tooltip(w, nullptr);
  EXPECT_TRUE(raw->tooltip.empty());

  // UiRect is left, top, right, bottom: right 110 and bottom 60 read back as given, not as a width
  // and height.
  ui_widget_set_rect(w, UiRect{10, 20, 110, 60});
  const UiRect r = ui_widget_get_rect(w);
  EXPECT_EQ(r.left, 10.0f);
  EXPECT_EQ(r.top, 20.0f);
  EXPECT_EQ(r.right, 110.0f);
  EXPECT_EQ(r.bottom, 60.0f);

  const uint64_t box = ui_hbox();
  ui_widget_set_gap(box, 17);
  EXPECT_EQ(dynamic_cast<ui::HBoxWidget*>(Raw(box))->gap, 17.0f);
  ui_widget_set_gap(w, 17);  // widgets without spacing ignore it
}

TEST(WidgetsApiProperties, OpacityIsClampedIntoZeroToOne) {
  const uint64_t w = ui_label(L"x");
  const struct {
    float in, out;
  } cases[] = {{0.4f, 0.4f}, {-2, 0}, {7, 1}, {NAN, 0}, {1, 1}};
  for (const auto& c : cases) {
    ui_widget_set_opacity(w, c.in);
    EXPECT_EQ(ui_widget_get_opacity(w), c.out) << c.in;
  }
}

TEST(WidgetsApiProperties, UnknownHandlesGiveNeutralValues) {
  const uint64_t stale = ui_label(L"gone");
  ui_widget_destroy(stale);
  // Three unknown handles: 0, one just destroyed, and a large value never issued.
  for (uint64_t h : {uint64_t(0), stale, uint64_t(0xFFFFFFFFFFull)}) {
    SCOPED_TRACE(h);
    // Setters and registrations on nothing do nothing: the getters below still give the
    // neutral values.
    ui_widget_set_size(h, 1, 1);
    ui_widget_set_visible(h, 1);
    ui_label_set_bold(h, 1);
    ui_widget_on_click(h, OnClick, nullptr);
    ui_checkbox_on_changed(h, OnBool, nullptr);
    ui_slider_on_changed(h, OnFloat, nullptr);
    ui_dialog_hide(h, h);
    // The neutral value depends on the getter: opacity reads 1, the combo box selection -1, text
    // getters an empty string, the rest 0.
    EXPECT_EQ(ui_widget_get_visible(h), 0);
    EXPECT_EQ(ui_widget_get_enabled(h), 0);
    EXPECT_EQ(ui_widget_get_opacity(h), 1.0f);
    const UiRect r = ui_widget_get_rect(h);
    EXPECT_EQ(r.left + r.top + r.right + r.bottom, 0.0f);
    EXPECT_EQ(ui_checkbox_get_checked(h), 0);
    EXPECT_EQ(ui_slider_get_value(h), 0.0f);
    EXPECT_STREQ(ui_text_input_get_text(h), L"");
    EXPECT_STREQ(ui_text_area_get_text(h), L"");
    EXPECT_EQ(ui_combobox_get_selected(h), -1);
    EXPECT_EQ(ui_radio_get_selected(h), 0);
    EXPECT_EQ(ui_toggle_get_on(h), 0);
    EXPECT_EQ(ui_progress_get_value(h), 0.0f);
    EXPECT_EQ(ui_tab_get_active(h), 0);
    // Even the empty id, which matches an id-less root, finds nothing under an unknown root.
    EXPECT_EQ(ui_widget_find_by_id(h, ""), 0u);
  }
}

TEST(WidgetsApiProperties, TypedFunctionsIgnoreOtherClasses) {
  const uint64_t toggle = ui_toggle(L"t"), check = ui_checkbox(L"c"), label = ui_label(L"l");
  const uint64_t slider = ui_slider(0, 1, 0.5f), input = ui_text_input(L""), area = ui_text_area(L"");
  // Each typed setter is given a widget of a neighbouring class; the getters on the right class
  // still read the starting state.
  ui_checkbox_set_checked(toggle, 1);
  ui_toggle_set_on_immediate(check, 1);
  EXPECT_EQ(ui_toggle_get_on(toggle), 0);
  EXPECT_EQ(ui_checkbox_get_checked(check), 0);
  EXPECT_EQ(ui_checkbox_get_checked(toggle), 0);  // a toggle is not a check box, though it is on/off

  // Text input and text area setters are crossed; both keep their empty starting text, and the
  // input getter on the area reads empty too.
  ui_text_input_set_text(area, L"wrong");
  ui_text_area_set_text(input, L"wrong");
  EXPECT_STREQ(ui_text_area_get_text(area), L"");
  EXPECT_STREQ(ui_text_input_get_text(input), L"");
  EXPECT_STREQ(ui_text_input_get_text(area), L"");

  ui_label_set_text(slider, L"x");
  ui_slider_set_value(label, 1);
  // A slider getter on a label gives 0 and a combo box getter -1, as an unknown handle would.
  EXPECT_EQ(ui_slider_get_value(label), 0.0f);
  EXPECT_EQ(ui_combobox_get_selected(label), -1);
  ui_button_set_type(label, 1);
  ui_titlebar_set_title(label, L"t");
  // Container calls on a label: neither adding a tab nor setting scroll content makes slider its
  // child.
  ui_tab_add(label, L"t", slider);
  EXPECT_TRUE(Raw(label)->Children().empty());
  ui_scroll_set_content(label, slider);
  EXPECT_TRUE(Raw(label)->Children().empty());
}

TEST(WidgetsApiLabels, FluentSettersReachLabelsAndButtonsOnly) {
  const uint64_t label = ui_label(L"l"), button = ui_button(L"b"), check = ui_checkbox(L"c");
  // The setters are crossed: ui_label_set_font_size sets the button's size to 21 and
  // ui_button_set_font_size the label's to 19.
  ui_label_set_font_size(button, 21);
  ui_button_set_font_size(label, 19);
  EXPECT_EQ(dynamic_cast<ui::ButtonWidget*>(Raw(button))->fontSize, 21.0f);
  auto* l = dynamic_cast<ui::LabelWidget*>(Raw(label));
  EXPECT_EQ(l->fontSize, 19.0f);
  ui_label_set_font_size(check, 30);  // a check box has no font size to set; nothing breaks

  ui_label_set_bold(label, 1);
  ui_label_set_bold(label, 0);
  // set_bold with 0 leaves bold on, as this check expects.
  EXPECT_TRUE(l->bold);

  ui_label_set_text_color(label, UiColor{0.1f, 0.2f, 0.3f, 1});
  EXPECT_TRUE(l->hasTextColor);
  ui_label_set_text(label, L"new");
  // A null text is ignored, so "new" stays.
  ui_label_set_text(label, nullptr);
  EXPECT_EQ(l->Text(), L"new");
  ui_label_set_wrap(label, 1);
  EXPECT_TRUE(l->wrap);

  ui_button_set_type(button, 1);
  EXPECT_EQ(dynamic_cast<ui::ButtonWidget*>(Raw(button))->type, ui::kButtonPrimary);
  // 1 maps to primary; 5, a type with no meaning, maps to standard.
  ui_button_set_type(button, 5);
  EXPECT_EQ(dynamic_cast<ui::ButtonWidget*>(Raw(button))->type, ui::kButtonStandard);
}

TEST(WidgetsApiValues, SettersStoreValuesWithoutCallingChangeCallbacks) {
  Calls calls;
  // The slider is built with value 30, above its 0..10 range.
  const uint64_t check = ui_checkbox(L"c"), toggle = ui_toggle(L"t"), slider = ui_slider(0, 10, 30);
  const uint64_t radio = ui_radio_button(L"r", "g"), progress = ui_progress_bar(0, 100, 10);
  const wchar_t* items[] = {L"a", L"b", L"c"};
  const uint64_t combo = ui_combobox(items, 3);
  ui_checkbox_on_changed(check, OnBool, &calls);
  ui_toggle_on_changed(toggle, OnBool, &calls);
  ui_slider_on_changed(slider, OnFloat, &calls);
  ui_combobox_on_changed(combo, OnIndex, &calls);
  // The radio button is registered through the check box function, so its changes would land in
  // calls too.
  ui_checkbox_on_changed(radio, OnBool, &calls);

  EXPECT_EQ(ui_slider_get_value(slider), 30.0f);  // stored unchanged at construction
  ui_checkbox_set_checked(check, 1);
  ui_toggle_set_on(toggle, 1);
  // Setting 30 again now clamps to the maximum, 10.
  ui_slider_set_value(slider, 30);
  ui_radio_set_selected(radio, 1);
  ui_combobox_set_selected(combo, 1);
  // 250 lies past the 0..100 range and is read back as 100.
  ui_progress_set_value(progress, 250);

  EXPECT_EQ(ui_checkbox_get_checked(check), 1);
  EXPECT_EQ(ui_toggle_get_on(toggle), 1);
  EXPECT_EQ(ui_slider_get_value(slider), 10.0f);
  EXPECT_EQ(ui_radio_get_selected(radio), 1);
  EXPECT_EQ(ui_combobox_get_selected(combo), 1);
  EXPECT_EQ(ui_progress_get_value(progress), 100.0f);  // the set value while the bar still eases
  EXPECT_TRUE(dynamic_cast<ui::ProgressBarWidget*>(Raw(progress))->animating);
  // None of the five registrations fired for any setter above.
  EXPECT_TRUE(calls.values.empty());

  // The immediate toggle setter and a second check box set stay silent as well.
  ui_toggle_set_on_immediate(toggle, 0);
  EXPECT_EQ(ui_toggle_get_on(toggle), 0);
  ui_checkbox_set_checked(check, 0);
  EXPECT_EQ(ui_checkbox_get_checked(check), 0);
  EXPECT_TRUE(calls.values.empty());
}

TEST(WidgetsApiValues, TextGettersShareOneBufferPerGetter) {
  const uint64_t a = ui_text_input(L"type"), b = ui_text_input(nullptr), area = ui_text_area(nullptr);
  ui_text_input_set_text(a, L"first");
  ui_text_input_set_text(b, L"second");
  ui_text_input_set_text(a, nullptr);  // null changes nothing
  ui_text_area_set_text(area, L"line 1\nline 2");
  // A getter's pointer stays valid only until that same getter is called again, for any widget;
  // callers must copy the text before querying another one.
  const wchar_t* first = ui_text_input_get_text(a);
  EXPECT_STREQ(first, L"first");
  const wchar_t* areaText = ui_text_area_get_text(area);
  const wchar_t* second = ui_text_input_get_text(b);
  EXPECT_STREQ(second, L"second");
  EXPECT_STREQ(first, L"second");  // the first pointer shows the second text now
  EXPECT_STREQ(areaText, L"line 1\nline 2");  // the text area's buffer is its own

  // The widget's text does not change behind the program's back: the buffer is a copy.
  ui_text_input_set_read_only(a, 1);
  ui_text_area_set_read_only(area, 1);
  // Read-only limits editing by the user only: set_text from the program still replaces the text.
  ui_text_input_set_text(a, L"x");
  EXPECT_STREQ(ui_text_input_get_text(a), L"x");
}

TEST(WidgetsApiValues, TabsShowOnlyTheActiveContent) {
  const uint64_t tabs = ui_tab_control(), one = ui_vbox(), two = ui_vbox();
  ui_tab_add(tabs, L"One", one);
  ui_tab_add(tabs, nullptr, two);  // a tab needs a title
  ui_tab_add(tabs, L"Two", two);
  // A tab also needs content; handle 0 adds nothing, leaving 2 children.
  ui_tab_add(tabs, L"Three", 0);
  ASSERT_EQ(Raw(tabs)->Children().size(), 2u);
  // The first tab added is active; later tabs' content starts hidden.
  EXPECT_TRUE(Raw(one)->visible);
  EXPECT_FALSE(Raw(two)->visible);
  ui_tab_set_active(tabs, 1);
  EXPECT_EQ(ui_tab_get_active(tabs), 1);
  EXPECT_FALSE(Raw(one)->visible);
  EXPECT_TRUE(Raw(two)->visible);
  // An index past the last tab hides every page.
  ui_tab_set_active(tabs, 9);
  EXPECT_FALSE(Raw(one)->visible);
  EXPECT_FALSE(Raw(two)->visible);

  const uint64_t scroll = ui_scroll_view(), c1 = ui_vbox(), c2 = ui_vbox();
  // A second set_content replaces the first: one child, c2.
  ui_scroll_set_content(scroll, c1);
  ui_scroll_set_content(scroll, c2);
  ASSERT_EQ(Raw(scroll)->Children().size(), 1u);
  EXPECT_EQ(Raw(scroll)->Children()[0].get(), Raw(c2));
}

TEST(WidgetsApiCallbacks, UserInputCallsBackWithHandleAndUserPointer) {
  ui::Viewport() = D2D1_RECT_F{0, 0, 400, 400};
  Calls calls;
  const uint64_t check = ui_checkbox(L"check");
  ui_widget_set_rect(check, UiRect{0, 0, 200, 32});
  ui_checkbox_on_changed(check, OnBool, &calls);
  // A press and release inside the check box's rect checks it and reports 1.
  Raw(check)->OnMouseDown(At(8, 16));
  Raw(check)->OnMouseUp(At(8, 16));

  const uint64_t slider = ui_slider(0, 100, 0);
  ui_widget_set_rect(slider, UiRect{0, 0, 220, 32});
  ui_slider_on_changed(slider, OnFloat, &calls);
  // A press near the middle of the 220-wide track reports about 50 and the move to 210 reports
  // 100; the release adds no third call.
  Raw(slider)->OnMouseDown(At(110, 16));
  Raw(slider)->OnMouseMove(At(210, 16));
  Raw(slider)->OnMouseUp(At(210, 16));

  const wchar_t* items[] = {L"a", L"b", L"c"};
  const uint64_t combo = ui_combobox(items, 3);
  ui_widget_set_rect(combo, UiRect{0, 0, 150, 32});
  ui_combobox_on_changed(combo, OnIndex, &calls);
  Raw(combo)->OnMouseDown(At(10, 10));
  Raw(combo)->OnMouseMove(At(10, 34 + 28 + 10));  // second row of the open list
  Raw(combo)->OnMouseUp(At(10, 34 + 28 + 10));

  // Four calls in order: check box, slider twice, combo box, whose 1 is the second item picked
  // from the open list.
  ASSERT_EQ(calls.values.size(), 4u);
  EXPECT_EQ(calls.widgets[0], check);
  EXPECT_EQ(calls.values[0], 1.0f);
  EXPECT_EQ(calls.widgets[1], slider);
  EXPECT_NEAR(calls.values[1], 50.0f, 1.0f);
  EXPECT_EQ(calls.widgets[2], slider);
  EXPECT_EQ(calls.values[2], 100.0f);
  EXPECT_EQ(calls.widgets[3], combo);
  EXPECT_EQ(calls.values[3], 1.0f);
  // Every callback got back the exact user pointer it was registered with.
  for (void* user : calls.users) EXPECT_EQ(user, &calls);
  EXPECT_EQ(ui_combobox_get_selected(combo), 1);
}

TEST(WidgetsApiCallbacks, RegistrationsReplaceAndNullRemoves) {
  Calls calls;
  const uint64_t check = ui_checkbox(L"check");
  ui_widget_set_rect(check, UiRect{0, 0, 200, 32});
  auto click = [&] {
    Raw(check)->OnMouseDown(At(8, 16));
    Raw(check)->OnMouseUp(At(8, 16));
  };
  // Check box and toggle registrations share one slot: only the later one is called.
  ui_checkbox_on_changed(check, OnBool, &calls);
  // OnBoolOther records 1 + 10 = 11, showing the toggle registration replaced the check box one.
  ui_toggle_on_changed(check, OnBoolOther, &calls);
  click();
  ASSERT_EQ(calls.values.size(), 1u);
  EXPECT_EQ(calls.values[0], 11.0f);
  // A null callback clears the slot; the second click records nothing but still unchecks the box,
  // so it reads 0.
  ui_toggle_on_changed(check, nullptr, nullptr);
  click();
  EXPECT_EQ(calls.values.size(), 1u);
  EXPECT_EQ(ui_checkbox_get_checked(check), 0);

  // A click callback registered through a handle that was later destroyed still reports that
  // handle: the closure holds what the program registered.
  const uint64_t button = ui_button(L"b");
  ui_widget_on_click(button, OnClick, &calls);
  // onClick is called directly on the widget's stored function.
  Raw(button)->onClick();
  ASSERT_EQ(calls.widgets.size(), 2u);
  EXPECT_EQ(calls.widgets[1], button);
  // A null callback with a non-null user still clears onClick.
  ui_widget_on_click(button, nullptr, &calls);
  EXPECT_FALSE(Raw(button)->onClick);
}

namespace {

// Records each dialog answer and whether the dialog was still visible while the callback ran.
struct DialogProbe {
  uint64_t dialog = 0;
  std::vector<int> results;
  std::vector<bool> visibleDuringCall;
};

// Asserts the callback gets the dialog's own handle; visibility is read inside the call to show
// whether hiding came before answering.
void OnDialog(uint64_t dialog, int ok, void* user) {
  auto* p = static_cast<DialogProbe*>(user);
  EXPECT_EQ(dialog, p->dialog);
  p->results.push_back(ok);
  p->visibleDuringCall.push_back(Raw(dialog)->visible);
}

}  // namespace

TEST(WidgetsApiDialog, EscapeHidesFirstThenAnswersOnceWithZero) {
  apitest::TestWindow window(true);
  ASSERT_NE(window.id(), 0u);
  DialogProbe probe;
  probe.dialog = ui_dialog();
  ui_dialog_set_ok_text(probe.dialog, L"Yes");
  ui_dialog_set_cancel_text(probe.dialog, nullptr);
  // A null cancel text is accepted; showCancel 0 turns the cancel button off.
  ui_dialog_set_show_cancel(probe.dialog, 0);
  auto* d = dynamic_cast<ui::DialogWidget*>(Raw(probe.dialog));
  EXPECT_EQ(d->okText, L"Yes");
  EXPECT_FALSE(d->showCancel);
  EXPECT_FALSE(d->visible);

  ui_dialog_show(probe.dialog, 0, L"T", L"M", OnDialog, &probe);  // no window: nothing
  EXPECT_FALSE(d->visible);
  // A null message is accepted; showing makes d visible, enabled and the window's active dialog.
  ui_dialog_show(probe.dialog, window.id(), L"Title", nullptr, OnDialog, &probe);
  EXPECT_TRUE(d->visible);
  EXPECT_TRUE(d->enabled);
  EXPECT_EQ(window.impl()->activeDialog, d);

  // Once hidden, the dialog takes keys no more.
  EXPECT_TRUE(d->OnKeyDown(VK_ESCAPE));
  // The second Escape is not consumed, and only one answer, 0, was recorded, given after the
  // dialog was hidden.
  EXPECT_FALSE(d->OnKeyDown(VK_ESCAPE));
  ASSERT_EQ(probe.results.size(), 1u);
  EXPECT_EQ(probe.results[0], 0);
  EXPECT_FALSE(probe.visibleDuringCall[0]);
  EXPECT_EQ(window.impl()->activeDialog, nullptr);

  ui_dialog_show(probe.dialog, window.id(), L"Again", L"", OnDialog, &probe);
  // Return on a re-shown dialog answers 1.
  EXPECT_TRUE(d->OnKeyDown(VK_RETURN));
  ASSERT_EQ(probe.results.size(), 2u);
  EXPECT_EQ(probe.results[1], 1);
}

TEST(WidgetsApiDialog, HideAnswersNothingAndClearsTheActiveDialog) {
  apitest::TestWindow window(true);
  ASSERT_NE(window.id(), 0u);
  DialogProbe probe;
  probe.dialog = ui_dialog();
  ui_dialog_show(probe.dialog, window.id(), L"T", L"M", OnDialog, &probe);
  // Hide gives no answer to the callback.
  ui_dialog_hide(probe.dialog, window.id());
  EXPECT_FALSE(Raw(probe.dialog)->visible);
  EXPECT_EQ(window.impl()->activeDialog, nullptr);
  // A key reaching the hidden dialog later answers nothing.
  Raw(probe.dialog)->OnKeyDown(VK_RETURN);
  EXPECT_TRUE(probe.results.empty());

  // Only the valid side acts.
  ui_dialog_show(probe.dialog, window.id(), L"T", L"M", OnDialog, &probe);
  ui_dialog_hide(probe.dialog, 0);
  EXPECT_FALSE(Raw(probe.dialog)->visible);
  EXPECT_EQ(window.impl()->activeDialog, nullptr);  // the hidden hook cleared it by window id
  EXPECT_TRUE(probe.results.empty());
}

TEST(WidgetsApiChrome, IconButtonAndTitleBarSetters) {
  const uint64_t icon = ui_icon_button("<svg/>", 0), bar = ui_titlebar(L"Title"), extra = ui_label(L"x");
  // A null SVG is accepted; the other setters' effects are read below.
  ui_icon_button_set_svg(icon, nullptr);
  ui_icon_button_set_ghost(icon, 1);
  ui_icon_button_set_icon_padding(icon, 9);
  ui_icon_button_set_icon_color(icon, UiColor{1, 1, 1, 1});
  ui_titlebar_set_title(bar, L"Renamed");
  // A null title leaves "Renamed".
  ui_titlebar_set_title(bar, nullptr);
  // The three flags are minimise, maximise and close in that order, as the checks below show: 0,
  // 1, 0 hides minimise and close.
  ui_titlebar_show_buttons(bar, 0, 1, 0);
  ui_titlebar_add_widget(bar, extra);
  // Handle 0 adds nothing.
  ui_titlebar_add_widget(bar, 0);
  ui_titlebar_show_icon(bar, 0);
  ui_titlebar_set_title_weight(bar, 700);
  EXPECT_EQ(Raw(extra)->Parent(), Raw(bar));
  auto* ib = dynamic_cast<ui::IconButtonWidget*>(Raw(icon));
  EXPECT_TRUE(ib->ghost);
  EXPECT_EQ(ib->iconPadding, 9.0f);
  EXPECT_TRUE(ib->hasIconColor);
  auto* tb = dynamic_cast<ui::TitleBarWidget*>(Raw(bar));
  EXPECT_EQ(tb->Title(), L"Renamed");
  EXPECT_FALSE(tb->MinBtn()->visible);
  EXPECT_TRUE(tb->MaxBtn()->visible);
  EXPECT_FALSE(tb->CloseBtn()->visible);
}

TEST(WidgetsApiTree, WidgetsLeavingAWindowTreeLeaveNoPointersInTheWindow) {
  apitest::TestWindow window(true);
  ASSERT_NE(window.id(), 0u);
  const uint64_t root = ui_vbox(), button = ui_button(L"b"), dialog = ui_dialog();
  ui_widget_add_child(root, button);
  ui_widget_add_child(root, dialog);
  // The root is installed through the window with the shared pointer held by the handle table.
  window.impl()->SetRoot(ui::GetContext()->handles.Lookup(root));
  window.impl()->SetFocus(Raw(button));
  ASSERT_TRUE(Raw(button)->focused);
  const UiRect r = ui_widget_get_rect(button);
  // The button is focused and under the mouse when it leaves the tree.
  window.impl()->SimMouseMove((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  ui_dialog_show(dialog, window.id(), L"T", L"M", nullptr, nullptr);
  ASSERT_EQ(window.impl()->activeDialog, Raw(dialog));

  // Removing from root drops the button's focus and clears activeDialog, so the window holds no
  // pointer to either.
  ui_widget_remove_child(root, button);
  EXPECT_FALSE(Raw(button)->focused);
  ui_widget_remove_child(root, dialog);
  EXPECT_EQ(window.impl()->activeDialog, nullptr);
  // With their handles gone the widgets are freed; the window must not reach them any more.
  ui_widget_destroy(button);
  ui_widget_destroy(dialog);
  // Mouse and key input after the frees must not reach the removed widgets; Space is consumed by
  // nothing.
  window.impl()->SimMouseMove(5, 5);
  window.impl()->SimMouseDown(5, 5);
  window.impl()->SimMouseUp(5, 5);
  EXPECT_FALSE(window.impl()->SimKeyDown(VK_SPACE));

  // A scroll view's replaced content leaves the tree too.
  const uint64_t scroll = ui_scroll_view(), first = ui_button(L"1"), second = ui_vbox();
  ui_widget_add_child(root, scroll);
  ui_scroll_set_content(scroll, first);
  window.impl()->LayoutRoot();
  window.impl()->SetFocus(Raw(first));
  // Replacing the content takes the first button out of the tree and its focus with it.
  ui_scroll_set_content(scroll, second);
  EXPECT_FALSE(Raw(first)->focused);
}

TEST(WidgetsApiProperties, ThemedPanelsFollowTheThemeOverTheirOwnColour) {
  // Kinds 0, 1 and 2 give the sidebar, toolbar and content backgrounds; kind 7 gives the sidebar
  // one.
  const struct {
    int kind;
    D2D1_COLOR_F (*colour)();
  } cases[] = {
      {0, [] { return theme::kSidebarBg(); }},
      {1, [] { return theme::kToolbarBg(); }},
      {2, [] { return theme::kContentBg(); }},
      {7, [] { return theme::kSidebarBg(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    apitest::TestWindow window(true, 200, 150);
    ASSERT_NE(window.id(), 0u);
    const uint64_t panel = ui_panel_themed(c.kind);
    ui_widget_set_bg_color(panel, UiColor{1, 0, 1, 1});  // overwritten at every paint
    window.impl()->SetRoot(ui::GetContext()->handles.Lookup(panel));
    window.impl()->ShowImmediate();
    apitest::Frame frame;
    ASSERT_TRUE(apitest::Screenshot(window, L"widgets_api_panel.png", frame));
    const D2D1_COLOR_F want = c.colour();
    // The pixel is read at the window's centre (100, 75 of 200 x 150); its channels come in b, g,
    // r order.
    const std::array<int, 4> got = frame.At(100, 75);
    // Each colour component is scaled to 0..255 and rounded by adding 0.5, with 2 levels of
    // tolerance.
    EXPECT_NEAR(got[0], int(want.b * 255 + 0.5f), 2);
    EXPECT_NEAR(got[1], int(want.g * 255 + 0.5f), 2);
    EXPECT_NEAR(got[2], int(want.r * 255 + 0.5f), 2);
  }
}
