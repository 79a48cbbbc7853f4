// Custom widgets: the default results without callbacks, what each callback receives (handle,
// coordinates, button, delta, key, character, user pointer, rectangle copy, renderer) and how its
// result is reported, the key-focus rule, and drawing and layout after the base behaviour.
#include "toolkit/widgets/custom_widget.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "tests/support/mouse_input.h"
#include "tests/support/offscreen.h"
#include "toolkit/render/renderer.h"

using ui::CustomWidget;
using ui::MouseEvent;

namespace {

// What the last callback saw; every callback counts itself and answers `result`.
struct Log {
  // Bumped once per callback invocation, so a test can check both that a callback ran and that it
  // did not.
  int calls = 0;
  // Each callback overwrites only the fields for its own arguments, so a field keeps its value
  // from earlier calls unless that callback sets it.
  uint64_t handle = 0;
  float x = 0, y = 0, delta = 0;
  int button = -1, key = 0;
  wchar_t ch = 0;
  void* renderer = nullptr;
  UiRect rect{};
  // Starts at 1 so a callback counts as handled unless a test lowers it; tests also set 7 to show
  // that any non-zero answer counts.
  int result = 1;
};

// Shared by press, move and release: the user pointer must point at a Log, and it records the
// button the widget passes along with the handle and coordinates.
int OnMouse(uint64_t h, float x, float y, int button, void* user) {
  Log& log = *static_cast<Log*>(user);
  ++log.calls, log.handle = h, log.x = x, log.y = y, log.button = button;
  return log.result;
}
// Wheel form of the recorder; the delta arrives as a float, e.g. -240 for two notches back.
int OnWheel(uint64_t h, float x, float y, float delta, void* user) {
  Log& log = *static_cast<Log*>(user);
  ++log.calls, log.handle = h, log.x = x, log.y = y, log.delta = delta;
  return log.result;
}
int OnKey(uint64_t h, int key, void* user) {
  Log& log = *static_cast<Log*>(user);
  ++log.calls, log.handle = h, log.key = key;
  return log.result;
}
int OnChar(uint64_t h, wchar_t ch, void* user) {
  Log& log = *static_cast<Log*>(user);
  ++log.calls, log.handle = h, log.ch = ch;
  return log.result;
}

using testsupport::At;
using testsupport::HoverAt;

// Gives the widget the rectangle (10, 20)-(110, 70) and a non-zero handle, so each check of the
// handle shows the widget forwarded it.
std::shared_ptr<CustomWidget> MakeCustom() {
  auto w = std::make_shared<CustomWidget>();
  w->rect = D2D1::RectF(10, 20, 110, 70);
  w->handle = 0x1234567890ull;
  return w;
}

// A width or height of zero or below falls back to 100 on that axis alone, e.g. {40, 0} gives 40
// by 100 and {-1, -1} gives 100 by 100.
TEST(CustomWidgetTest, StartsEmptyUnfocusableAndHints100PerMissingAxis) {
  CustomWidget w;
  EXPECT_EQ(w.drawFn, nullptr);
  EXPECT_EQ(w.mouseDownFn, nullptr);
  EXPECT_EQ(w.layoutFn, nullptr);
  EXPECT_EQ(w.handle, 0u);
  EXPECT_FALSE(w.keyFocus);
  EXPECT_FALSE(w.focusable);

  struct Case {
    float width, height, hintW, hintH;
  } cases[] = {{0, 0, 100, 100}, {40, 0, 40, 100}, {0, 30, 100, 30}, {-1, -1, 100, 100}, {250, 60, 250, 60}};
  for (const Case& c : cases) {
    w.width = c.width, w.height = c.height;
    EXPECT_EQ(w.SizeHint().width, c.hintW) << c.width;
    EXPECT_EQ(w.SizeHint().height, c.hintH) << c.height;
  }
}

TEST(CustomWidgetTest, ToUiRectCopiesTheFourEdgesInOrder) {
  auto w = MakeCustom();
  const UiRect r = w->ToUiRect();
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.top, 20);
  EXPECT_EQ(r.right, 110);
  EXPECT_EQ(r.bottom, 70);
  // The callbacks get a UiRect pointer, so its layout must be exactly four floats for the flat
  // interface.
  static_assert(sizeof(UiRect) == 16, "the flat interface's rectangle is four floats");
}

