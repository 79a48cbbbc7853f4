// The automation family through bexa-ui.dll: a window driven only by ui_debug_ calls. Simulated
// clicks, drags and typing reach widgets through the window's own handlers in DIPs at any scale;
// posted input waits for the pump; the value setters fire the change callbacks; the open menu is
// walked and chosen by index path and id; dialogs are answered; dumps and screenshots read back.
#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/toolkit/api/api_test_util.h"
#include "toolkit/widgets/combo_box.h"
#include "toolkit/widgets/expander.h"
#include "toolkit/widgets/number_box.h"
#include "toolkit/widgets/split_view.h"

namespace {

using namespace apitest;

// Everything the callbacks saw, in order.
struct Log {
  // One entry per Record call, kept in step with `values`, so events[i] names the callback that
  // reported values[i].
  std::vector<std::string> events;
  std::vector<float> values;
};

// `user` must point to a Log; each call appends to both vectors together, so a test can compare
// either the order of callbacks or their values.
void Record(void* user, const char* what, float value) {
  auto* log = static_cast<Log*>(user);
  log->events.push_back(what);
  log->values.push_back(value);
}

// Each callback signature is turned into one Record call, with flags, indexes, ids and key codes
// stored as floats so every kind compares in the same `values` vector.
void OnClick(uint64_t, void* user) { Record(user, "click", 0); }
void OnBool(uint64_t, int value, void* user) { Record(user, "bool", float(value)); }
void OnFloat(uint64_t, float value, void* user) { Record(user, "float", value); }
void OnIndex(uint64_t, int index, void* user) { Record(user, "index", float(index)); }
void OnMenu(uint64_t, int id, void* user) { Record(user, "menu", float(id)); }
void OnKey(uint64_t, int vk, void* user) { Record(user, "key", float(vk)); }
void OnDialog(uint64_t, int ok, void* user) { Record(user, "dialog", float(ok)); }
// Records x and then y as two entries, so a single right click at (7, 9) leaves values {7, 9}.
void OnRight(uint64_t, float x, float y, void* user) {
  Record(user, "right", x);
  Record(user, "right", y);
}

// One pointer event as the recording widget saw it, in DIPs.
struct Point {
  char kind;  // 'm' move, 'd' down, 'u' up
  float x, y;
};
// The down, move and up handlers all append to the std::vector<Point> given as user data and
// return 1, so one vector holds the events in the order they arrived.
int OnDown(uint64_t, float x, float y, int, void* user) {
  static_cast<std::vector<Point>*>(user)->push_back({'d', x, y});
  return 1;
}
int OnMove(uint64_t, float x, float y, int, void* user) {
  static_cast<std::vector<Point>*>(user)->push_back({'m', x, y});
  return 1;
}
int OnUp(uint64_t, float x, float y, int, void* user) {
  static_cast<std::vector<Point>*>(user)->push_back({'u', x, y});
  return 1;
}

// Copies a string returned by a ui_debug_ dump and then frees it with ui_debug_free; the copy must
// be made first. A null result becomes the empty string.
std::string Take(char* text) {
  std::string s = text ? text : "";
  ui_debug_free(text);
  return s;
}

class AutomationTest : public ApiTest {
 protected:
  // A shown window with `root` as its tree.
  uint64_t Show(uint64_t root) {
    // The root is set before the immediate show, so the first layout already gives every widget
    // the rectangle the centre-based automation calls need.
    const uint64_t window = Open();
    ui_window_set_root(window, root);
    ui_window_show_immediate(window);
    return window;
  }

  // A vertical stack of the widgets, each `height` DIPs high.
  uint64_t Stack(std::initializer_list<uint64_t> children, float height = 32) {
    // Fixed heights give each child a known rectangle inside the vertical box; children keep the
    // order of the list.
    const uint64_t box = ui_vbox();
    for (uint64_t c : children) {
      ui_widget_set_height(c, height);
      ui_widget_add_child(box, c);
    }
    return box;
  }

  // A custom widget over the whole window that records its pointer events.
  uint64_t Recorder(std::vector<Point>* points) {
    // All three handlers share one vector, so moves, downs and ups end up interleaved in arrival
    // order.
    const uint64_t w = ui_custom();
    ui_custom_on_mouse_down(w, OnDown, points);
    ui_custom_on_mouse_move(w, OnMove, points);
    ui_custom_on_mouse_up(w, OnUp, points);
    return w;
  }

