// What ui::UiWindowImpl draws outside its tree: toasts (their state machine in timer ticks and
// their geometry), the tooltip's timer and placement (moved inside the window at its edges), and
// the debug highlight, checked through the window's state and screenshots.
#include <windows.h>
#include <wincodec.h>
#include <wrl/client.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/fixtures.h"
#include "toolkit/widgets/widget.h"
#include "toolkit/window/ui_context.h"
#include "toolkit/window/ui_window.h"
#include "tests/toolkit/window/window_test_access.h"

namespace {

using Access = ui::UiWindowTestAccess;
using Phase = ui::WindowToast::Phase;
constexpr UINT_PTR kToastTimer = 0xCA15, kTooltipTimer = 9999;

std::shared_ptr<ui::Widget> Place(const std::shared_ptr<ui::Widget>& parent, float x, float y, float w, float h) {
  auto child = std::make_shared<ui::Widget>();
  child->absolute = true;
  child->anchorLeft = x;
  child->anchorTop = y;
  child->width = w;
  child->height = h;
  parent->AddChild(child);
  return child;
}

// Pixel (x, y) of a PNG as straight B, G, R, A.
std::array<int, 4> PngPixel(const std::wstring& path, UINT x, UINT y) {
  using Microsoft::WRL::ComPtr;
  IWICImagingFactory* wic = ui::GetContext()->WICFactory();
  ComPtr<IWICBitmapDecoder> decoder;
  ComPtr<IWICBitmapFrameDecode> frame;
  ComPtr<IWICFormatConverter> converter;
  uint8_t px[4] = {};
  const WICRect one{INT(x), INT(y), 1, 1};
  if (FAILED(wic->CreateDecoderFromFilename(path.c_str(), nullptr, GENERIC_READ, WICDecodeMetadataCacheOnDemand,
                                            &decoder)) ||
      FAILED(decoder->GetFrame(0, &frame)) || FAILED(wic->CreateFormatConverter(&converter)) ||
      FAILED(converter->Initialize(frame.Get(), GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr, 0,
                                   WICBitmapPaletteTypeCustom)) ||
      FAILED(converter->CopyPixels(&one, 4, 4, px)))
    return {-1, -1, -1, -1};
  return {px[0], px[1], px[2], px[3]};
}

class WindowOverlayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ctx->Init());
    root = std::make_shared<ui::Widget>();
    auto window = std::make_unique<ui::UiWindowImpl>();
    ASSERT_TRUE(window->Create(L"overlay", 400, 600, {.x = 20, .y = 20, .borderless = true, .noLayered = true}));
    w = window.get();
    w->id = ctx->RegisterWindow(std::move(window));
    hwnd = w->Handle();
  }
  void TearDown() override { ctx->Shutdown(); }
  void Show() {
    w->SetRoot(root);
    w->PrepareRT();
    w->ShowImmediate();
  }
  void Tick(UINT_PTR id, int times = 1) {
    for (int i = 0; i < times; ++i) SendMessageW(hwnd, WM_TIMER, id, 0);
  }
  std::wstring Shot(const wchar_t* name) {
    wchar_t dir[MAX_PATH];
    GetTempPathW(MAX_PATH, dir);
    const std::wstring path = std::wstring(dir) + name;
    w->OnPaint();
    EXPECT_EQ(w->Screenshot(path.c_str()), 0);
    return path;
  }

  ui::Context* ctx = ui::GetContext();
  std::shared_ptr<ui::Widget> root;
  ui::UiWindowImpl* w = nullptr;
  HWND hwnd = nullptr;
};

// Appearing 13 ticks, holding duration / 16 ticks rounded up, disappearing 17 ticks.
TEST_F(WindowOverlayTest, ToastLifeInTicks) {
  Show();
  struct Case {
    int durationMs, holdTicks;
  } cases[] = {{2000, 125}, {1, 1}, {40, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.durationMs);
    w->ShowToast(L"Saved", c.durationMs, 0, 1);
    EXPECT_EQ(Access::ToastPhase(*w), Phase::Entering);
    EXPECT_TRUE(Access::ToastTimerRunning(*w));
    Tick(kToastTimer, 12);
    EXPECT_EQ(Access::ToastPhase(*w), Phase::Entering);
    Tick(kToastTimer);
    EXPECT_EQ(Access::ToastPhase(*w), Phase::Holding);
    Tick(kToastTimer, c.holdTicks - 1);
    EXPECT_EQ(Access::ToastPhase(*w), Phase::Holding);
    Tick(kToastTimer);
    EXPECT_EQ(Access::ToastPhase(*w), Phase::Leaving);
    Tick(kToastTimer, 16);
    EXPECT_EQ(Access::ToastPhase(*w), Phase::Leaving);
    EXPECT_GT(Access::ToastProgress(*w), 0);
    Tick(kToastTimer);
    EXPECT_EQ(Access::ToastPhase(*w), Phase::Hidden);
    EXPECT_TRUE(Access::ToastText(*w).empty());
    EXPECT_FALSE(Access::ToastTimerRunning(*w));
  }
}