TEST(CustomWidgetTest, WithoutCallbacksEventsGetTheirDefaultResults) {
  auto w = MakeCustom();
  EXPECT_TRUE(w->OnMouseDown(At(50, 40)));  // press inside: handled
  EXPECT_TRUE(w->keyFocus);
  EXPECT_FALSE(w->OnMouseUp(HoverAt(50, 40)));         // release: not handled
  EXPECT_TRUE(w->OnMouseMove(HoverAt(50, 40)));        // move: whether hovered
  EXPECT_FALSE(w->OnMouseMove(HoverAt(5, 40)));
  EXPECT_FALSE(w->OnMouseWheel(HoverAt(50, 40, 120)));
  EXPECT_FALSE(w->OnKeyDown(VK_LEFT));
  EXPECT_FALSE(w->OnKeyChar(L'a'));
  EXPECT_FALSE(w->OnMouseDown(At(200, 40)));  // press outside: not handled, focus gone
  EXPECT_FALSE(w->keyFocus);
}

// Each mouse callback gets the handle, the window coordinates and its user pointer, and the
// handler reports exactly whether the callback answered non-zero.
TEST(CustomWidgetTest, MouseCallbacksReceiveTheirArgumentsAndDecideTheResult) {
  // 7 checks that the handler turns the answer into a bool by testing for non-zero, not by
  // comparing with 1.
  for (int answer : {0, 1, 7}) {
    SCOPED_TRACE(answer);
    auto w = MakeCustom();
    Log down, move, up, wheel;
    down.result = move.result = up.result = wheel.result = answer;
    w->mouseDownFn = OnMouse, w->mouseDownUser = &down;
    w->mouseMoveFn = OnMouse, w->mouseMoveUser = &move;
    w->mouseUpFn = OnMouse, w->mouseUpUser = &up;
    w->wheelFn = OnWheel, w->wheelUser = &wheel;

    // Fractional coordinates show the values reach the callback unrounded.
    EXPECT_EQ(w->OnMouseDown(At(30.5f, 45.25f)), answer != 0);
    EXPECT_TRUE(w->keyFocus) << "a press inside takes key focus whatever the callback answers";
    EXPECT_EQ(down.calls, 1);
    EXPECT_EQ(down.handle, 0x1234567890ull);
    EXPECT_EQ(down.x, 30.5f);
    EXPECT_EQ(down.y, 45.25f);
    // At(...) yields a press with the left button down, reported as 1; HoverAt gives 0, as a later
    // test shows.
    EXPECT_EQ(down.button, 1);

    // The move is inside the rectangle, so the hover flag is set whatever the callback returns.
    EXPECT_EQ(w->OnMouseMove(At(40, 50)), answer != 0);
    EXPECT_EQ(move.button, 1);
    EXPECT_TRUE(w->hovered);

    EXPECT_EQ(w->OnMouseWheel(HoverAt(60, 30, -240)), answer != 0);
    EXPECT_EQ(wheel.calls, 1);
    EXPECT_EQ(wheel.delta, -240);
    EXPECT_EQ(wheel.x, 60);

    // The release reports button 0 although the left button was just released.
    EXPECT_EQ(w->OnMouseUp(At(41, 51)), answer != 0);
    // One call per event: the earlier press and move did not reach the release's Log.
    EXPECT_EQ(up.calls, 1);
    EXPECT_EQ(up.button, 0);
    EXPECT_EQ(up.handle, 0x1234567890ull);
  }
}

// HoverAt gives no button state, so even a press that takes focus passes button 0.
TEST(CustomWidgetTest, PressWithLeftButtonUnsetPassesZero) {
  auto w = MakeCustom();
  Log down;
  w->mouseDownFn = OnMouse, w->mouseDownUser = &down;
  w->OnMouseDown(HoverAt(50, 40));
  EXPECT_EQ(down.button, 0);
}

TEST(CustomWidgetTest, PressOutsideClearsKeyFocusWithoutCallingBack) {
  auto w = MakeCustom();
  Log down;
  w->mouseDownFn = OnMouse, w->mouseDownUser = &down;
  w->keyFocus = true;
  // The right and bottom edges are outside.
  for (auto p : {std::array<float, 2>{110, 40}, {50, 70}, {9.9f, 40}, {500, 500}}) {
    w->keyFocus = true;
    EXPECT_FALSE(w->OnMouseDown(At(p[0], p[1])));
    EXPECT_FALSE(w->keyFocus);
  }
  // A press outside never reaches the press callback; it only drops key focus.
  EXPECT_EQ(down.calls, 0);
}

