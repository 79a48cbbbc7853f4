// The renderer's device, target, frame, brush cache, primitives and layers, on real windows and
// offscreen targets.
#include "toolkit/render/renderer.h"

#include <gtest/gtest.h>

#include "tests/support/offscreen.h"
#include "tests/support/renderer_access.h"

using Microsoft::WRL::ComPtr;
using ui::Renderer;
using ui::RendererTestAccess;

namespace {

// Opaque RGBA colours for drawing. Read-back pixels come out blue first (B, G, R, A), so red reads
// {0, 0, 255, 255} and blue reads {255, 0, 0, 255}.
const D2D1_COLOR_F kRed{1, 0, 0, 1}, kWhite{1, 1, 1, 1}, kBlue{0, 0, 1, 1};

// Owns a borderless popup window of w x h at the screen origin and destroys it with the object.
// Copying is deleted so that only one owner ever destroys the handle.
struct TestWindow {
  HWND hwnd = nullptr;
  explicit TestWindow(int w = 160, int h = 120) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"TalvoRendererTest";
    // A second TestWindow's registration fails because the class already exists. The result is
    // ignored, and CreateWindowExW uses the class that is already registered.
    RegisterClassW(&wc);
    hwnd = CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP, 0, 0, w, h, nullptr, nullptr, wc.hInstance, nullptr);
  }
  ~TestWindow() { DestroyWindow(hwnd); }
  TestWindow(const TestWindow&) = delete;
  TestWindow& operator=(const TestWindow&) = delete;
};

// With no target, GetBrush returns null and every drawing call, Resize and FlushAndTrimGpu must
// return without effect. The target is still null at the end.
TEST(RendererTest, WithoutTargetNothingIsDrawnAndNothingCrashes) {
  Renderer r;
  EXPECT_EQ(r.RT(), nullptr);
  EXPECT_EQ(r.GetBrush(kRed), nullptr);
  r.FillRect({0, 0, 10, 10}, kRed);
  r.FillRoundedRect({0, 0, 10, 10}, 2, 2, kRed);
  r.DrawRect({0, 0, 10, 10}, kRed, 1);
  r.DrawRoundedRect({0, 0, 10, 10}, 2, 2, kRed, 1);
  r.DrawLine(0, 0, 10, 10, kRed, 1);
  r.Resize(100, 100);  // no swap chain: nothing changes
  r.FlushAndTrimGpu();
  EXPECT_EQ(r.RT(), nullptr);
}

// An Init with any factory null returns false and leaves the one cached red brush alone. A full
// Init succeeds and empties the cache.
TEST(RendererTest, InitRejectsMissingFactoriesAndKeepsCaches) {
  Renderer r;
  testsupport::Offscreen off(r, 16, 16);
  ASSERT_TRUE(off.Ok());
  r.GetBrush(kRed);
  ASSERT_EQ(RendererTestAccess::BrushCount(r), 1u);
  EXPECT_FALSE(r.Init(nullptr, r.DWFactory(), r.WICFactory()));
  EXPECT_FALSE(r.Init(r.Factory(), nullptr, r.WICFactory()));
  EXPECT_FALSE(r.Init(r.Factory(), r.DWFactory(), nullptr));
  EXPECT_EQ(RendererTestAccess::BrushCount(r), 1u);
  EXPECT_TRUE(r.Init(r.Factory(), r.DWFactory(), r.WICFactory()));
  EXPECT_EQ(RendererTestAccess::BrushCount(r), 0u);
}

// Equal colours give the very same brush object. 0 and -0 compare equal as floats but differ in
// the sign bit, so they get two entries, three in all with red.
TEST(RendererTest, BrushCacheIsKeyedByExactBits) {
  Renderer r;
  testsupport::Offscreen off(r, 16, 16);
  ASSERT_TRUE(off.Ok());
  auto a = r.GetBrush(kRed), b = r.GetBrush(kRed);
  EXPECT_EQ(a.Get(), b.Get());
  auto zero = r.GetBrush({0, 0, 0, 0}), negZero = r.GetBrush({-0.0f, 0, 0, 0});
  EXPECT_NE(zero.Get(), negZero.Get());
  EXPECT_EQ(RendererTestAccess::BrushCount(r), 3u);
}

