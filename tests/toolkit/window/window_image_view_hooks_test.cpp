// What a toolkit window does for the Direct2D image views of its tree, through its real message
// paths: it keeps repainting while any view (however deep) is loading, captures the mouse while a
// view is pressed and gives it back with the release, and offers the wheel to a visible view on
// the way up from the widget under the pointer, and a view whose window grows keeps its picture
// over the whole view.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>

#include "tests/support/mouse_input.h"
#include "tests/support/toolkit_window.h"
#include "toolkit/widgets/widget.h"
#include "toolkit/window/image_view.h"
#include "toolkit/window/ui_context.h"
#include "toolkit/window/ui_window.h"

namespace {

template <class T>
std::shared_ptr<T> Place(const std::shared_ptr<ui::Widget>& parent, float x, float y, float w, float h) {
  auto child = std::make_shared<T>();
  child->absolute = true;
  child->anchorLeft = x;
  child->anchorTop = y;
  child->width = w;
  child->height = h;
  parent->AddChild(child);
  return child;
}

// Takes every wheel it is offered, so a wheel that reaches it was not meant for a view above.
class WheelSink : public ui::Widget {
 public:
  bool OnMouseWheel(const ui::MouseEvent&) override {
    ++wheels;
    return true;
  }
  int wheels = 0;
};

class WindowImageViewHooksTest : public testsupport::ToolkitWindowTest {
 protected:
  void SetUp() override {
    ToolkitWindowTest::SetUp();
    WindowOptions options;
    options.title = L"views";
    ASSERT_TRUE(Open(options));
  }
  void TearDown() override {
    if (GetCapture()) ReleaseCapture();
    ToolkitWindowTest::TearDown();
  }
  // A view showing a (tiled, bitmap-less) image, so that it takes presses and wheels.
  std::shared_ptr<ui::ImageViewWidget> View(const std::shared_ptr<ui::Widget>& parent, float x, float y, float wd,
                                            float ht) {
    auto view = Place<ui::ImageViewWidget>(parent, x, y, wd, ht);
    ui::Renderer unused;
    view->SetTiled(1000, 800, 0, unused);
    return view;
  }
  // Paints now and tells whether the paint asked for another frame.
  bool PaintAsksForMore() {
    RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    RECT dirty{};
    return GetUpdateRect(hwnd, &dirty, FALSE) != FALSE;
  }
  void Wheel(int x, int y, int delta) { testsupport::SendWheel(hwnd, x, y, delta); }
};

TEST_F(WindowImageViewHooksTest, RepaintsContinuouslyOnlyWhileANestedViewIsLoading) {
  auto panel = Place<ui::Widget>(root, 0, 0, 400, 300);
  auto first = View(panel, 0, 0, 100, 100);
  auto nested = View(panel, 150, 0, 100, 100);
  Show();
  EXPECT_FALSE(PaintAsksForMore());
  nested->SetLoading(true);  // the second view, one level down: the walk must reach it
  EXPECT_TRUE(PaintAsksForMore());
  EXPECT_TRUE(PaintAsksForMore());
  nested->SetLoading(false);
  EXPECT_FALSE(PaintAsksForMore());
  nested->visible = false;  // a hidden view still spins its loader: the window keeps painting
  nested->SetLoading(true);
  EXPECT_TRUE(PaintAsksForMore());
}

TEST_F(WindowImageViewHooksTest, PressOnAViewCapturesTheMouseUntilTheRelease) {
  auto view = View(root, 20, 20, 200, 150);
  auto plain = Place<ui::Widget>(root, 250, 20, 100, 100);
  Show();
  testsupport::SendDown(hwnd, 100, 100);
  EXPECT_EQ(GetCapture(), hwnd);
  EXPECT_TRUE(view->pressed);
  // A drag leaving the window still reaches the view.
  testsupport::SendMove(hwnd, 390, 290, true);
  testsupport::SendUp(hwnd, 390, 290);
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_FALSE(view->pressed);

  testsupport::SendDown(hwnd, 300, 50);  // not a view: no capture
  EXPECT_TRUE(plain->pressed);
  EXPECT_EQ(GetCapture(), nullptr);
  testsupport::SendUp(hwnd, 300, 50);
}

TEST_F(WindowImageViewHooksTest, WheelBubblesFromAChildToTheNearestVisibleView) {
  auto view = View(root, 0, 0, 300, 300);
  auto label = Place<ui::Widget>(view, 10, 10, 50, 20);  // no wheel receiver itself
  auto sink = Place<WheelSink>(root, 320, 0, 80, 80);
  Show();
  const float before = view->Zoom();
  Wheel(20, 15, 120);  // over the label inside the view
  EXPECT_GT(view->Zoom(), before);

  // A widget that is not a view gets no wheel from the window, even one that would take it.
  Wheel(350, 40, 120);
  EXPECT_EQ(sink->wheels, 0);

  const float zoomed = view->Zoom();
  Wheel(150, 150, -120);
  EXPECT_LT(view->Zoom(), zoomed);
}

// At 1:1 the picture is dragged to its top-left corner, then the window grows: the pan comes back
// within its bounds at once, so the picture still covers the whole view (no empty band on the
// left or top), and the viewport is reported for whoever follows it.
TEST_F(WindowImageViewHooksTest, AViewThatGrowsKeepsThePictureOverTheWholeView) {
  auto view = std::make_shared<ui::ImageViewWidget>();
  root->AddChild(view);  // fills the window
  ui::Renderer unused;
  view->SetTiled(2000, 1500, 0, unused);
  int reports = 0;
  float reportedX = 0, reportedY = 0;
  view->onViewport = [&](float, float x, float y) {
    ++reports;
    reportedX = x;
    reportedY = y;
  };
  Show();
  for (int i = 0; i < 4; ++i) {
    testsupport::SendDown(hwnd, 10, 10);
    testsupport::SendMove(hwnd, 390, 290, true);
    testsupport::SendUp(hwnd, 390, 290);
  }
  EXPECT_FLOAT_EQ(view->PanX(), 800);  // (2000 - 400) / 2: the picture's left edge at the view's
  EXPECT_FLOAT_EQ(view->PanY(), 600);
  const int before = reports;

  SetWindowPos(hwnd, nullptr, 0, 0, 1000, 700, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  const D2D1_RECT_F r = view->rect;
  ASSERT_FLOAT_EQ(r.right - r.left, 1000);
  const D2D1_RECT_F box = view->ImageBox();
  EXPECT_FLOAT_EQ(view->PanX(), 500);
  EXPECT_FLOAT_EQ(view->PanY(), 400);
  EXPECT_LE(box.left, r.left);
  EXPECT_LE(box.top, r.top);
  EXPECT_GE(box.right, r.right);
  EXPECT_GE(box.bottom, r.bottom);
  EXPECT_GT(reports, before);
  EXPECT_FLOAT_EQ(reportedX, 500);
  EXPECT_FLOAT_EQ(reportedY, 400);

  // A relayout at the same size leaves a pan set outside the bounds alone.
  view->SetPan(900, 0);
  w->LayoutRoot();
  EXPECT_FLOAT_EQ(view->PanX(), 900);
}

}  // namespace