TEST(CustomWidgetTest, MovesAndReleasesOutsideStillReachTheirCallbacks) {
  auto w = MakeCustom();
  Log move, up;
  w->mouseMoveFn = OnMouse, w->mouseMoveUser = &move;
  w->mouseUpFn = OnMouse, w->mouseUpUser = &up;
  w->OnMouseMove(HoverAt(50, 40));
  EXPECT_TRUE(w->hovered);
  // Unlike the press and wheel handlers, the move handler forwards every move, inside the widget
  // or not.
  EXPECT_TRUE(w->OnMouseMove(HoverAt(300, -5)));  // the callback's answer, not the hover state
  EXPECT_FALSE(w->hovered);
  EXPECT_EQ(move.calls, 2);
  EXPECT_EQ(move.x, 300);
  EXPECT_EQ(move.y, -5);
  EXPECT_TRUE(w->OnMouseUp(At(300, -5)));
  EXPECT_EQ(up.calls, 1);
  EXPECT_EQ(up.x, 300);
  EXPECT_EQ(up.button, 0);
}

TEST(CustomWidgetTest, WheelOutsideIsNotOffered) {
  auto w = MakeCustom();
  Log wheel;
  w->wheelFn = OnWheel, w->wheelUser = &wheel;
  // (5, 40) is left of the rectangle, so the wheel callback is skipped and the default false comes
  // back.
  EXPECT_FALSE(w->OnMouseWheel(HoverAt(5, 40, 120)));
  EXPECT_EQ(wheel.calls, 0);
}

TEST(CustomWidgetTest, KeysReachTheirCallbacksOnlyWithKeyFocus) {
  auto w = MakeCustom();
  Log key, ch;
  w->keyDownFn = OnKey, w->keyDownUser = &key;
  w->charFn = OnChar, w->charUser = &ch;

  // Key focus starts false, so both key handlers return false without calling back.
  EXPECT_FALSE(w->OnKeyDown(VK_RETURN));
  EXPECT_FALSE(w->OnKeyChar(L'x'));
  EXPECT_EQ(key.calls + ch.calls, 0);

  w->keyFocus = true;  // what ui_custom_set_focused does
  EXPECT_TRUE(w->OnKeyDown(VK_RETURN));
  // A non-ASCII character checks that the full wchar_t is passed through.
  EXPECT_TRUE(w->OnKeyChar(L'\u00e9'));
  EXPECT_EQ(key.key, VK_RETURN);
  EXPECT_EQ(ch.ch, L'\u00e9');
  EXPECT_EQ(key.handle, 0x1234567890ull);

  // With the callbacks answering 0, the handlers still call them but return false.
  key.result = ch.result = 0;
  EXPECT_FALSE(w->OnKeyDown(VK_SPACE));
  EXPECT_FALSE(w->OnKeyChar(L' '));
  EXPECT_EQ(key.calls, 2);
  EXPECT_EQ(ch.calls, 2);

  // A press elsewhere ends key focus: keys stop reaching the callbacks.
  w->OnMouseDown(At(0, 0));
  EXPECT_FALSE(w->OnKeyDown(VK_RETURN));
  EXPECT_EQ(key.calls, 2);
}

TEST(CustomWidgetTest, NullCallbackGoesBackToTheDefaultResult) {
  auto w = MakeCustom();
  Log log;
  log.result = 0;
  w->mouseDownFn = OnMouse, w->mouseDownUser = &log;
  w->mouseUpFn = OnMouse, w->mouseUpUser = &log;
  // Setting the release callback and then clearing it leaves the default release result, false,
  // even though the Log would answer 1.
  w->mouseUpFn = nullptr;
  log.result = 1;
  EXPECT_FALSE(w->OnMouseUp(HoverAt(50, 40)));
  log.result = 0;
  // The press callback answers 0 here, so a press inside reports not handled, while without a
  // callback it reports handled.
  EXPECT_FALSE(w->OnMouseDown(At(50, 40)));
  w->mouseDownFn = nullptr;
  EXPECT_TRUE(w->OnMouseDown(At(50, 40)));
  // Only the press made while the callback was set reached the Log.
  EXPECT_EQ(log.calls, 1);
}

// ---- Layout ----

struct LayoutLog {
  int calls = 0;
  uint64_t handle = 0;
  UiRect rect{};
  // Saved so the test can check the callback got a pointer to a copy, not to the widget's own
  // rect.
  const void* rectPointer = nullptr;
  D2D1_RECT_F childRectSeen{};
  ui::Widget* child = nullptr;
};

void OnLayout(uint64_t h, const UiRect* r, void* user) {
  LayoutLog& log = *static_cast<LayoutLog*>(user);
  // Reads the child's rectangle during the callback, which proves the base layout had already
  // placed it.
  ++log.calls, log.handle = h, log.rect = *r, log.rectPointer = r;
  log.childRectSeen = log.child->rect;
}

