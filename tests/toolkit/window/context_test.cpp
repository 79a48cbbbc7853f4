// ui::Context: initialisation and COM ownership, the registries and their never-reused ids, and
// shutdown followed by a new initialisation.
#include "toolkit/window/ui_context.h"

#include <gtest/gtest.h>

#include <thread>

#include "tests/support/offscreen.h"
#include "toolkit/render/renderer.h"
#include "toolkit/widgets/widget.h"
#include "toolkit/window/context_menu.h"
#include "toolkit/window/ui_window.h"

using ui::Context;

namespace {

// The test program's main thread is already in a single-threaded apartment, so Init's COM
// initialisation answers S_FALSE and is owned (and balanced) by the context.
TEST(ContextTest, InitTwiceShutdownOnce) {
  Context ctx;
  ASSERT_TRUE(ctx.Init());
  EXPECT_TRUE(ctx.OwnsCom());
  EXPECT_NE(ctx.D2DFactory(), nullptr);
  EXPECT_NE(ctx.DWFactory(), nullptr);
  EXPECT_NE(ctx.WICFactory(), nullptr);
  // Size hints measure text through it outside a window's layout pass.
  ASSERT_NE(ui::g_measureRenderer, nullptr);
  EXPECT_EQ(ui::g_measureRenderer->DWFactory(), ctx.DWFactory());
  EXPECT_GT(ui::g_measureRenderer->MeasureTextWidth(L"Language", 14, nullptr, DWRITE_FONT_WEIGHT_NORMAL), 0);
  EXPECT_TRUE(ctx.Init());
  ctx.Shutdown();
  EXPECT_EQ(ui::g_measureRenderer, nullptr);
  EXPECT_FALSE(ctx.IsInitialized());
  EXPECT_FALSE(ctx.OwnsCom());
  EXPECT_EQ(ctx.D2DFactory(), nullptr);
  // COM of this thread is still in the state it had before: a new STA initialisation is S_FALSE.
  const HRESULT again = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  EXPECT_EQ(again, S_FALSE);
  if (SUCCEEDED(again)) CoUninitialize();
}

TEST(ContextTest, MultithreadedApartmentIsNotOwned) {
  bool initialised = false, owned = true;
  std::thread worker([&] {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    Context ctx;
    initialised = ctx.Init();
    owned = ctx.OwnsCom();
    ctx.Shutdown();
    CoUninitialize();
  });
  worker.join();
  EXPECT_TRUE(initialised);
  EXPECT_FALSE(owned);
}

TEST(ContextTest, ThreeCountersNeverReused) {
  Context ctx;
  EXPECT_EQ(ctx.RegisterWindow(std::make_unique<ui::UiWindowImpl>()), 1u);
  EXPECT_EQ(ctx.handles.Insert(std::make_shared<ui::Widget>()), 1u);
  EXPECT_EQ(ctx.RegisterMenu(std::make_shared<ui::ContextMenu>()), 1u);
  EXPECT_EQ(ctx.GetWindow(0), nullptr);
  EXPECT_EQ(ctx.GetMenu(0), nullptr);
  ASSERT_TRUE(ctx.Init());
  ctx.Shutdown();
  EXPECT_FALSE(ctx.HasWindows());
  EXPECT_EQ(ctx.GetWindow(1), nullptr);
  EXPECT_EQ(ctx.GetMenu(1), nullptr);
  EXPECT_EQ(ctx.handles.LookupRaw(1), nullptr);
  ASSERT_TRUE(ctx.Init());
  EXPECT_EQ(ctx.RegisterWindow(std::make_unique<ui::UiWindowImpl>()), 2u);
  EXPECT_EQ(ctx.RegisterMenu(std::make_shared<ui::ContextMenu>()), 2u);
  EXPECT_EQ(ctx.handles.Insert(std::make_shared<ui::Widget>()), 2u);
  ctx.Shutdown();
}

TEST(ContextTest, Registries) {
  Context ctx;
  EXPECT_EQ(ctx.FirstWindow(), nullptr);
  const uint64_t empty = ctx.RegisterWindow(nullptr);
  EXPECT_TRUE(ctx.HasWindows());
  EXPECT_EQ(ctx.FirstWindow(), nullptr);  // only non-null windows count
  auto* w = new ui::UiWindowImpl;
  const uint64_t id = ctx.RegisterWindow(std::unique_ptr<ui::UiWindowImpl>(w));
  EXPECT_EQ(ctx.GetWindow(id), w);
  EXPECT_EQ(ctx.FirstWindow(), w);
  ctx.InvalidateAllWindows();
  ctx.RemoveWindow(id);
  ctx.RemoveWindow(id);
  ctx.RemoveWindow(empty);
  EXPECT_FALSE(ctx.HasWindows());

  auto menu = std::make_shared<ui::ContextMenu>();
  const uint64_t m = ctx.RegisterMenu(menu);
  EXPECT_EQ(ctx.GetMenu(m), menu);
  ctx.RemoveMenu(m);
  EXPECT_EQ(ctx.GetMenu(m), nullptr);
  EXPECT_EQ(menu.use_count(), 1);  // the registry let its reference go; the menu lives on here
}

TEST(ContextTest, ShutdownWithoutInitEmptiesTheRegistries) {
  Context ctx;
  ctx.RegisterMenu(std::make_shared<ui::ContextMenu>());
  ctx.Shutdown();
  EXPECT_EQ(ctx.GetMenu(1), nullptr);
  EXPECT_FALSE(ctx.IsShuttingDown());
}

// Renderers made after a shutdown and a new initialisation draw with the new factories: the
// shared devices went with the old ones.
TEST(ContextTest, DrawingWorksAfterShutdownAndReinit) {
  Context ctx;
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(ctx.Init());
    ui::Renderer r;
    ASSERT_TRUE(r.Init(ctx.D2DFactory(), ctx.DWFactory(), ctx.WICFactory()));
    ASSERT_TRUE(r.EnsureSharedDevice());
    Microsoft::WRL::ComPtr<ID2D1DeviceContext> dc;
    ASSERT_HRESULT_SUCCEEDED(ui::Renderer::SharedD2DDevice()->CreateDeviceContext(D2D1_DEVICE_CONTEXT_OPTIONS_NONE, &dc));
    Microsoft::WRL::ComPtr<ID2D1Bitmap1> target;
    const auto props = D2D1::BitmapProperties1(D2D1_BITMAP_OPTIONS_TARGET,
                                               D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED));
    ASSERT_HRESULT_SUCCEEDED(dc->CreateBitmap(D2D1::SizeU(8, 8), nullptr, 0, &props, &target));
    dc->SetTarget(target.Get());
    r.SetTarget(dc.Get());
    Microsoft::WRL::ComPtr<ID2D1RectangleGeometry> geometry;
    ASSERT_HRESULT_SUCCEEDED(ctx.D2DFactory()->CreateRectangleGeometry(D2D1::RectF(0, 0, 8, 8), &geometry));
    r.BeginDraw();
    r.RT()->FillGeometry(geometry.Get(), r.GetBrush({1, 0, 0, 1}).Get());
    EXPECT_EQ(r.EndDraw(), S_OK) << "round " << round;
    r.SetTarget(nullptr);
    dc.Reset();
    target.Reset();
    ctx.Shutdown();
  }
}

}  // namespace
