// The GDI image view on the UI thread: content, the view's window, painting and input.
#include "toolkit/window/image_view_gdi.h"

#include <windowsx.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "toolkit/render/pixel_cover.h"
#include "toolkit/render/theme.h"
#include "toolkit/window/image_view_zoom.h"

namespace ui {

namespace {

// Looked up at run time: systems before Windows 10 1607 lack it.
UINT DpiOf(HWND hwnd) {
  using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
  // Resolved once, on the first call; a missing export leaves the pointer null, and every call
  // then answers 96.
  static const GetDpiForWindowFn fn = [] {
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    return user32 ? reinterpret_cast<GetDpiForWindowFn>(
                        reinterpret_cast<void*>(GetProcAddress(user32, "GetDpiForWindow")))
                  : nullptr;
  }();
  if (!fn || !hwnd) return 96;
  UINT dpi = fn(hwnd);
  return dpi ? dpi : 96;
}

// Device pixels per DIP: 1.5 at 144 DPI.
float ScaleOf(HWND hwnd) { return float(DpiOf(hwnd)) / 96.0f; }

COLORREF BackgroundColour() {
  const D2D1_COLOR_F& c = theme::kContentBg();
  // Theme channels run from 0 to 1; each becomes a byte, masked so it fits RGB's eight bits.
  return RGB(int(255 * c.r) & 0xFF, int(255 * c.g) & 0xFF, int(255 * c.b) & 0xFF);
}

// An empty or inverted band paints nothing, so callers may pass bands clipped down to nothing.
void FillBand(HDC dc, HBRUSH brush, int l, int t, int r, int b) {
  if (r <= l || b <= t) return;
  RECT band{l, t, r, b};
  FillRect(dc, &band, brush);
}

}  // namespace

ImageViewGDIWidget::ImageViewGDIWidget() { expand = true; }

// A load still running is abandoned, then the window is destroyed with its user data cleared, so
// no message reaches this object after it goes.
ImageViewGDIWidget::~ImageViewGDIWidget() {
  Clear();
  if (pendingLoad) {
    AbandonGdiImageLoad(*pendingLoad);
    pendingLoad.reset();
  }
  DestroyChildWindow();
  parentHwnd = nullptr;
}

void ImageViewGDIWidget::SetParentHwnd(HWND parent) { parentHwnd = parent; }

// Empties the view and puts zoom and pan back to 1 and 0. The window is hidden, not destroyed, and
// stays for the next picture.
void ImageViewGDIWidget::Clear() {
  picture = GdiPicture{};
  imageWidth = imageHeight = 0;
  zoom = 1;
  panX = panY = 0;
  dragging = false;
  if (childHwnd) {
    ShowWindow(childHwnd, SW_HIDE);
    InvalidateRect(childHwnd, nullptr, FALSE);
  }
}

void ImageViewGDIWidget::SetPixels(const void* pixels, int w, int h, int stride) {
  Clear();
  if (!pixels || w < 1 || h < 1) return;
  GdiPicture p;
  if (!CreateGdiPicture(w, h, p)) return;
  // A stride of 0 or less means rows packed at four bytes a pixel. Each row copies the shorter of
  // the two row lengths, so a wider source stride skips its padding. The 64-bit arithmetic keeps
  // row offsets of large images from overflowing.
  const uint64_t srcRow = stride > 0 ? uint64_t(stride) : uint64_t(w) * 4;
  const uint64_t dstRow = uint64_t(w) * 4;
  const size_t copy = size_t(std::min(srcRow, dstRow));
  for (int r = 0; r < h; ++r)
    memcpy(static_cast<uint8_t*>(p.bits) + uint64_t(r) * dstRow,
           static_cast<const uint8_t*>(pixels) + uint64_t(r) * srcRow, copy);
  GdiFlush();
  picture = std::move(p);
  imageWidth = w;
  imageHeight = h;
  if (childHwnd) {
    UpdateChildPos();
    ShowWindow(childHwnd, SW_SHOWNA);
    InvalidateRect(childHwnd, nullptr, TRUE);
  }
}

// The latest file wins: a load still running is abandoned, and its loader frees what it makes.
void ImageViewGDIWidget::SetFile(const std::wstring& path) {
  Clear();
  if (pendingLoad) {
    AbandonGdiImageLoad(*pendingLoad);
    pendingLoad.reset();
  }
  // Makes the window when a parent is known, so the finished load has a window to post to.
  if (!childHwnd && parentHwnd) EnsureChildWindow(parentHwnd);
  if (childHwnd) {
    UpdateChildPos();
    ShowWindow(childHwnd, SW_SHOWNA);
  }
  loading = true;
  pendingLoad = StartGdiImageLoad(path, childHwnd);
}

// A finished load is taken two ways: by the loaded message (fromMessage true) and by polls from
// OnDraw and DoLayout. A poll leaves it to the message once one is posted; posted is read under
// the loader's mutex.
void ImageViewGDIWidget::TakeLoad(bool fromMessage) {
  if (!pendingLoad) return;
  if (!fromMessage) {
    std::lock_guard<std::mutex> lock(pendingLoad->mutex);
    if (pendingLoad->posted) return;  // the message will bring it
  }
  GdiPicture p;
  // False while the load is still running; pendingLoad is kept, and a later poll or message tries
  // again.
  if (!TakeGdiImageLoad(*pendingLoad, p)) return;
  pendingLoad.reset();
  loading = false;
  // A load that ended without a picture leaves the view empty and no longer loading.
  if (!p.dib) return;
  Clear();
  picture = std::move(p);
  imageWidth = picture.width;
  imageHeight = picture.height;
  if (childHwnd) {
    UpdateChildPos();
    ShowWindow(childHwnd, SW_SHOWNA);
  }
  // Each loaded file starts fitted to the view, with the pan centred.
  FitToView();
  if (childHwnd) InvalidateRect(childHwnd, nullptr, TRUE);
}

void ImageViewGDIWidget::SetZoom(float z) {
  zoom = ClampZoom(z, zoomMin, zoomMax);
  Repaint(false);
  NotifyViewport();
}

void ImageViewGDIWidget::SetPan(float x, float y) {
  panX = x;
  panY = y;
  Repaint(false);
  NotifyViewport();
}

void ImageViewGDIWidget::FitToView() {
  if (imageWidth <= 0 || imageHeight <= 0) return;
  const float vw = rect.right - rect.left, vh = rect.bottom - rect.top;
  // Also stops for a NaN size, which fails both tests.
  if (!(vw > 0) || !(vh > 0)) return;
  zoom = FitZoom(float(imageWidth), float(imageHeight), vw, vh, zoomMin, zoomMax);
  panX = panY = 0;
  Repaint(false);
  NotifyViewport();
}

void ImageViewGDIWidget::NotifyViewport() {
  if (onViewport) onViewport(zoom, panX, panY);
}

void ImageViewGDIWidget::Repaint(bool erase) {
  if (childHwnd) InvalidateRect(childHwnd, nullptr, erase ? TRUE : FALSE);
}

// The picture is painted by the window itself. This draw only makes the window once a parent is
// known, polls the load and keeps the window over the widget.
void ImageViewGDIWidget::OnDraw(Renderer&) {
  if (parentHwnd && !childHwnd) {
    EnsureChildWindow(parentHwnd);
    // Put on the widget at once rather than left at its provisional place on the screen.
    UpdateChildPos();
  }
  TakeLoad(false);
  if (childHwnd && picture.dib) UpdateChildPos();
}

void ImageViewGDIWidget::DoLayout() {
  Widget::DoLayout();
  TakeLoad(false);
  UpdateChildPos();
}

// ---- The view's window ----

void ImageViewGDIWidget::EnsureChildWindow(HWND parent) {
  if (childHwnd) return;
  parentHwnd = parent;
  if (!parent) return;
  // A popup owned by the parent rather than a child, so it is placed in screen coordinates; the
  // 200, 200, 400 x 300 placement is provisional. WS_EX_NOACTIVATE keeps clicks from activating
  // it.
  HWND hwnd = CreateWindowExW(WS_EX_NOACTIVATE, L"STATIC", L"", WS_POPUP | WS_VISIBLE | WS_BORDER | SS_BLACKRECT,
                              200, 200, 400, 300, parent, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (!hwnd) return;
  childHwnd = hwnd;
  // User data is set before the window procedure is swapped, so the first message ChildWndProc
  // receives already finds the view.
  SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ChildWndProc));
  InvalidateRect(hwnd, nullptr, TRUE);
  // A load started before the window existed now posts to this window.
  if (pendingLoad) {
    std::lock_guard<std::mutex> lock(pendingLoad->mutex);
    pendingLoad->notify = hwnd;
  }
}