TEST_F(WindowOverlayTest, NewToastReplacesTheHoldingOne) {
  Show();
  w->ShowToast(L"First", 2000, 2, 0);
  Tick(kToastTimer, 20);
  ASSERT_EQ(Access::ToastPhase(*w), Phase::Holding);
  w->ShowToast(L"Second", 2000, 2, 0);
  EXPECT_EQ(Access::ToastPhase(*w), Phase::Entering);
  EXPECT_EQ(Access::ToastProgress(*w), 0);
  EXPECT_EQ(Access::ToastText(*w), L"Second");
}

TEST_F(WindowOverlayTest, ToastGeometry) {
  Show();
  struct Case {
    int position, icon;
    float progress, wantTop, wantWidth;
  } cases[] = {
      {2, 1, 1, 506, 164}, {2, 1, 0, 600, 164}, {0, 0, 1, 50, 140},   {0, 0, 0, -44, 140},
      {1, 4, 1, 283, 164}, {1, 4, 0, 283, 164}, {1, -1, 0, 283, 140},
  };
  for (const Case& c : cases) {
    w->ShowToast(L"x", 2000, c.position, c.icon);
    Access::SetToastProgress(*w, c.progress);
    const D2D1_RECT_F box = Access::ToastBox(*w, 100, 400, 600);
    EXPECT_FLOAT_EQ(box.top, c.wantTop) << c.position << " " << c.progress;
    EXPECT_FLOAT_EQ(box.right - box.left, c.wantWidth);
    EXPECT_FLOAT_EQ(box.bottom - box.top, 34);
    EXPECT_FLOAT_EQ((box.left + box.right) / 2, 200);
  }
}

// The toast is drawn after everything else: a dark box over the tree at its resting place.
TEST_F(WindowOverlayTest, ToastIsDrawnAboveTheTree) {
  auto fill = Place(root, 0, 0, 400, 600);
  fill->bgColor = D2D1::ColorF(1, 1, 1, 1);
  Show();
  w->ShowToast(L"Copied", 2000, 1, 0);
  Tick(kToastTimer, 13);
  const auto px = PngPixel(Shot(L"window_toast.png"), 200 - 30, 300 - 10);
  EXPECT_LT(px[2], 80);  // the box's dark fill over the white widget
  EXPECT_EQ(px[3], 255);
}

TEST_F(WindowOverlayTest, TooltipAfterRestingOnAWidget) {
  Place(root, 0, 0, 400, 600)->bgColor = D2D1::ColorF(0.1f, 0.1f, 0.1f, 1);
  auto tipped = Place(root, 100, 100, 60, 30);
  tipped->tooltip = L"Rotate";
  auto neighbour = Place(root, 200, 100, 60, 30);
  Show();
  SendMessageW(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(110, 110));
  EXPECT_TRUE(Access::TooltipTimerRunning(*w));
  SendMessageW(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(210, 110));  // moved on before the timer fired
  EXPECT_FALSE(Access::TooltipTimerRunning(*w));
  Tick(kTooltipTimer);
  EXPECT_FALSE(Access::TooltipVisible(*w));

  SendMessageW(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(110, 110));
  Tick(kTooltipTimer);
  EXPECT_TRUE(Access::TooltipVisible(*w));
  // Drawn centred under the widget: the light theme's near-white box 4 DIPs below it.
  const std::wstring shot = Shot(L"window_tooltip.png");
  EXPECT_GT(PngPixel(shot, 130, 130 + 4 + 13)[2], 230);
  EXPECT_LT(PngPixel(shot, 130, 130 + 4 + 40)[2], 40);  // the box ends 26 DIPs down
  SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(110, 110));  // a press hides it
  SendMessageW(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(110, 110));
  EXPECT_FALSE(Access::TooltipVisible(*w));
}