  // UpdateWindow paints at once if part of the window is waiting to be painted, so a screenshot
  // taken next shows the current state.
  static void Paint(uint64_t window) { UpdateWindow(ui_window_hwnd(window)); }
};

TEST_F(AutomationTest, ClickingAButtonRunsItsCallbackOnlyWhenItHasACentre) {
  Log log;
  const uint64_t button = ui_button(L"Go"), stray = ui_button(L"Never laid out");
  ui_widget_on_click(button, OnClick, &log);
  ui_widget_on_click(stray, OnClick, &log);
  const uint64_t window = Show(Stack({button}));

  // Starts at -1 so a call that writes nothing would fail the comparison with the centre of the
  // rectangle.
  float x = -1, y = -1;
  ASSERT_EQ(ui_debug_widget_center(button, &x, &y), 0);
  const UiRect r = ui_widget_get_rect(button);
  EXPECT_FLOAT_EQ(x, (r.left + r.right) / 2);
  EXPECT_FLOAT_EQ(y, (r.top + r.bottom) / 2);
  // Null out-pointers are accepted; the call still reports whether a centre exists.
  EXPECT_EQ(ui_debug_widget_center(button, nullptr, nullptr), 0);

  EXPECT_EQ(ui_debug_click(window, button), 0);
  EXPECT_EQ(log.events.size(), 1u);
  // A double click counts as two clicks: the log grows from 1 to 3.
  EXPECT_EQ(ui_debug_double_click(window, button), 0);
  EXPECT_EQ(log.events.size(), 3u);
  // The centre returned above still lies on the button, so the count goes from 3 to 4.
  EXPECT_EQ(ui_debug_click_at(window, x, y), 0);
  EXPECT_EQ(log.events.size(), 4u);

  // No rectangle, an unknown widget or window: nothing is sent.
  EXPECT_EQ(ui_debug_widget_center(stray, &x, &y), -1);
  // `stray` was never added to a shown tree, so it has no rectangle; handles offset by 1000 name
  // nothing. Every refusal leaves the count at 4.
  EXPECT_EQ(ui_debug_click(window, stray), -1);
  EXPECT_EQ(ui_debug_double_click(window, stray), -1);
  EXPECT_EQ(ui_debug_hover(window, stray), -1);
  EXPECT_EQ(ui_debug_drag(window, stray, 5, 5), -1);
  EXPECT_EQ(ui_debug_wheel(window, stray, 120), -1);
  EXPECT_EQ(ui_debug_click(window, button + 1000), -1);
  EXPECT_EQ(ui_debug_click(window + 1000, button), -1);
  EXPECT_EQ(ui_debug_click_at(window + 1000, x, y), -1);
  EXPECT_EQ(log.events.size(), 4u);

  EXPECT_EQ(ui_debug_widget_is_visible(button), 1);
  ui_widget_set_visible(button, 0);
  EXPECT_EQ(ui_debug_widget_is_visible(button), 0);
  // An unknown handle reads as not visible rather than as an error.
  EXPECT_EQ(ui_debug_widget_is_visible(button + 1000), 0);
}

// At 150 % the DIP point (10, 20) is client pixel (15, 30); the window maps it back, so the widget
// sees (10, 20) whether the input was simulated or posted and pumped.
TEST_F(AutomationTest, PointsAreDipsAtAnyScale) {
  std::vector<Point> points;
  const uint64_t window = Show(Recorder(&points));
  // 144 dots per inch is 1.5 times the base 96, giving the 150 % scale checked next.
  SetWindowDpi(ui_window_hwnd(window), 144);
  ui_window_relayout(window);
  ASSERT_FLOAT_EQ(Impl(window)->DpiScale(), 1.5f);

  // A simulated click gives three events: a move to the point, then down, then up, each at (10,
  // 20).
  ASSERT_EQ(ui_debug_click_at(window, 10, 20), 0);
  ASSERT_EQ(points.size(), 3u);
  for (const Point& p : points) {
    EXPECT_FLOAT_EQ(p.x, 10);
    EXPECT_FLOAT_EQ(p.y, 20);
  }
  EXPECT_EQ(points[1].kind, 'd');
  EXPECT_EQ(points[2].kind, 'u');

  // The pump first drains whatever is already queued, and the vector is cleared again afterwards,
  // so only the posted click's events are counted.
  points.clear();
  ui_debug_pump();
  points.clear();
  ASSERT_EQ(ui_debug_post_click(window, 10, 20), 0);
  EXPECT_TRUE(points.empty());  // nothing happens before the pump
  // The pump returns how many messages it dispatched; the posted click needs at least two.
  EXPECT_GE(ui_debug_pump(), 2);
  bool down = false;
  // Only downs are checked; other events the pump delivers are not pinned to the point.
  for (const Point& p : points) {
    if (p.kind != 'd') continue;
    down = true;
    EXPECT_FLOAT_EQ(p.x, 10);
    EXPECT_FLOAT_EQ(p.y, 20);
  }
  EXPECT_TRUE(down);
  EXPECT_EQ(ui_debug_post_click(window + 1000, 10, 20), -1);
  EXPECT_EQ(ui_debug_post_mouse_move(window + 1000, 10, 20), -1);
  EXPECT_EQ(ui_debug_post_right_click(window + 1000, 10, 20), -1);
}

TEST_F(AutomationTest, DragsMoveInSixthsAndReleaseAtTheEnd) {
  std::vector<Point> points;
  const uint64_t window = Show(Recorder(&points));
  // From (0, 0) to (60, 30) in six steps: step k is at (10k, 5k), after a move to the start and a
  // press, and the release comes at the end, nine events in all.
  ASSERT_EQ(ui_debug_drag_to(window, 0, 0, 60, 30), 0);
  const std::vector<Point> want = {{'m', 0, 0},   {'d', 0, 0},   {'m', 10, 5},  {'m', 20, 10}, {'m', 30, 15},
                                   {'m', 40, 20}, {'m', 50, 25}, {'m', 60, 30}, {'u', 60, 30}};
  ASSERT_EQ(points.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(points[i].kind, want[i].kind) << i;
    EXPECT_NEAR(points[i].x, want[i].x, 1e-3) << i;
    EXPECT_NEAR(points[i].y, want[i].y, 1e-3) << i;
  }
  EXPECT_EQ(ui_debug_drag_to(window + 1000, 0, 0, 60, 30), -1);
}

// Wheel and hover at the widget's centre, in DIPs at 150 % too: the scroll view under the centre
// takes the notch (0.3 DIP per wheel unit).
TEST_F(AutomationTest, WheelAndHoverFindTheWidgetAtItsCentre) {
  // A 1000-DIP panel inside a 100-DIP scroll view leaves room to scroll.
  const uint64_t scroll = ui_scroll_view(), content = ui_vbox(), tall = ui_panel(UiColor{0, 0, 0, 1});
  ui_widget_set_height(tall, 1000);
  ui_widget_add_child(content, tall);
  ui_scroll_set_content(scroll, content);
  const uint64_t window = Show(Stack({scroll}, 100));
  SetWindowDpi(ui_window_hwnd(window), 144);
  ui_window_relayout(window);
  // Read after the relayout at the new scale, so the expected offset is measured from the laid-out
  // position.
  const float top = ui_widget_get_rect(content).top;

  // One notch of -120 wheel units moves the content 0.3 × 120 = 36 DIPs up.
  ASSERT_EQ(ui_debug_wheel(window, scroll, -120), 0);
  EXPECT_NEAR(ui_widget_get_rect(content).top, top - 36, 1e-3);
  // (5, 500) lies below the 100-DIP view, so no widget under it scrolls and the top stays where
  // the first notch left it.
  ASSERT_EQ(ui_debug_wheel_at(window, 5, 500, -120), 0);  // below the view: nothing scrolls
  EXPECT_NEAR(ui_widget_get_rect(content).top, top - 36, 1e-3);
  EXPECT_EQ(ui_debug_wheel_at(window + 1000, 5, 5, -120), -1);

  // Hovering the panel inside the scroll view must not drop the widget from the handle table.
  ASSERT_EQ(ui_debug_hover(window, tall), 0);
  EXPECT_TRUE(ui::GetContext()->handles.LookupRaw(tall) != nullptr);
  EXPECT_EQ(ui_debug_hover(window + 1000, tall), -1);
}

// `user` is a pair of the window handle and a call count; the count goes up before the destroy so
// the test can see the callback ran exactly once.
void DestroyWindowOnClick(uint64_t, void* user) {
  auto* state = static_cast<std::pair<uint64_t, int>*>(user);
  ++state->second;
  ui_window_destroy(state->first);
}

// Reuses the click version for a checkbox's change callback; the widget argument is unused there.
void DestroyWindowOnBool(uint64_t, int, void* user) { DestroyWindowOnClick(0, user); }
// Destroys the handle of the very widget whose callback is running.
void DropOnBool(uint64_t widget, int, void*) { ui_widget_destroy(widget); }

// A callback may destroy the window it runs in; the action ends there without touching it again,
// and the second click of a double click finds no window.
TEST_F(AutomationTest, CallbacksThatDestroyTheWindowEndTheAction) {
  const uint64_t button = ui_button(L"Close"), check = ui_checkbox(L"c");
  uint64_t window = Show(Stack({button, check}));
  std::pair<uint64_t, int> state{window, 0};
  ui_widget_on_click(button, DestroyWindowOnClick, &state);
  ui_checkbox_on_changed(check, DestroyWindowOnBool, &state);

  // The first click runs the callback and destroys the window; the second click of the pair finds
  // no window, so the whole call reports -1.
  EXPECT_EQ(ui_debug_double_click(window, button), -1);
  EXPECT_EQ(state.second, 1);
  EXPECT_EQ(Impl(window), nullptr);

  // The checkbox is not in this new window's tree, yet the setter still changes it and fires its
  // callback, which destroys this window.
  window = Show(Stack({ui_button(L"x")}));
  state = {window, 0};
  EXPECT_EQ(ui_debug_checkbox_set(window, check, 1), 0);
  EXPECT_EQ(state.second, 1);
  EXPECT_EQ(Impl(window), nullptr);

  // A callback that drops the control's only handle.
  const uint64_t lone = ui_toggle(L"t");
  ui_toggle_on_changed(lone, DropOnBool, nullptr);
  // No window is given (0); after the callback drops the handle, the toggle reads as invisible
  // like any unknown handle.
  EXPECT_EQ(ui_debug_toggle_set(0, lone, 1), 0);
  EXPECT_EQ(ui_debug_widget_is_visible(lone), 0);
}

TEST_F(AutomationTest, RightClicksGoToTheWindowsCallbackWithoutHitTesting) {
  Log log;
  const uint64_t window = Show(ui_vbox());
  ui_window_on_right_click(window, OnRight, &log);
  // The point reaches the window's callback unchanged; the empty vertical box has nothing to hit.
  EXPECT_EQ(ui_debug_right_click_at(window, 7, 9), 0);
  EXPECT_EQ(log.values, (std::vector<float>{7, 9}));
  EXPECT_EQ(ui_debug_right_click_at(window + 1000, 7, 9), -1);
}

TEST_F(AutomationTest, TypingReachesTheFocusedTextInput) {
  const uint64_t input = ui_text_input(L"name"), other = ui_text_input(nullptr), stray = ui_text_input(nullptr);
  const uint64_t window = Show(Stack({input, other}));

  // The click gives the input focus, so the typed text goes to it.
  ASSERT_EQ(ui_debug_click(window, input), 0);
  ASSERT_EQ(ui_debug_type_text(window, L"h\x00e9llo"), 0);
  EXPECT_STREQ(ui_text_input_get_text(input), L"h\x00e9llo");
  // Backspace arrives as a character, as TranslateMessage makes it; Home is a key.
  ASSERT_EQ(ui_debug_type_char(window, 8), 0);
  ASSERT_EQ(ui_debug_key(window, VK_HOME), 0);
  ASSERT_EQ(ui_debug_type_char(window, '!'), 0);
  EXPECT_STREQ(ui_text_input_get_text(input), L"!h\x00e9ll");
  // A null text is refused with -1.
  EXPECT_EQ(ui_debug_type_text(window, nullptr), -1);

  // Focus moves by automation alone; blurred, the keys reach nobody.
  ASSERT_EQ(ui_debug_focus(window, other), 0);
  ui_debug_type_text(window, L"x");
  EXPECT_STREQ(ui_text_input_get_text(other), L"x");
  // After the blur the 'y' is lost: neither input changes.
  ASSERT_EQ(ui_debug_blur(window), 0);
  ui_debug_type_text(window, L"y");
  EXPECT_STREQ(ui_text_input_get_text(other), L"x");
  EXPECT_STREQ(ui_text_input_get_text(input), L"!h\x00e9ll");

  // A widget outside the window's tree is refused: the window would keep a pointer to it.
  EXPECT_EQ(ui_debug_focus(window, stray), -1);
  EXPECT_EQ(ui_debug_focus(window + 1000, input), -1);
  EXPECT_EQ(ui_debug_blur(window + 1000), -1);
  EXPECT_EQ(ui_debug_key(window + 1000, 'A'), -1);
  EXPECT_EQ(ui_debug_type_char(window + 1000, 'A'), -1);
}

// ui_debug_key runs the window's own dispatch only; a posted key, once pumped, goes the whole way
// to the program's key callback.
TEST_F(AutomationTest, SimulatedKeysSkipTheKeyCallbackPostedKeysReachIt) {
  Log log;
  const uint64_t window = Show(ui_vbox());
  ui_window_on_key(window, OnKey, &log);
  // The first pump drains what the show queued; the second returning 0 proves the queue is empty,
  // so later counts belong to the posted key alone.
  ui_debug_pump();
  EXPECT_EQ(ui_debug_pump(), 0);

  ASSERT_EQ(ui_debug_key(window, VK_ESCAPE), 0);
  EXPECT_TRUE(log.events.empty());
  ASSERT_EQ(ui_debug_post_key(window, VK_ESCAPE), 0);
  EXPECT_TRUE(log.events.empty());
  // The callback ran exactly once, with the Escape key code.
  EXPECT_GE(ui_debug_pump(), 2);
  EXPECT_EQ(log.values, (std::vector<float>{VK_ESCAPE}));
  EXPECT_EQ(ui_debug_post_key(window + 1000, VK_ESCAPE), -1);
  EXPECT_EQ(ui_debug_post_char(window + 1000, 'a'), -1);
}

TEST_F(AutomationTest, PostedCharactersReachTheFocusedInputAfterThePump) {
  const uint64_t input = ui_text_input(nullptr);
  const uint64_t window = Show(Stack({input}));
  ASSERT_EQ(ui_debug_focus(window, input), 0);
  // The character is only queued; the text stays empty until the pump dispatches it.
  ASSERT_EQ(ui_debug_post_char(window, 'q'), 0);
  EXPECT_STREQ(ui_text_input_get_text(input), L"");
  ui_debug_pump();
  EXPECT_STREQ(ui_text_input_get_text(input), L"q");
}

// A quit found by the pump is put back, so a later ui_run still ends with its code.
TEST_F(AutomationTest, TheQuitMessageSurvivesThePump) {
  // Drains earlier messages so the quit posted next is the only one waiting.
  ui_debug_pump();
  PostQuitMessage(3);
  // The quit is not counted as a dispatched message; a second pump still sees 0, which shows the
  // quit was put back rather than lost or dispatched.
  EXPECT_EQ(ui_debug_pump(), 0);
  EXPECT_EQ(ui_debug_pump(), 0);
  int code = 0;
  // TakeQuit removes the quit that was put back and gives its exit code.
  ASSERT_TRUE(TakeQuit(&code));  // what ui_run would end with
  EXPECT_EQ(code, 3);
}

TEST_F(AutomationTest, ValueSettersChangeTheValueAndFireTheCallback) {
  Log log;
  const uint64_t slider = ui_slider(0, 10, 5), check = ui_checkbox(L"c"), toggle = ui_toggle(L"t");
  const wchar_t* items[] = {L"a", L"b", L"c"};
  const uint64_t combo = ui_combobox(items, 3);
  const uint64_t radioA = ui_radio_button(L"a", "g"), radioB = ui_radio_button(L"b", "g");
  ui_slider_on_changed(slider, OnFloat, &log);
  ui_checkbox_on_changed(check, OnBool, &log);
  ui_toggle_on_changed(toggle, OnBool, &log);
  ui_combobox_on_changed(combo, OnIndex, &log);
  // The radio's change callback is bound through the checkbox binding.
  ui_checkbox_on_changed(radioB, OnBool, &log);
  // `radioA` starts selected, so selecting `radioB` is a real change and the group must clear
  // `radioA`.
  ui_radio_set_selected(radioA, 1);
  const uint64_t window = Show(Stack({slider, check, toggle, combo, radioA, radioB}));

  struct Case {
    const char* name;
    std::function<int()> act;
    std::function<float()> read;
    float want;
  };
  // Cases run in order and depend on it: the checkbox toggle turns the 1 set by the case before
  // into 0. The slider range is 0 to 10, so 42 clamps to 10; a toggle value of 7 reads back as on
  // (1).
  const std::vector<Case> cases = {
      {"slider clamps", [&] { return ui_debug_slider_set(window, slider, 42); }, [&] { return ui_slider_get_value(slider); }, 10},
      {"slider", [&] { return ui_debug_slider_set(window, slider, 2.5f); }, [&] { return ui_slider_get_value(slider); }, 2.5f},
      {"checkbox", [&] { return ui_debug_checkbox_set(window, check, 1); }, [&] { return float(ui_checkbox_get_checked(check)); }, 1},
      {"checkbox toggle", [&] { return ui_debug_checkbox_toggle(window, check); }, [&] { return float(ui_checkbox_get_checked(check)); }, 0},
      {"toggle", [&] { return ui_debug_toggle_set(window, toggle, 7); }, [&] { return float(ui_toggle_get_on(toggle)); }, 1},
      {"combo", [&] { return ui_debug_combo_select(window, combo, 2); }, [&] { return float(ui_combobox_get_selected(combo)); }, 2},
      {"radio", [&] { return ui_debug_radio_select(window, radioB); }, [&] { return float(ui_radio_get_selected(radioB)); }, 1},
      // Without a window the value and the callback still change; only the repaint is skipped.
      {"no window", [&] { return ui_debug_slider_set(0, slider, 4); }, [&] { return ui_slider_get_value(slider); }, 4},
  };
  for (const Case& c : cases) {
    // The log is reset for each case, so exactly one callback must come from each setter, carrying
    // the value read back afterwards.
    log = Log{};
    EXPECT_EQ(c.act(), 0) << c.name;
    EXPECT_FLOAT_EQ(c.read(), c.want) << c.name;
    ASSERT_EQ(log.values.size(), 1u) << c.name;
    EXPECT_FLOAT_EQ(log.values[0], c.want) << c.name;
  }
  EXPECT_EQ(ui_radio_get_selected(radioA), 0);  // cleared by its group
}

TEST_F(AutomationTest, ValueSettersRefuseOtherClassesAndBadIndexes) {
  Log log;
  const wchar_t* items[] = {L"a", L"b", L"c"};
  const uint64_t combo = ui_combobox(items, 3), label = ui_label(L"l"), tabs = ui_tab_control();
  ui_combobox_on_changed(combo, OnIndex, &log);
  ui_tab_add(tabs, L"one", ui_vbox());
  const uint64_t window = Show(Stack({combo, label}));

  // The combo has indexes 0 to 2, so 3 and -1 are refused and the selection stays at its initial
  // 0.
  EXPECT_EQ(ui_debug_combo_select(window, combo, 3), -1);
  EXPECT_EQ(ui_debug_combo_select(window, combo, -1), -1);
  EXPECT_EQ(ui_combobox_get_selected(combo), 0);
  // The tab control has one tab: index 1 is out of range and 0 is accepted, without any window.
  EXPECT_EQ(ui_debug_tab_set(tabs, 1), -1);
  EXPECT_EQ(ui_debug_tab_set(tabs, 0), 0);
  // Each call passes a widget of a class the setter does not handle, or a null text, and must
  // report -1.
  for (const auto& call : std::vector<std::function<int()>>{
           [&] { return ui_debug_slider_set(window, label, 1); },
           [&] { return ui_debug_checkbox_set(window, label, 1); },
           [&] { return ui_debug_checkbox_toggle(window, combo); },
           [&] { return ui_debug_toggle_set(window, label, 1); },
           [&] { return ui_debug_radio_select(window, label); },
           [&] { return ui_debug_combo_select(window, label, 0); },
           [&] { return ui_debug_combo_open(label); },
           [&] { return ui_debug_combo_close(label); },
           [&] { return ui_debug_number_set(window, label, 1); },
           [&] { return ui_debug_tab_set(label, 0); },
           [&] { return ui_debug_expander_set(label, 1); },
           [&] { return ui_debug_splitview_set(label, 1); },
           [&] { return ui_debug_flyout_show(label, combo); },
           [&] { return ui_debug_flyout_hide(label); },
           [&] { return ui_debug_text_set(combo, L"x"); },
           [&] { return ui_debug_text_set(label, nullptr); },
           [&] { return ui_debug_scroll_set(label, 10); },
       })
    EXPECT_EQ(call(), -1);
  // No refused call fired the combo's callback, including the checkbox toggle aimed at the combo.
  EXPECT_TRUE(log.events.empty());
}

TEST_F(AutomationTest, ComboOpensAsAPressWouldAndClosesOnSelect) {
  const wchar_t* items[] = {L"a", L"b"};
  const uint64_t combo = ui_combobox(items, 2), stray = ui_combobox(items, 2);
  const uint64_t window = Show(Stack({combo}));
  auto* box = dynamic_cast<ui::ComboBoxWidget*>(ui::GetContext()->handles.LookupRaw(combo));
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(ui_debug_combo_open(combo), 0);
  EXPECT_TRUE(box->IsOpen());
  // Opening a combo that is already open still reports success.
  EXPECT_EQ(ui_debug_combo_open(combo), 0);
  // Choosing an item closes the open list.
  EXPECT_EQ(ui_debug_combo_select(window, combo, 1), 0);
  EXPECT_FALSE(box->IsOpen());
  ui_debug_combo_open(combo);
  EXPECT_EQ(ui_debug_combo_close(combo), 0);
  EXPECT_FALSE(box->IsOpen());
  EXPECT_EQ(ui_debug_combo_open(stray), -1);  // never laid out: no centre to press
}

// The number box, expander and split view report a change themselves; the setter reports the
// resulting state once more, so a new value gives two calls and the current one a single call.
TEST_F(AutomationTest, SelfReportingWidgetsAreReportedOnceMore) {
  Log log;
  // Range 0 to 100, starting at 10; the widgets go straight into the handle table without a
  // window, so every setter below is given window 0.
  auto number = std::make_shared<ui::NumberBoxWidget>(0.0f, 100.0f, 10.0f, 1.0f);
  auto expander = std::make_shared<ui::ExpanderWidget>(L"More");
  auto split = std::make_shared<ui::SplitViewWidget>();
  const uint64_t n = ui::GetContext()->handles.Insert(number);
  const uint64_t e = ui::GetContext()->handles.Insert(expander);
  const uint64_t s = ui::GetContext()->handles.Insert(split);
  // The number box's change callback is bound through the slider binding.
  ui_slider_on_changed(n, OnFloat, &log);
  expander->onExpandedChanged = [&](bool v) { Record(&log, "expander", v ? 1.0f : 0.0f); };
  split->onPaneChanged = [&](bool v) { Record(&log, "split", v ? 1.0f : 0.0f); };

  // 250 clamps to 100; the box reports the change itself and the setter reports 100 again, giving
  // {100, 100}.
  ASSERT_EQ(ui_debug_number_set(0, n, 250), 0);
  EXPECT_EQ(log.values, (std::vector<float>{100, 100}));
  log = Log{};
  // 100 is already the value, so only the setter's report arrives.
  ASSERT_EQ(ui_debug_number_set(0, n, 100), 0);
  EXPECT_EQ(log.values, (std::vector<float>{100}));

  // The starting states are read first, so the setters always ask for the opposite state whatever
  // the widgets' defaults are.
  const bool wasOpen = split->IsPaneOpen();
  log = Log{};
  const bool wasExpanded = expander->IsExpanded();
  const float flipped = wasExpanded ? 0.0f : 1.0f;
  ASSERT_EQ(ui_debug_expander_set(e, wasExpanded ? 0 : 1), 0);
  ASSERT_EQ(ui_debug_splitview_set(s, wasOpen ? 0 : 1), 0);
  EXPECT_EQ(log.events, (std::vector<std::string>{"expander", "expander", "split", "split"}));
  EXPECT_EQ(log.values, (std::vector<float>{flipped, flipped, wasOpen ? 0.0f : 1.0f, wasOpen ? 0.0f : 1.0f}));
  EXPECT_NE(expander->IsExpanded(), wasExpanded);
  log = Log{};
  // Asking again for the state just set is no change, so only the setter's single report arrives.
  ASSERT_EQ(ui_debug_expander_set(e, wasExpanded ? 0 : 1), 0);
  EXPECT_EQ(log.values, (std::vector<float>{flipped}));
}

TEST_F(AutomationTest, TextAndScrollSetters) {
  const uint64_t input = ui_text_input(nullptr), area = ui_text_area(nullptr), label = ui_label(L"old");
  // Text setters need no window; input, text area and label all accept a string.
  EXPECT_EQ(ui_debug_text_set(input, L"in"), 0);
  EXPECT_EQ(ui_debug_text_set(area, L"a\nb"), 0);
  EXPECT_EQ(ui_debug_text_set(label, L"new"), 0);
  EXPECT_STREQ(ui_text_input_get_text(input), L"in");
  EXPECT_STREQ(ui_text_area_get_text(area), L"a\nb");
  EXPECT_NE(Take(ui_debug_dump_widget(label)).find("\"text\": \"new\""), std::string::npos);

  const uint64_t scroll = ui_scroll_view(), content = ui_vbox(), tall = ui_panel(UiColor{0, 0, 0, 1});
  ui_widget_set_height(tall, 1000);
  ui_widget_add_child(content, tall);
  ui_scroll_set_content(scroll, content);
  const uint64_t window = Show(Stack({scroll}, 100));
  // Scrolling by 50 puts the content's top 50 DIPs above the view's top.
  ASSERT_EQ(ui_debug_scroll_set(scroll, 50), 0);
  EXPECT_FLOAT_EQ(ui_widget_get_rect(content).top, ui_widget_get_rect(scroll).top - 50);
  ASSERT_EQ(ui_debug_scroll_set(scroll, 1e6f), 0);  // clamped to the content
  // With the offset clamped, the content's bottom lines up with the view's bottom.
  EXPECT_FLOAT_EQ(ui_widget_get_rect(content).bottom, ui_widget_get_rect(scroll).bottom);
  (void)window;
}

TEST_F(AutomationTest, MenusAreWalkedAndChosenByPathAndId) {
  Log log;
  const uint64_t window = Show(ui_vbox());
  ui_window_on_menu(window, OnMenu, &log);
  const uint64_t menu = ui_menu_create(), sub = ui_menu_create();
  ui_menu_add_item(menu, 1, L"Open");
  ui_menu_add_separator(menu);
  ui_menu_add_submenu(menu, L"More", sub);
  ui_menu_add_item(sub, 9, L"Inner");
  ui_menu_add_item(sub, 10, L"Off");
  ui_menu_set_enabled(sub, 10, 0);

  // Nothing open yet.
  const int inner[] = {2, 0}, off[] = {2, 1}, more[] = {2}, separator[] = {1}, open[] = {0};
  EXPECT_EQ(ui_debug_menu_is_open(window), 0);
  // With no menu open, the counts and ids report -1 but the submenu query reports 0.
  EXPECT_EQ(ui_debug_menu_item_count(window), -1);
  EXPECT_EQ(ui_debug_menu_item_count_at(window, more, 1), -1);
  EXPECT_EQ(ui_debug_menu_item_id_at(window, inner, 2), -1);
  EXPECT_EQ(ui_debug_menu_has_submenu_at(window, more, 1), 0);
  EXPECT_EQ(ui_debug_menu_click_index(window, 0), -1);
  EXPECT_EQ(ui_debug_menu_click_path(window, inner, 2), -1);

  ui_menu_show(window, menu, 10, 10);
  ASSERT_EQ(ui_debug_menu_is_open(window), 1);
  EXPECT_EQ(ui_debug_menu_item_count(window), 3);
  // A null path of length 0 means the top level.
  EXPECT_EQ(ui_debug_menu_item_count_at(window, nullptr, 0), 3);
  EXPECT_EQ(ui_debug_menu_item_count_at(window, more, 1), 2);
  EXPECT_EQ(ui_debug_menu_item_count_at(window, open, 1), -1);  // not a submenu
  EXPECT_EQ(ui_debug_menu_item_id_at(window, inner, 2), 9);
  // A submenu row and a separator have no command id, so both report -1.
  EXPECT_EQ(ui_debug_menu_item_id_at(window, more, 1), -1);
  EXPECT_EQ(ui_debug_menu_item_id_at(window, separator, 1), -1);
  EXPECT_EQ(ui_debug_menu_has_submenu_at(window, more, 1), 1);
  EXPECT_EQ(ui_debug_menu_has_submenu_at(window, open, 1), 0);

  // Index 3 is past the three top-level rows.
  EXPECT_EQ(ui_debug_menu_click_index(window, 1), -1);  // separator
  EXPECT_EQ(ui_debug_menu_click_index(window, 3), -1);
  EXPECT_EQ(ui_debug_menu_click_path(window, off, 2), -1);  // disabled
  // A path of length 0 names no row to click, and a null path with a length of 2 is refused.
  EXPECT_EQ(ui_debug_menu_click_path(window, inner, 0), -1);
  EXPECT_EQ(ui_debug_menu_click_path(window, nullptr, 2), -1);
  EXPECT_EQ(ui_debug_menu_click_id(window, 10), -1);  // only in the submenu
  // None of the refused clicks closed the menu or reached the callback.
  EXPECT_EQ(ui_debug_menu_is_open(window), 1);
  EXPECT_TRUE(log.events.empty());

  // The choice reaches the program through the queue.
  ASSERT_EQ(ui_debug_menu_click_path(window, inner, 2), 0);
  EXPECT_TRUE(log.events.empty());
  ui_debug_pump();
  EXPECT_EQ(log.values, (std::vector<float>{9}));
  EXPECT_EQ(ui_debug_menu_is_open(window), 0);

  ui_menu_show(window, menu, 10, 10);
  // Id 1 is found on the top level, and the choice again arrives after the pump.
  ASSERT_EQ(ui_debug_menu_click_id(window, 1), 0);
  ui_debug_pump();
  EXPECT_EQ(log.values, (std::vector<float>{9, 1}));

  // A submenu row may be chosen by the automation, but its id (-1) is no command: the menu closes
  // and the program hears nothing.
  ui_menu_show(window, menu, 10, 10);
  ASSERT_EQ(ui_debug_menu_click_index(window, 2), 0);
  ui_debug_pump();
  EXPECT_EQ(log.values, (std::vector<float>{9, 1}));
  EXPECT_EQ(ui_debug_menu_is_open(window), 0);

  ui_menu_show(window, menu, 10, 10);
  // Closing without a choice adds nothing to the log, even after the pump.
  ASSERT_EQ(ui_debug_menu_close(window), 0);
  EXPECT_EQ(ui_debug_menu_is_open(window), 0);
  ui_debug_pump();
  EXPECT_EQ(log.values.size(), 2u);
  EXPECT_EQ(ui_debug_menu_close(window + 1000), -1);
}

TEST_F(AutomationTest, MenuAutoCloseSwitch) {
  // A process-wide switch; the test reads it back through ContextMenu::AutoClose and leaves it
  // off.
  ui_debug_set_menu_autoclose(1);
  EXPECT_TRUE(ui::ContextMenu::AutoClose());
  ui_debug_set_menu_autoclose(0);
  EXPECT_FALSE(ui::ContextMenu::AutoClose());
}

TEST_F(AutomationTest, DialogsAreConfirmedOrCancelledOnlyWhileShown) {
  Log log;
  const uint64_t dialog = ui_dialog(), root = ui_vbox();
  // The dialog is added to the tree before the window is shown.
  ui_widget_add_child(root, dialog);
  const uint64_t window = Show(root);
  // With no dialog shown, both answers are refused.
  EXPECT_EQ(ui_debug_dialog_confirm(window), -1);
  EXPECT_EQ(ui_debug_dialog_cancel(window), -1);

  ui_dialog_show(dialog, window, L"Delete?", L"Really", OnDialog, &log);
  ASSERT_EQ(ui_debug_dialog_confirm(window), 0);
  // Confirming calls back with 1 and ends the dialog, so a second confirm is refused; cancelling
  // calls back with 0.
  EXPECT_EQ(log.values, (std::vector<float>{1}));
  EXPECT_EQ(ui_debug_dialog_confirm(window), -1);

  ui_dialog_show(dialog, window, L"Delete?", L"Really", OnDialog, &log);
  ASSERT_EQ(ui_debug_dialog_cancel(window), 0);
  EXPECT_EQ(log.values, (std::vector<float>{1, 0}));
  EXPECT_EQ(ui_debug_dialog_cancel(window), -1);
  EXPECT_EQ(ui_debug_dialog_confirm(window + 1000), -1);
}

TEST_F(AutomationTest, DumpsAreJsonCopiesWithTextMetricsOnlyForTheWindow) {
  const uint64_t button = ui_button(L"Go");
  ui_widget_set_id(button, "go");
  const uint64_t window = Show(Stack({button}));

  const std::string tree = Take(ui_debug_dump_tree(window));
  // The tree dump starts with the root vertical box as an object indented by two spaces, and only
  // it carries text metrics such as textWidth.
  EXPECT_EQ(tree.rfind("{\n  \"type\": \"VBox\"", 0), 0u) << tree;
  EXPECT_NE(tree.find("\"type\": \"Button\""), std::string::npos);
  EXPECT_NE(tree.find("\"id\": \"go\""), std::string::npos);
  EXPECT_NE(tree.find("\"textWidth\""), std::string::npos);
  EXPECT_EQ(tree.back(), '}');

  const std::string one = Take(ui_debug_dump_widget(button));
  EXPECT_EQ(one.rfind("{\n  \"type\": \"Button\"", 0), 0u) << one;
  // A single widget's dump has no textWidth.
  EXPECT_EQ(one.find("\"textWidth\""), std::string::npos);

  // Unknown handles and a window with no root dump as the text "null".
  EXPECT_EQ(Take(ui_debug_dump_tree(window + 1000)), "null");
  EXPECT_EQ(Take(ui_debug_dump_widget(button + 1000)), "null");
  const uint64_t bare = Open();
  EXPECT_EQ(Take(ui_debug_dump_tree(bare)), "null");
  // Freeing null is accepted.
  ui_debug_free(nullptr);
}

TEST_F(AutomationTest, ScreenshotsShowTheFrameAndTheHighlight) {
  const uint64_t root = ui_panel(UiColor{0, 0, 1, 1}), box = ui_panel(UiColor{0, 1, 0, 1});
  ui_widget_set_size(box, 100, 60);
  ui_widget_set_id(box, "box");
  ui_widget_add_child(root, box);
  const uint64_t window = Show(root);
  const UiRect r = ui_widget_get_rect(box);
  // `left` is the box's left edge column and (midX, midY) its centre, where the frame and the fill
  // are sampled.
  const int left = int(r.left), midY = int((r.top + r.bottom) / 2), midX = int((r.left + r.right) / 2);
  testsupport::TempDir dir;
  const std::wstring path = dir.Path() + L"\\bexa_automation_shot.png";

  struct Case {
    const char* highlight;
    bool framed;
  };
  // Each highlight replaces the one before, so the unframed cases after "box" show the frame
  // removed; an empty or unmatched id draws none, and the last "box" shows it coming back.
  for (const Case& c : {Case{nullptr, false}, Case{"box", true}, Case{"", false}, Case{"nobody", false}, Case{"box", true}}) {
    ui_debug_highlight(window, c.highlight);
    // Painting first makes the screenshot show the current highlight.
    Paint(window);
    ASSERT_EQ(ui_debug_screenshot(window, path.c_str()), 0);
    Png png;
    ASSERT_TRUE(Frame(window, png));
    const auto inside = png.At(UINT(midX), UINT(midY));
    // The box's centre stays pure green whether or not it is framed.
    EXPECT_EQ(inside[1], 255) << c.highlight;  // green
    const auto edge = png.At(UINT(left), UINT(midY));
    if (c.framed) {
      EXPECT_GT(edge[2], 200) << "red frame";
      EXPECT_LT(edge[1], 80);
    } else {
      // Without a frame the left edge column is the box's own green.
      EXPECT_EQ(edge[2], 0) << (c.highlight ? c.highlight : "null");
      EXPECT_EQ(edge[1], 255);
    }
  }
  EXPECT_EQ(ui_debug_screenshot(window + 1000, path.c_str()), -1);
  EXPECT_EQ(ui_debug_screenshot(window, nullptr), -1);
  const uint64_t bare = Open();
  // A window without a root has nothing to capture, so the screenshot is refused.
  EXPECT_EQ(ui_debug_screenshot(bare, path.c_str()), -1);  // no root
}

}  // namespace