void ImageViewGDIWidget::ForgetChildWindow() {
  if (pendingLoad) {
    std::lock_guard<std::mutex> lock(pendingLoad->mutex);
    pendingLoad->notify = nullptr;
    // A message already posted goes with the window: the next layout or draw takes the result.
    pendingLoad->posted = false;
  }
  childHwnd = nullptr;
  dragging = false;
}

void ImageViewGDIWidget::DestroyChildWindow() {
  HWND hwnd = childHwnd;
  ForgetChildWindow();
  if (!hwnd || !IsWindow(hwnd)) return;
  // Messages sent while the window goes must not reach this view any more.
  SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
  DestroyWindow(hwnd);
}

void ImageViewGDIWidget::UpdateChildPos() {
  if (!childHwnd || !parentHwnd) return;
  const float s = ScaleOf(parentHwnd);
  // rect is in DIPs and is scaled by the parent's DPI to device pixels, e.g. left 10 at 144 DPI is
  // 15. Width and height are at least 1 pixel.
  POINT pos{int(rect.left * s), int(rect.top * s)};
  const int w = std::max(1, int((rect.right - rect.left) * s));
  const int h = std::max(1, int((rect.bottom - rect.top) * s));
  // A popup's position is in screen coordinates, so the widget's client point is converted.
  ClientToScreen(parentHwnd, &pos);
  SetWindowPos(childHwnd, HWND_TOP, pos.x, pos.y, w, h, SWP_NOACTIVATE);
}