TEST(RendererTest, ColorKeyHashIsFnv1aOverTheFourWords) {
  // FNV-1a 64 of four zero words: each step multiplies by the prime after XOR with 0.
  uint64_t h = 0xCBF29CE484222325ull;
  for (int i = 0; i < 4; ++i) h *= 0x100000001B3ull;
  // A default ColorKey is expected to hash like four zero words, truncated to size_t.
  EXPECT_EQ(Renderer::ColorKeyHash{}(Renderer::ColorKey{}), size_t(h));
}

TEST(RendererTest, WindowTargetDrawsPresentsAndResizes) {
  TestWindow w;
  Renderer r;
  testsupport::Offscreen factories(r, 1, 1);  // gives the renderer factories of its own
  ASSERT_TRUE(factories.Ok());
  ASSERT_TRUE(r.CreateRenderTarget(w.hwnd));
  ASSERT_NE(r.RT(), nullptr);
  auto before = r.GetBrush(kRed);

  // A one-shot request: EndDraw clears it, as the check after the frame shows.
  r.presentNoVsyncOnce = true;
  r.BeginDraw();
  r.Clear(kWhite);
  r.FillRect({10, 10, 50, 50}, kRed);
  EXPECT_EQ(r.EndDraw(), S_OK);
  EXPECT_FALSE(r.presentNoVsyncOnce);

  // Resize must rebuild the buffers at 320 x 200, keep the flip-sequential swap effect, and drop
  // the brushes made for the old buffers.
  r.Resize(320, 200);
  DXGI_SWAP_CHAIN_DESC1 desc{};
  RendererTestAccess::SwapChain(r)->GetDesc1(&desc);
  EXPECT_EQ(desc.Width, 320u);
  EXPECT_EQ(desc.Height, 200u);
  EXPECT_EQ(desc.SwapEffect, DXGI_SWAP_EFFECT_FLIP_SEQUENTIAL);
  EXPECT_NE(r.GetBrush(kRed).Get(), before.Get());  // Resize empties the brush cache
  r.BeginDraw();
  r.Clear(kWhite);
  EXPECT_EQ(r.EndDraw(), S_OK);

  auto afterResize = r.GetBrush(kBlue);
  // Making the target again on the same window also empties the brush cache, so the blue brush
  // comes back as a new object.
  ASSERT_TRUE(r.CreateRenderTarget(w.hwnd));
  EXPECT_NE(r.GetBrush(kBlue).Get(), afterResize.Get());
}

// Each renderer has factories of its own, yet both window targets report one ID2D1Device, and
// SharedD2DDevice keeps the same pointer after the second target is made.
TEST(RendererTest, WindowsShareOneDirect2DDevice) {
  TestWindow w1, w2;
  Renderer r1, r2;
  testsupport::Offscreen f1(r1, 1, 1), f2(r2, 1, 1);
  ASSERT_TRUE(r1.CreateRenderTarget(w1.hwnd));
  ID2D1Device* shared = Renderer::SharedD2DDevice();
  ASSERT_TRUE(r2.CreateRenderTarget(w2.hwnd));
  EXPECT_EQ(Renderer::SharedD2DDevice(), shared);
  ComPtr<ID2D1Device> d1, d2;
  r1.RT()->GetDevice(&d1);
  r2.RT()->GetDevice(&d2);
  EXPECT_EQ(d1.Get(), d2.Get());
}