TEST(CustomWidgetTest, LayoutPlacesChildrenFirstThenCallsBackWithACopyOfTheRect) {
  auto w = MakeCustom();
  // Padding 5 on every side puts the child at (15, 25)-(105, 65) inside (10, 20)-(110, 70).
  w->padding = {5, 5, 5, 5};
  auto child = std::make_shared<ui::Widget>();
  w->AddChild(child);
  LayoutLog log;
  log.child = child.get();
  w->layoutFn = OnLayout, w->layoutUser = &log;
  w->DoLayout();
  EXPECT_EQ(log.calls, 1);
  EXPECT_EQ(log.handle, 0x1234567890ull);
  EXPECT_EQ(log.rect.left, 10);
  EXPECT_EQ(log.rect.bottom, 70);
  EXPECT_NE(log.rectPointer, static_cast<const void*>(&w->rect));
  EXPECT_EQ(log.childRectSeen.left, 15);  // the base layout ran before the callback
  EXPECT_EQ(log.childRectSeen.bottom, 65);

  w->layoutFn = nullptr;
  w->rect = D2D1::RectF(0, 0, 40, 40);
  // With no callback the base layout still runs: a 40 by 40 rect minus padding 5 gives a child
  // right edge of 35, and the call count stays 1.
  w->DoLayout();
  EXPECT_EQ(log.calls, 1);
  EXPECT_EQ(child->rect.right, 35);
}

// ---- Drawing ----

using Bgr = std::array<int, 3>;

struct DrawLog {
  int calls = 0;
  uint64_t handle = 0;
  void* renderer = nullptr;
  UiRect rect{};
};

// Draws a red square in the middle of the widget through the renderer it is handed, as a
// flat-interface drawing function would.
void OnDrawRed(uint64_t h, void* renderer, const UiRect* r, void* user) {
  DrawLog& log = *static_cast<DrawLog*>(user);
  ++log.calls, log.handle = h, log.renderer = renderer, log.rect = *r;
  // For (10, 20)-(110, 70) the centre is (60, 45), so the square covers 55 to 65 by 40 to 50.
  const float cx = (r->left + r->right) / 2, cy = (r->top + r->bottom) / 2;
  // The opaque void pointer is cast back to the renderer, which only works because the widget
  // passes the renderer drawing it.
  static_cast<ui::Renderer*>(renderer)->FillRect(D2D1::RectF(cx - 5, cy - 5, cx + 5, cy + 5), D2D1_COLOR_F{1, 0, 0, 1});
}

class CustomWidgetDrawTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(off.Ok()); }
  void Draw(ui::Widget& w) {
    r.BeginDraw();
    // Opaque black marks any pixel the widget left untouched, e.g. (5, 5) outside its rectangle.
    r.Clear(D2D1_COLOR_F{0, 0, 0, 1});
    w.DrawTree(r);
    ASSERT_EQ(r.EndDraw(), S_OK);
    ASSERT_TRUE(off.ReadBack());
  }
  // Channels come back in blue, green, red order, so {0, 0, 255} is red and {255, 0, 0} is blue.
  Bgr Px(int x, int y) const {
    const auto p = off.Pixel(x, y);
    return {p[0], p[1], p[2]};
  }

  ui::Renderer r;
  // 128 by 96 holds the widget's whole rectangle, which ends at (110, 70).
  testsupport::Offscreen off{r, 128, 96};
};

TEST_F(CustomWidgetDrawTest, DrawsTheBaseBackgroundThenTheCallbackWithItsRenderer) {
  auto w = MakeCustom();
  w->bgColor = D2D1_COLOR_F{0, 0, 1, 1};
  DrawLog log;
  w->drawFn = OnDrawRed, w->drawUser = &log;
  Draw(*w);
  EXPECT_EQ(log.calls, 1);
  EXPECT_EQ(log.handle, 0x1234567890ull);
  // The callback gets the address of the very renderer passed to DrawTree.
  EXPECT_EQ(log.renderer, static_cast<void*>(&r));
  EXPECT_EQ(log.rect.right, 110);
  EXPECT_EQ(Px(60, 45), (Bgr{0, 0, 255})) << "callback drawing lies over the background";
  EXPECT_EQ(Px(15, 25), (Bgr{255, 0, 0})) << "base background";
  EXPECT_EQ(Px(5, 5), (Bgr{0, 0, 0}));
}

TEST_F(CustomWidgetDrawTest, WithoutDrawCallbackOnlyTheBackgroundShows) {
  auto w = MakeCustom();
  w->bgColor = D2D1_COLOR_F{0, 1, 0, 1};
  Draw(*w);
  EXPECT_EQ(Px(60, 45), (Bgr{0, 255, 0}));
  // Column 115 is past the right edge at 110, so the background must stop there.
  EXPECT_EQ(Px(115, 45), (Bgr{0, 0, 0}));
}

}  // namespace