float ImageViewGDIWidget::ChildScale() const { return ScaleOf(childHwnd); }

void ImageViewGDIWidget::OnChildPaint(HDC dc, const RECT& client) {
  const int cw = client.right - client.left, ch = client.bottom - client.top;
  const win::UniqueGdi<HBRUSH> brush(CreateSolidBrush(BackgroundColour()));
  if (!picture.dib) {
    FillBand(dc, brush.get(), 0, 0, cw, ch);
    return;
  }
  const float s = ChildScale();
  // The displayed size in device pixels is zoom times image size times scale. The picture is
  // centred on the client centre, moved by the pan.
  float dw = zoom * float(imageWidth) * s, dh = zoom * float(imageHeight) * s;
  const float cx = panX * s + float(cw) / 2, cy = panY * s + float(ch) / 2;
  float x0 = cx - dw / 2, x1 = cx + dw / 2, y0 = cy - dh / 2, y1 = cy + dh / 2;
  // However far it is reduced, the picture keeps at least one pixel each way.
  if (CoverOnePixel(&x0, &x1)) dw = 1;
  if (CoverOnePixel(&y0, &y1)) dh = 1;
  const int left = int(x0), top = int(y0);
  int dwi = int(dw), dhi = int(dh);
  // Only the four bands around the picture take the background: top and bottom across the whole
  // width, left and right between them. The picture's own area is not filled first.
  if (top > 0) FillBand(dc, brush.get(), 0, 0, cw, std::min(top, ch));
  if (top + dhi < ch) FillBand(dc, brush.get(), 0, std::max(top + dhi, 0), cw, ch);
  if (left > 0) FillBand(dc, brush.get(), 0, std::max(top, 0), std::min(left, cw), std::min(top + dhi, ch));
  if (left + dwi < cw)
    FillBand(dc, brush.get(), std::max(left + dwi, 0), std::max(top, 0), cw, std::min(top + dhi, ch));

  const win::UniqueMemoryDc mem(CreateCompatibleDC(dc));
  if (!mem) return;
  HGDIOBJ old = SelectObject(mem.get(), picture.dib.get());
  // HALFTONE averages source pixels when reducing; the brush origin must be set after choosing it.
  SetStretchBltMode(dc, HALFTONE);
  SetBrushOrgEx(dc, 0, 0, nullptr);
  int sx = 0, sy = 0, sw = imageWidth, sh = imageHeight, dx = left, dy = top;
  // Parts of the picture off the client are cut from the source in proportion before StretchBlt.
  // Example: dw 2000, left -500, image 1000 wide gives sx 250, sw 750, and a destination 1500 wide
  // from x 0.
  if (dx < 0) {
    sx = int(float(imageWidth) * (float(-dx) / dw));
    sw = imageWidth - sx;
    dwi += dx;
    dx = 0;
  }
  if (dy < 0) {
    sy = int(float(imageHeight) * (float(-dy) / dh));
    sh = imageHeight - sy;
    dhi += dy;
    dy = 0;
  }
  // The right and bottom overhang are cut the same way, measured from the already moved dx and dy.
  if (dx + dwi > cw) {
    const int over = dx + dwi - cw;
    sw -= int(float(imageWidth) * (float(over) / dw));
    dwi = cw - dx;
  }
  if (dy + dhi > ch) {
    const int over = dy + dhi - ch;
    sh -= int(float(imageHeight) * (float(over) / dh));
    dhi = ch - dy;
  }
  // Skipped when nothing is left to copy, such as a picture wholly off the client.
  if (sw > 0 && sh > 0 && dwi > 0 && dhi > 0) StretchBlt(dc, dx, dy, dwi, dhi, mem.get(), sx, sy, sw, sh, SRCCOPY);
  SelectObject(mem.get(), old);
}