TEST(RendererTest, PrimitivesClipsAndLayers) {
  Renderer r;
  testsupport::Offscreen off(r, 100, 80);
  ASSERT_TRUE(off.Ok());
  r.BeginDraw();
  r.Clear(kWhite);
  r.FillRect({0, 0, 20, 20}, kRed);
  r.PushClip({40, 0, 60, 80});
  r.FillRect({30, 0, 70, 20}, kBlue);  // only x 40..60 survives
  r.PopClip();
  // A 1-wide line centred on y 50.5 spans exactly 50..51, so pixel row 50 is fully covered and
  // reads pure red without edge blending.
  r.DrawLine(0, 50.5f, 100, 50.5f, kRed, 1);
  r.PushOpacity(0.5f, {0, 60, 100, 80});
  r.FillRect({0, 60, 100, 80}, kBlue);
  r.PopOpacity();
  ASSERT_EQ(r.EndDraw(), S_OK);
  ASSERT_TRUE(off.ReadBack());

  EXPECT_EQ(off.Pixel(10, 10), (std::array<int, 4>{0, 0, 255, 255}));
  EXPECT_EQ(off.Pixel(35, 10), (std::array<int, 4>{255, 255, 255, 255}));
  EXPECT_EQ(off.Pixel(50, 10), (std::array<int, 4>{255, 0, 0, 255}));
  EXPECT_EQ(off.Pixel(65, 10), (std::array<int, 4>{255, 255, 255, 255}));
  EXPECT_EQ(off.Pixel(50, 50), (std::array<int, 4>{0, 0, 255, 255}));
  // The layer's content is blue, blended at half opacity where the system honours layers (Wine
  // draws it opaque), so only its blue channel is certain.
  EXPECT_EQ(off.Pixel(50, 70)[0], 255);
}

// The corner radius is 20 on a 60 x 60 square. Pixel (1, 1) lies about 26.9 from the corner centre
// (20, 20), so it stays white, while (30, 1) is on a straight edge and is red.
TEST(RendererTest, RoundedRectangleLeavesCornersOpen) {
  Renderer r;
  testsupport::Offscreen off(r, 60, 60);
  ASSERT_TRUE(off.Ok());
  r.BeginDraw();
  r.Clear(kWhite);
  r.FillRoundedRect({0, 0, 60, 60}, 20, 20, kRed);
  ASSERT_EQ(r.EndDraw(), S_OK);
  ASSERT_TRUE(off.ReadBack());
  EXPECT_EQ(off.Pixel(1, 1), (std::array<int, 4>{255, 255, 255, 255}));
  EXPECT_EQ(off.Pixel(30, 30), (std::array<int, 4>{0, 0, 255, 255}));
  EXPECT_EQ(off.Pixel(30, 1), (std::array<int, 4>{0, 0, 255, 255}));
}

// A shutdown releases the factories; the shared devices must go with them, or geometry from the
// next factory meets a device of the previous one and nothing can be drawn.
TEST(RendererTest, SharedDevicesFollowANewFactoryAfterRelease) {
  {
    // The first renderer and its offscreen target are gone before the release, so nothing still
    // holds the old devices.
    Renderer first;
    testsupport::Offscreen off(first, 8, 8);
    ASSERT_TRUE(off.Ok());
  }
  // After the release, SharedD2DDevice reports null until a new target is created.
  Renderer::ReleaseSharedDevices();
  EXPECT_EQ(Renderer::SharedD2DDevice(), nullptr);

  Renderer second;
  testsupport::Offscreen off(second, 40, 40);
  ASSERT_TRUE(off.Ok());
  ComPtr<ID2D1PathGeometry> path;
  ASSERT_HRESULT_SUCCEEDED(second.Factory()->CreatePathGeometry(&path));
  ComPtr<ID2D1GeometrySink> sink;
  ASSERT_HRESULT_SUCCEEDED(path->Open(&sink));
  sink->BeginFigure({0, 0}, D2D1_FIGURE_BEGIN_FILLED);
  sink->AddLine({40, 0});
  sink->AddLine({40, 40});
  sink->AddLine({0, 40});
  sink->EndFigure(D2D1_FIGURE_END_CLOSED);
  ASSERT_HRESULT_SUCCEEDED(sink->Close());
  second.BeginDraw();
  second.Clear(kWhite);
  second.RT()->FillGeometry(path.Get(), second.GetBrush(kRed).Get());
  ASSERT_EQ(second.EndDraw(), S_OK);
  ASSERT_TRUE(off.ReadBack());
  // The centre of the 40 x 40 filled square must read red (B, G, R order).
  EXPECT_EQ(off.Pixel(20, 20), (std::array<int, 4>{0, 0, 255, 255}));
}

}  // namespace