// The light box of a shown tooltip over a dark window, found in a screenshot: its outer edges in
// DIPs (right and bottom exclusive); all -1 when nothing light is drawn. The window's own
// one-DIP border is not looked at.
struct LightBox {
  int left = -1, top = -1, right = -1, bottom = -1;
};
LightBox FindLightBox(const std::wstring& png) {
  int width = 0, height = 0;
  const std::vector<uint8_t> px = testsupport::ReadPngBgra(png, &width, &height);
  LightBox box;
  for (int y = 1; y < height - 1; ++y) {
    for (int x = 1; x < width - 1; ++x) {
      if (px[(size_t(y) * width + x) * 4 + 2] < 200) continue;
      if (box.left < 0 || x < box.left) box.left = x;
      if (box.top < 0) box.top = y;
      box.right = std::max(box.right, x + 1);
      box.bottom = y + 1;
    }
  }
  return box;
}

// A tooltip whose box would cross the window's right or bottom edge is moved inside it: left to
// end 4 DIPs from the right edge, above its widget at the bottom; at the left edge it starts 4
// DIPs in.
TEST_F(WindowOverlayTest, TooltipNearTheEdgesStaysInsideTheWindow) {
  Place(root, 0, 0, 400, 600)->bgColor = D2D1::ColorF(0.1f, 0.1f, 0.1f, 1);
  enum class Across { Centred, EndsAtRight, StartsAtLeft };
  enum class Up { Below, Above };
  struct Case {
    const char* where;
    float x, y;  // the widget's top left; every widget is 60 x 30
    Across across;
    Up up;
  };
  const Case cases[] = {
      {"right edge", 340, 100, Across::EndsAtRight, Up::Below},
      {"bottom edge", 170, 570, Across::Centred, Up::Above},
      {"bottom right corner", 340, 570, Across::EndsAtRight, Up::Above},
      {"left edge", 0, 100, Across::StartsAtLeft, Up::Below},
  };
  std::vector<std::shared_ptr<ui::Widget>> widgets;
  for (const Case& c : cases) {
    widgets.push_back(Place(root, c.x, c.y, 60, 30));
    widgets.back()->tooltip = L"Rotate the picture a quarter turn clockwise";
  }
  Show();
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.where);
    SendMessageW(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(int(c.x) + 30, int(c.y) + 15));
    Tick(kTooltipTimer);
    ASSERT_TRUE(Access::TooltipVisible(*w));
    const LightBox box = FindLightBox(Shot(L"window_tooltip_edge.png"));
    ASSERT_GE(box.left, 0);
    EXPECT_GT(box.right - box.left, 120) << "the whole text's width";
    EXPECT_NEAR(box.bottom - box.top, 26, 1);
    if (c.across == Across::EndsAtRight) EXPECT_NEAR(box.right, 400 - 4, 1);
    if (c.across == Across::StartsAtLeft) EXPECT_NEAR(box.left, 4, 1);
    if (c.across == Across::Centred) EXPECT_NEAR(box.left + box.right, 2 * (c.x + 30), 2);
    if (c.up == Up::Above) EXPECT_NEAR(box.bottom, c.y - 4, 1);
    if (c.up == Up::Below) EXPECT_NEAR(box.top, c.y + 30 + 4, 1);
    EXPECT_GE(box.left, 4 - 1);
    EXPECT_LE(box.right, 400 - 4 + 1);
    EXPECT_LE(box.bottom, 600 - 4 + 1);
  }
}

TEST_F(WindowOverlayTest, DebugHighlightFramesTheWidgetWithThatId) {
  auto target = Place(root, 50, 50, 100, 100);
  target->id = "target";
  Show();
  w->SetDebugHighlight("target");
  const std::wstring shot = Shot(L"window_highlight.png");
  const auto edge = PngPixel(shot, 100, 50);
  EXPECT_GT(edge[2], 200);  // red frame
  EXPECT_LT(edge[1], 80);
  const auto inside = PngPixel(shot, 100, 100);
  w->SetDebugHighlight(nullptr);
  const auto cleared = PngPixel(Shot(L"window_highlight_off.png"), 100, 50);
  EXPECT_EQ(cleared, inside);
  w->SetDebugHighlight("nothing-has-this-id");
  EXPECT_EQ(PngPixel(Shot(L"window_highlight_none.png"), 100, 50), inside);
}

}  // namespace
