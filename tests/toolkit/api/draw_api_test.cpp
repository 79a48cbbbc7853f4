// Custom widgets and immediate drawing through the flat interface, in a real window: callbacks
// driven by the window's own mouse, wheel and key messages, the layout callback and the default
// size, and every drawing function checked in the pixels of the frame it drew.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/mouse_input.h"
#include "tests/toolkit/api/api_window_fixture.h"
#include "toolkit/api/ui_api.h"
#include "toolkit/widgets/label.h"
#include "toolkit/widgets/layouts.h"

namespace {

using apitest::ApiWindowTest;
using apitest::Near;
using apitest::Picture;

// What the callbacks of one custom widget received, in order.
struct Event {
  std::string kind;
  uint64_t widget;
  float x, y, value;
};

struct Recorder {
  std::vector<Event> events;
  int result = 1;
};

int OnDown(uint64_t w, float x, float y, int left, void* u) {
  auto* r = static_cast<Recorder*>(u);
  r->events.push_back({"down", w, x, y, float(left)});
  return r->result;
}
int OnMove(uint64_t w, float x, float y, int left, void* u) {
  auto* r = static_cast<Recorder*>(u);
  r->events.push_back({"move", w, x, y, float(left)});
  return r->result;
}
int OnUp(uint64_t w, float x, float y, int left, void* u) {
  auto* r = static_cast<Recorder*>(u);
  r->events.push_back({"up", w, x, y, float(left)});
  return r->result;
}
int OnWheel(uint64_t w, float x, float y, float delta, void* u) {
  auto* r = static_cast<Recorder*>(u);
  r->events.push_back({"wheel", w, x, y, delta});
  return r->result;
}
int OnKey(uint64_t w, int vk, void* u) {
  auto* r = static_cast<Recorder*>(u);
  r->events.push_back({"key", w, 0, 0, float(vk)});
  return r->result;
}
int OnChar(uint64_t w, wchar_t ch, void* u) {
  auto* r = static_cast<Recorder*>(u);
  r->events.push_back({"char", w, 0, 0, float(ch)});
  return r->result;
}
void OnLayout(uint64_t w, const UiRect* rect, void* u) {
  auto* r = static_cast<Recorder*>(u);
  r->events.push_back({"layout", w, rect->right - rect->left, rect->bottom - rect->top, rect->left});
}

class CustomWidgetTest : public ApiWindowTest {
 protected:
  uint64_t MakeRecorded(float x, float y, float w, float h) {
    const uint64_t handle = PlaceCustom(x, y, w, h);
    ui_custom_on_mouse_down(handle, OnDown, &rec);
    ui_custom_on_mouse_move(handle, OnMove, &rec);
    ui_custom_on_mouse_up(handle, OnUp, &rec);
    ui_custom_on_mouse_wheel(handle, OnWheel, &rec);
    ui_custom_on_key_down(handle, OnKey, &rec);
    ui_custom_on_char(handle, OnChar, &rec);
    return handle;
  }
  void Send(UINT msg, WPARAM wp, LPARAM lp) { SendMessageW(win->Handle(), msg, wp, lp); }
  std::vector<std::string> Kinds() const {
    std::vector<std::string> out;
    for (const Event& e : rec.events) out.push_back(e.kind);
    return out;
  }
  Recorder rec;
};

TEST_F(CustomWidgetTest, MouseCallbacksGetHandlePositionAndButtonFlag) {
  const uint64_t handle = MakeRecorded(40, 30, 100, 80);
  Show();
  testsupport::SendDown(hwnd, Px(60), Px(50));
  testsupport::SendMove(hwnd, Px(200), Px(150), true);  // dragged outside, still its moves
  testsupport::SendUp(hwnd, Px(200), Px(150));
  ASSERT_EQ(Kinds(), (std::vector<std::string>{"down", "move", "up"}));
  for (const Event& e : rec.events) EXPECT_EQ(e.widget, handle);
  EXPECT_FLOAT_EQ(rec.events[0].x, 60);
  EXPECT_FLOAT_EQ(rec.events[0].y, 50);
  EXPECT_EQ(rec.events[0].value, 1);  // left button
  EXPECT_FLOAT_EQ(rec.events[1].x, 200);
  // A release outside still reaches the pressed widget, and its button flag is always 0.
  EXPECT_FLOAT_EQ(rec.events[2].x, 200);
  EXPECT_EQ(rec.events[2].value, 0);
  EXPECT_EQ(ui_custom_get_focused(handle), 1);
}

TEST_F(CustomWidgetTest, PressOutsideClearsTheFocusFlagWithoutCallback) {
  const uint64_t handle = MakeRecorded(40, 30, 100, 80);
  Show();
  ui_custom_set_focused(handle, 1);
  // The root receives this press; the custom widget is offered it directly, as a window offers
  // a press to a widget that loses it.
  ui::Widget* widget = ctx->handles.LookupRaw(handle);
  ui::MouseEvent outside;
  outside.x = 250;
  outside.y = 200;
  outside.leftButton = true;
  EXPECT_FALSE(widget->OnMouseDown(outside));
  EXPECT_EQ(ui_custom_get_focused(handle), 0);
  EXPECT_TRUE(rec.events.empty());

  // Inside, the callback's answer is the result; without a callback the press is handled.
  ui::MouseEvent inside = outside;
  inside.x = 50;
  inside.y = 40;
  rec.result = 0;
  EXPECT_FALSE(widget->OnMouseDown(inside));
  EXPECT_EQ(ui_custom_get_focused(handle), 1);
  ui_custom_on_mouse_down(handle, nullptr, nullptr);
  EXPECT_TRUE(widget->OnMouseDown(inside));
  EXPECT_EQ(rec.events.size(), 1u);
}

// Which widgets the window offers wheel turns to is the window's choice; the widget's own answer
// is tested here.
TEST_F(CustomWidgetTest, WheelOnlyInsideWithItsDelta) {
  const uint64_t handle = MakeRecorded(40, 30, 100, 80);
  Show();
  ui::Widget* widget = ctx->handles.LookupRaw(handle);
  ui::MouseEvent e = testsupport::HoverAt(300, 200, 120);
  EXPECT_FALSE(widget->OnMouseWheel(e));  // outside
  EXPECT_TRUE(rec.events.empty());
  e.x = 50;
  e.y = 40;
  e.wheelDelta = -240;
  EXPECT_TRUE(widget->OnMouseWheel(e));
  ASSERT_EQ(Kinds(), (std::vector<std::string>{"wheel"}));
  EXPECT_EQ(rec.events[0].widget, handle);
  EXPECT_FLOAT_EQ(rec.events[0].value, -240);
  EXPECT_FLOAT_EQ(rec.events[0].x, 50);
  ui_custom_on_mouse_wheel(handle, nullptr, nullptr);
  EXPECT_FALSE(widget->OnMouseWheel(e));  // inside, but no callback
}

TEST_F(CustomWidgetTest, KeysReachOnlyAFocusedWidgetWithTheFlagSet) {
  const uint64_t handle = MakeRecorded(40, 30, 100, 80);
  ctx->handles.LookupRaw(handle)->focusable = true;
  Show();
  Send(WM_KEYDOWN, 'A', 0);  // not focused yet
  EXPECT_TRUE(rec.events.empty());

  testsupport::SendDown(hwnd, Px(60), Px(50));
  testsupport::SendUp(hwnd, Px(60), Px(50));
  rec.events.clear();
  Send(WM_KEYDOWN, VK_LEFT, 0);
  Send(WM_CHAR, L'\x00e9', 0);
  ASSERT_EQ(Kinds(), (std::vector<std::string>{"key", "char"}));
  EXPECT_EQ(rec.events[0].value, VK_LEFT);
  EXPECT_EQ(rec.events[1].value, 0xE9);

  // The widget keeps the window's focus, but its own flag now says no.
  ui_custom_set_focused(handle, 0);
  rec.events.clear();
  Send(WM_KEYDOWN, VK_LEFT, 0);
  Send(WM_CHAR, L'x', 0);
  EXPECT_TRUE(rec.events.empty());
}

TEST_F(CustomWidgetTest, LayoutCallbackAndTheDefaultSize) {
  auto box = std::make_shared<ui::VBoxWidget>();
  box->crossAlign = ui::kCrossStart;
  root = box;
  const uint64_t handle = ui_custom();
  ui_custom_on_layout(handle, OnLayout, &rec);
  box->AddChild(ctx->handles.Lookup(handle));
  Show();
  ASSERT_FALSE(rec.events.empty());
  const Event& e = rec.events.back();
  EXPECT_EQ(e.kind, "layout");
  EXPECT_EQ(e.widget, handle);
  EXPECT_FLOAT_EQ(e.x, 100);  // width
  EXPECT_FLOAT_EQ(e.y, 100);  // height

  // Every layout pass calls it again with the new rectangle.
  ctx->handles.LookupRaw(handle)->width = 64;
  const size_t before = rec.events.size();
  win->LayoutRoot();
  ASSERT_GT(rec.events.size(), before);
  EXPECT_FLOAT_EQ(rec.events.back().x, 64);
}

TEST_F(CustomWidgetTest, WrongOrUnknownHandlesAreIgnored) {
  auto label = std::make_shared<ui::LabelWidget>(L"not custom");
  const uint64_t labelHandle = ctx->handles.Insert(label);
  for (const uint64_t h : {labelHandle, uint64_t(0), uint64_t(999999)}) {
    ui_custom_on_draw(h, nullptr, nullptr);
    ui_custom_on_mouse_down(h, OnDown, &rec);
    ui_custom_on_key_down(h, OnKey, &rec);
    ui_custom_set_focused(h, 1);
    EXPECT_EQ(ui_custom_get_focused(h), 0);
  }
  const uint64_t a = ui_custom(), b = ui_custom();
  EXPECT_NE(a, 0u);
  EXPECT_GT(b, a);
}

// ---- Immediate drawing ----

struct Scene {
  void (*paint)(void* renderer, const UiRect& rect, Scene& self);
  float measuredShort = -1, measuredLong = -1;
  std::vector<uint8_t> pixels;
};

void RunScene(uint64_t, void* renderer, const UiRect* rect, void* user) {
  auto* scene = static_cast<Scene*>(user);
  scene->paint(renderer, *rect, *scene);
}

const UiColor kWhite{1, 1, 1, 1}, kRed{1, 0, 0, 1}, kBlue{0, 0, 1, 1}, kGreen{0, 1, 0, 1}, kBlack{0, 0, 0, 1};

class DrawApiTest : public ApiWindowTest {
 protected:
  Picture Paint(Scene& scene) {
    const uint64_t custom = PlaceCustom(0, 0, 300, 200);
    ui_custom_on_draw(custom, RunScene, &scene);
    Show();
    return Capture();
  }
  const uint8_t* At(const Picture& p, float x, float y) const { return p.At(Px(x), Px(y)); }
};

TEST_F(DrawApiTest, ShapesLandWhereTheyWereDrawn) {
  Scene scene;
  scene.paint = [](void* r, const UiRect&, Scene&) {
    ui_draw_fill_rect(r, UiRect{0, 0, 300, 200}, kWhite);
    ui_draw_fill_rect(r, UiRect{10, 10, 60, 60}, kRed);
    ui_draw_rect(r, UiRect{80, 10, 130, 60}, kBlue, 4);
    ui_draw_fill_rounded_rect(r, UiRect{150, 10, 200, 60}, 20, 20, kGreen);
    ui_draw_rounded_rect(r, UiRect{220, 10, 270, 60}, 8, 8, kBlack, 2);
    ui_draw_line(r, 10, 100, 290, 100, kRed, 6);
  };
  Picture p = Paint(scene);
  ASSERT_GT(p.width, 0);
  EXPECT_TRUE(Near(At(p, 35, 35), 255, 0, 0));
  EXPECT_TRUE(Near(At(p, 5, 5), 255, 255, 255));
  EXPECT_TRUE(Near(At(p, 80.5f, 35), 0, 0, 255));   // the outline
  EXPECT_TRUE(Near(At(p, 105, 35), 255, 255, 255));  // its inside stays empty
  EXPECT_TRUE(Near(At(p, 175, 35), 0, 255, 0));
  EXPECT_TRUE(Near(At(p, 151, 11), 255, 255, 255));  // the rounded corner is cut away
  EXPECT_TRUE(Near(At(p, 245, 10.5f), 0, 0, 0, 40));
  EXPECT_TRUE(Near(At(p, 245, 35), 255, 255, 255));
  EXPECT_TRUE(Near(At(p, 150, 100), 255, 0, 0));
  EXPECT_TRUE(Near(At(p, 150, 110), 255, 255, 255));
}

TEST_F(DrawApiTest, ClipLimitsTheDrawingBetweenPushAndPop) {
  Scene scene;
  scene.paint = [](void* r, const UiRect&, Scene&) {
    ui_draw_fill_rect(r, UiRect{0, 0, 300, 200}, kWhite);
    ui_draw_push_clip(r, UiRect{50, 50, 100, 100});
    ui_draw_fill_rect(r, UiRect{0, 0, 300, 200}, kBlue);
    ui_draw_pop_clip(r);
    ui_draw_fill_rect(r, UiRect{200, 150, 220, 170}, kRed);  // after the pop: unclipped
  };
  Picture p = Paint(scene);
  EXPECT_TRUE(Near(At(p, 75, 75), 0, 0, 255));
  EXPECT_TRUE(Near(At(p, 40, 75), 255, 255, 255));
  EXPECT_TRUE(Near(At(p, 110, 110), 255, 255, 255));
  EXPECT_TRUE(Near(At(p, 210, 160), 255, 0, 0));
}

TEST_F(DrawApiTest, BitmapIsStretchedIntoItsDestination) {
  Scene scene;
  // 2 x 2 premultiplied B, G, R, A with a padded stride of 12 bytes: red, green / blue, white.
  scene.pixels = {0, 0, 255, 255, 0, 255, 0, 255, 9, 9, 9, 9, 255, 0, 0, 255, 255, 255, 255, 255, 9, 9, 9, 9};
  scene.paint = [](void* r, const UiRect&, Scene& s) {
    ui_draw_fill_rect(r, UiRect{0, 0, 300, 200}, kBlack);
    ui_draw_bitmap(r, s.pixels.data(), 2, 2, 12, UiRect{100, 50, 180, 130});
    // Nothing for a zero height, null pixels or a negative width.
    ui_draw_bitmap(r, s.pixels.data(), 2, 0, 12, UiRect{0, 0, 300, 40});
    ui_draw_bitmap(r, nullptr, 2, 2, 12, UiRect{0, 0, 300, 40});
    ui_draw_bitmap(r, s.pixels.data(), -2, 2, 12, UiRect{0, 0, 300, 40});
  };
  Picture p = Paint(scene);
  EXPECT_TRUE(Near(At(p, 105, 55), 255, 0, 0, 12));
  EXPECT_TRUE(Near(At(p, 175, 55), 0, 255, 0, 12));
  EXPECT_TRUE(Near(At(p, 105, 125), 0, 0, 255, 12));
  EXPECT_TRUE(Near(At(p, 175, 125), 255, 255, 255, 12));
  EXPECT_TRUE(Near(At(p, 95, 90), 0, 0, 0));
  for (float x : {5.0f, 150.0f, 295.0f}) EXPECT_TRUE(Near(At(p, x, 20), 0, 0, 0)) << x;
}

TEST_F(DrawApiTest, BitmapWithTheDefaultStride) {
  Scene scene;
  scene.pixels = {0, 0, 255, 255, 0, 255, 0, 255};  // one row: red, green
  scene.paint = [](void* r, const UiRect&, Scene& s) {
    ui_draw_fill_rect(r, UiRect{0, 0, 300, 200}, kBlack);
    ui_draw_bitmap(r, s.pixels.data(), 2, 1, 0, UiRect{0, 0, 200, 20});
  };
  Picture p = Paint(scene);
  EXPECT_TRUE(Near(At(p, 5, 10), 255, 0, 0, 12));
  EXPECT_TRUE(Near(At(p, 195, 10), 0, 255, 0, 12));
}

// A picture far larger than its destination (a minimap of a huge image) is reduced before it is
// drawn: its halves stay where they were, and a pattern finer than the screen comes out as its mean
// instead of as whichever pixels the samples hit.
TEST_F(DrawApiTest, ALargeBitmapDrawnSmallShowsItsPartsAndTheMeanOfFineDetail) {
  Scene scene;
  constexpr int kW = 2000, kH = 1000;
  scene.pixels.resize(size_t(kW) * kH * 4);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      uint8_t* px = &scene.pixels[(size_t(y) * kW + x) * 4];
      if (y < kH / 2) {
        // Top: left half red, right half blue.
        px[0] = x < kW / 2 ? 0 : 255;
        px[1] = 0;
        px[2] = x < kW / 2 ? 255 : 0;
      } else {
        // Bottom: a one-pixel checkerboard of black and white.
        px[0] = px[1] = px[2] = ((x + y) % 2) ? 255 : 0;
      }
      px[3] = 255;
    }
  scene.paint = [](void* r, const UiRect&, Scene& s) {
    ui_draw_fill_rect(r, UiRect{0, 0, 300, 200}, kBlack);
    ui_draw_bitmap(r, s.pixels.data(), kW, kH, 0, UiRect{50, 50, 250, 150});
  };
  Picture p = Paint(scene);
  EXPECT_TRUE(Near(At(p, 80, 70), 255, 0, 0, 12));
  EXPECT_TRUE(Near(At(p, 220, 70), 0, 0, 255, 12));
  for (float x : {70.0f, 150.0f, 230.0f}) EXPECT_TRUE(Near(At(p, x, 130), 128, 128, 128, 24)) << x;
}