void ImageViewGDIWidget::OnChildWheel(short delta, int x, int y) {
  const float old = zoom;
  const float next = WheelZoom(old, delta > 0, zoomMin, zoomMax);
  const float s = ChildScale();
  RECT client{};
  if (childHwnd) GetClientRect(childHwnd, &client);
  const float vw = float(client.right - client.left) / s, vh = float(client.bottom - client.top) / s;
  const float mx = float(x) / s, my = float(y) / s;
  // The picture point under the cursor, in this window's DIPs, stays under it.
  const float ix = (mx - vw / 2 - panX) / old, iy = (my - vh / 2 - panY) / old;
  zoom = next;
  panX = mx - vw / 2 - next * ix;
  panY = my - vh / 2 - next * iy;
  // Zooming in beside the picture would carry it off the view: a notch leaves a picture larger
  // than the view covering it and a smaller one wholly inside, as the Direct2D view does. Drags
  // stay free.
  if (imageWidth > 0 && imageHeight > 0 && vw > 0 && vh > 0) {
    panX = LimitedPan(panX, next * float(imageWidth), vw);
    panY = LimitedPan(panY, next * float(imageHeight), vh);
  }
  Repaint(false);
  NotifyViewport();
}

// Acts only with a picture; capture keeps moves and the button-up coming while the pointer is
// outside the window.
void ImageViewGDIWidget::OnChildMouseDown(int x, int y) {
  if (!picture.dib) return;
  dragging = true;
  dragStartX = x;
  dragStartY = y;
  dragStartPanX = panX;
  dragStartPanY = panY;
  if (childHwnd) SetCapture(childHwnd);
}

void ImageViewGDIWidget::OnChildMouseMove(int x, int y) {
  if (!dragging) return;
  const float s = ChildScale();
  // The pan follows the pointer from the press, with device pixels turned into DIPs: 30 pixels at
  // scale 1.5 moves it 20.
  panX = dragStartPanX + float(x - dragStartX) / s;
  panY = dragStartPanY + float(y - dragStartY) / s;
  Repaint(false);
  NotifyViewport();
}

void ImageViewGDIWidget::OnChildMouseUp() {
  dragging = false;
  // Releases capture even when no drag ran.
  ReleaseCapture();
}

LRESULT CALLBACK ImageViewGDIWidget::ChildWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* view = reinterpret_cast<ImageViewGDIWidget*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  // There is no view before the user data is set, or after DestroyChildWindow or WM_NCDESTROY
  // clears it.
  if (!view) return DefWindowProcW(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      RECT client;
      GetClientRect(hwnd, &client);
      view->OnChildPaint(dc, client);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_PRINTCLIENT: {
      // Lets PrintWindow and WM_PRINT capture the picture.
      RECT client;
      GetClientRect(hwnd, &client);
      view->OnChildPaint(reinterpret_cast<HDC>(wParam), client);
      return 0;
    }
    case WM_MOUSEMOVE:
      view->OnChildMouseMove(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      return 0;
    case WM_LBUTTONDOWN:
      view->OnChildMouseDown(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      return 0;
    case WM_LBUTTONUP:
      view->OnChildMouseUp();
      return 0;
    case WM_MOUSEWHEEL: {
      POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      // The wheel's position comes in screen coordinates.
      ScreenToClient(hwnd, &pt);
      view->OnChildWheel(GET_WHEEL_DELTA_WPARAM(wParam), pt.x, pt.y);
      return 0;
    }
    case kGdiImageLoadedMessage:
      view->TakeLoad(true);
      return 0;
    case WM_NCDESTROY:
      // The owner window went first and took this window with it.
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
      // Forgets the window only if it is still this view's own.
      if (view->childHwnd == hwnd) view->ForgetChildWindow();
      break;
    default:
      break;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace ui
