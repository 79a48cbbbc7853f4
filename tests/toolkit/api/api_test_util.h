// What the tests of the flat interface share: a fixture that initialises the toolkit through
// bexa-ui.dll and shuts it down after each test, a window descriptor, a message pump that waits
// for a condition, widgets made by the test program and handed to the toolkit as programs do, and
// reading back a window's last frame.
#pragma once

#include <windows.h>
#include <wincodec.h>
#include <wrl/client.h>

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/api/ui_api.h"
#include "toolkit/widgets/widget.h"
#include "toolkit/window/context_menu.h"
#include "toolkit/window/ui_context.h"
#include "toolkit/window/ui_window.h"

namespace apitest {

inline constexpr UINT kMenuChosen = WM_APP + 100;

// Pumps the thread's messages until `done` or the limit; WM_QUIT is put back for the test to see.
template <class Pred>
bool PumpUntil(Pred done, DWORD limitMs = 5000) {
  const ULONGLONG end = GetTickCount64() + limitMs;
  MSG msg;
  while (!done()) {
    if (GetTickCount64() > end) return false;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        PostQuitMessage(int(msg.wParam));
        return done();
      }
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
  return true;
}

inline bool TakeQuit(int* code) {
  MSG msg;
  if (!PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) return false;
  *code = int(msg.wParam);
  return true;
}

// A borderless, non-layered window at a fixed place: its outer size is its client size and it is
// drawn at full opacity from the first frame. It never takes the foreground, which the display
// shares with every other test program running beside this one.
inline UiWindowDesc Desc(int width = 400, int height = 300, int x = 40, int y = 40) {
  UiWindowDesc d{};
  d.title = L"api test";
  d.width = width;
  d.height = height;
  d.x = x;
  d.y = y;
  d.resizable = 1;
  d.acceptFiles = 1;
  d.noLayered = 1;
  d.noActivate = 1;
  return d;
}

inline RECT OuterRect(HWND h) {
  RECT r{};
  GetWindowRect(h, &r);
  return r;
}

// Tells the window that its monitor changed to `dpi`, keeping its rectangle.
inline void SetWindowDpi(HWND h, UINT dpi) {
  RECT r = OuterRect(h);
  SendMessageW(h, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&r));
}

inline ui::UiWindowImpl* Impl(uint64_t window) { return ui::GetContext()->GetWindow(window); }

// A plain widget made by the test program and given a handle, as the viewer does with its markup
// widgets.
inline uint64_t NewWidget(D2D1_COLOR_F color = D2D1::ColorF(0, 0, 0, 0), std::shared_ptr<ui::Widget>* out = nullptr) {
  auto w = std::make_shared<ui::Widget>();
  w->bgColor = color;
  if (out) *out = w;
  return ui::GetContext()->handles.Insert(w);
}

// A decoded PNG as straight BGRA, top-down.
struct Png {
  UINT width = 0, height = 0;
  std::vector<uint8_t> bgra;
  std::array<int, 4> At(UINT x, UINT y) const {
    const uint8_t* p = &bgra[(size_t(y) * width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
  }
};

inline std::wstring TempPath(const wchar_t* name) {
  wchar_t dir[MAX_PATH];
  GetTempPathW(MAX_PATH, dir);
  return std::wstring(dir) + name;
}

// The window's last painted frame. Set TALVO_TEST_PNG_DIR to keep a copy.
inline bool Frame(uint64_t window, Png& out, const wchar_t* name = L"bexa_api_frame.png") {
  using Microsoft::WRL::ComPtr;
  ui::UiWindowImpl* w = Impl(window);
  if (!w) return false;
  std::wstring path = TempPath(name);
  if (const char* keep = getenv("TALVO_TEST_PNG_DIR")) {
    wchar_t dir[MAX_PATH];
    MultiByteToWideChar(CP_UTF8, 0, keep, -1, dir, MAX_PATH);
    path = std::wstring(dir) + L"\\" + name;
  }
  if (w->Screenshot(path.c_str()) != 0) return false;
  IWICImagingFactory* wic = ui::GetContext()->WICFactory();
  ComPtr<IWICBitmapDecoder> decoder;
  ComPtr<IWICBitmapFrameDecode> frame;
  ComPtr<IWICFormatConverter> converter;
  if (FAILED(wic->CreateDecoderFromFilename(path.c_str(), nullptr, GENERIC_READ, WICDecodeMetadataCacheOnDemand,
                                            &decoder)) ||
      FAILED(decoder->GetFrame(0, &frame)) || FAILED(wic->CreateFormatConverter(&converter)) ||
      FAILED(converter->Initialize(frame.Get(), GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr, 0,
                                   WICBitmapPaletteTypeCustom)) ||
      FAILED(converter->GetSize(&out.width, &out.height)))
    return false;
  out.bgra.resize(size_t(out.width) * out.height * 4);
  return SUCCEEDED(converter->CopyPixels(nullptr, out.width * 4, UINT(out.bgra.size()), out.bgra.data()));
}

// Initialised before each test and shut down after it; menus stay open whatever else the display
// does (there is no window manager to give them a foreground).
class ApiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(ui_init(), 0);
    ui::ContextMenu::SetAutoClose(false);
  }
  void TearDown() override {
    ui_shutdown();
    ui::ContextMenu::SetAutoClose(true);
    int code;
    while (TakeQuit(&code)) {
    }
  }

  uint64_t Open(UiWindowDesc d = Desc()) {
    const uint64_t id = ui_window_create(&d);
    EXPECT_NE(id, 0u);
    return id;
  }
};

}  // namespace apitest