int InkColumns(const Picture& p, int x0, int x1, int y0, int y1) {
  int columns = 0;
  for (int x = x0; x < x1; ++x) {
    for (int y = y0; y < y1; ++y) {
      if (p.At(x, y)[1] < 128) {
        ++columns;
        break;
      }
    }
  }
  return columns;
}

int FirstInk(const Picture& p, int y0, int y1) {
  for (int x = 0; x < p.width; ++x)
    for (int y = y0; y < y1; ++y)
      if (p.At(x, y)[1] < 128) return x;
  return -1;
}

TEST_F(DrawApiTest, TextIsDrawnAlignedAndMeasured) {
  Scene scene;
  scene.paint = [](void* r, const UiRect&, Scene& s) {
    ui_draw_fill_rect(r, UiRect{0, 0, 300, 200}, kWhite);
    ui_draw_text(r, L"Hello", UiRect{0, 0, 300, 40}, kBlack, 20);
    ui_draw_text_ex(r, L"Hello", UiRect{0, 50, 300, 90}, kBlack, 20, 1, 0);   // trailing
    ui_draw_text_ex(r, L"Hello", UiRect{0, 100, 300, 140}, kBlack, 20, 2, 1);  // centre, bold
    ui_draw_text(r, nullptr, UiRect{0, 150, 300, 200}, kBlack, 20);
    s.measuredShort = ui_draw_measure_text(r, L"Hi", 20);
    s.measuredLong = ui_draw_measure_text(r, L"Hi there, world", 20);
  };
  Picture p = Paint(scene);
  const int leading = FirstInk(p, 0, Px(40));
  const int trailing = FirstInk(p, Px(50), Px(90));
  const int centred = FirstInk(p, Px(100), Px(140));
  ASSERT_GE(leading, 0);
  EXPECT_LT(leading, Px(10));
  EXPECT_GT(trailing, Px(200));
  EXPECT_GT(centred, Px(100));
  EXPECT_LT(centred, trailing);
  // Bold ink is heavier than regular ink of the same text.
  EXPECT_GT(InkColumns(p, 0, p.width, Px(100), Px(140)), InkColumns(p, 0, p.width, 0, Px(40)));
  EXPECT_EQ(InkColumns(p, 0, p.width, Px(150), Px(200)), 0);  // the null text
  EXPECT_GT(scene.measuredShort, 0);
  EXPECT_GT(scene.measuredLong, scene.measuredShort * 3);
}

TEST(DrawApiNullTest, NullRendererDoesNothing) {
  const UiRect r{0, 0, 10, 10};
  ui_draw_fill_rect(nullptr, r, kRed);
  ui_draw_rect(nullptr, r, kRed, 1);
  ui_draw_fill_rounded_rect(nullptr, r, 2, 2, kRed);
  ui_draw_rounded_rect(nullptr, r, 2, 2, kRed, 1);
  ui_draw_line(nullptr, 0, 0, 1, 1, kRed, 1);
  ui_draw_text(nullptr, L"x", r, kRed, 12);
  ui_draw_text_ex(nullptr, L"x", r, kRed, 12, 2, 1);
  const uint8_t px[4] = {0, 0, 0, 255};
  ui_draw_bitmap(nullptr, px, 1, 1, 0, r);
  ui_draw_push_clip(nullptr, r);
  ui_draw_pop_clip(nullptr);
  EXPECT_EQ(ui_draw_measure_text(nullptr, L"x", 12), 0.0f);
}

}  // namespace
