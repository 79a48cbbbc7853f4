// ui::ImageViewPlusWidget: content, viewing model, mouse input, painting and the two thread
// timers (animation and spinner).
#include "toolkit/window/image_view_plus.h"

#include <cmath>
#include <cstdint>
#include <cwchar>
#include <unordered_map>

#include "toolkit/render/theme.h"
#include "toolkit/widgets/animation.h"

namespace ui {

// Timer id -> view. Borrowed pointers: a view erases its entries before it goes away.
static std::unordered_map<UINT_PTR, ImageViewPlusWidget*> g_animMap;
// Spinner timers are kept in a map apart from the animation timers, so each timer procedure finds
// only views of its own kind; entries are erased by SetLoading(false) and by the destructor.
static std::unordered_map<UINT_PTR, ImageViewPlusWidget*> g_loadingMap;

namespace {

// Both thread timers fire about every 16 ms. The spinner turns by kSpinnerStep on each paint, not
// on each tick, so when every tick leads to a paint a full turn takes 360 / 8 = 45 paints, about
// 0.72 s.
constexpr int kTimerMs = 16;
// Squares are chosen by the parity of x/8 + y/8. For example, pixel (9,3) gives 1 + 0 = 1, which
// is odd, so it takes the second colour.
constexpr int kCheckerTile = 16;  // pixels; four squares of 8
constexpr float kSpinnerRadius = 20;
constexpr float kSpinnerStroke = 2.5f;
constexpr float kSpinnerStep = 8;  // degrees per painted frame

// Draws twelve spokes 30 degrees apart, running from radius - 2 * strokeWidth out to radius; with
// the constants above that is 15 to 20. Spoke i has alpha i/11 of the colour's alpha, so spoke 0
// is invisible and spoke 11 is full, which gives a fading tail that moves as startDegrees grows.
void DrawSpinner(Renderer& r, float cx, float cy, float radius, float startDegrees, const D2D1_COLOR_F& colour,
                 float strokeWidth) {
  constexpr float kPi = 3.1415927f;
  const float inner = radius - 2 * strokeWidth;
  for (int i = 0; i < 12; ++i) {
    const float t = (30.0f * float(i) + startDegrees) * kPi / 180.0f;
    D2D1_COLOR_F c = colour;
    c.a = colour.a * float(i) / 11.0f;
    r.DrawLine(cx + inner * std::cos(t), cy + inner * std::sin(t), cx + radius * std::cos(t),
               cy + radius * std::sin(t), c, strokeWidth);
  }
}

// Always returns TRUE so the enumeration visits every window of the thread. Only windows of the
// toolkit class are invalidated, and without erasing.
BOOL CALLBACK InvalidateIfToolkitWindow(HWND hwnd, LPARAM) {
  wchar_t name[64] = {};
  if (GetClassNameW(hwnd, name, 64) > 0 && std::wcscmp(name, L"UiBexa_Window") == 0)
    InvalidateRect(hwnd, nullptr, FALSE);
  return TRUE;
}

}  // namespace

ImageViewPlusWidget::ImageViewPlusWidget() { expand = true; }

// The timers go before the view: their procedures find the view through the maps.
ImageViewPlusWidget::~ImageViewPlusWidget() {
  StopAnimation();
  if (loadingTimerId != 0) {
    KillTimer(nullptr, loadingTimerId);
    g_loadingMap.erase(loadingTimerId);
    loadingTimerId = 0;
  }
}

// ---- Content ----

bool ImageViewPlusWidget::LoadFromFile(const std::wstring& path, Renderer& renderer) {
  std::unique_ptr<IImageSource> s = IImageSource::CreateFromFile(path, renderer);
  if (!s) {
    if (onLoadFailed) onLoadFailed(path);
    return false;
  }
  SetSource(std::move(s));
  if (onLoaded) onLoaded();
  return true;
}

// StopAnimation must come first: it clears `animating`, without which StartAnimation would return
// early and the new source would never get a timer or a fresh lastTickMs. A new source, null
// included, also ends the spinner and resets zoom and pan.
void ImageViewPlusWidget::SetSource(std::unique_ptr<IImageSource> s) {
  StopAnimation();
  source = std::move(s);
  SetLoading(false);
  ResetZoomAndPan();
  if (source && CapsAnimated(source->Caps())) StartAnimation();
  InvalidateAllWindows();
}

// Whatever the factory returns goes through SetSource, so a null result empties the view just as a
// new source replaces it.
void ImageViewPlusWidget::SetBitmap(ComPtr<ID2D1Bitmap> bitmap) {
  SetSource(IImageSource::CreateFromBitmap(std::move(bitmap)));
}

void ImageViewPlusWidget::SetPixels(const void* pixels, int width, int height, int stride, Renderer& renderer) {
  SetSource(IImageSource::CreateFromPixels(pixels, width, height, stride, renderer));
}

// Unlike SetSource(nullptr), Clear leaves the loading spinner as it is.
void ImageViewPlusWidget::Clear() {
  StopAnimation();
  source.reset();
  ResetZoomAndPan();
  InvalidateAllWindows();
}

// The source is installed even when it lacks the tile interface; the returned pointer is then
// null. It stays valid only until the content changes.
IImageSource::ITiledSource* ImageViewPlusWidget::BeginTiled(int fullWidth, int fullHeight, int tileSize,
                                                            Renderer& renderer) {
  std::unique_ptr<IImageSource> s = IImageSource::CreateTiled(fullWidth, fullHeight, tileSize, renderer);
  IImageSource::ITiledSource* tiled = s ? dynamic_cast<IImageSource::ITiledSource*>(s.get()) : nullptr;
  SetSource(std::move(s));
  return tiled;
}

// ---- View state ----

void ImageViewPlusWidget::SetZoom(float z) {
  ZoomTo(z);
  NotifyViewport();
}

// Stores the pan as given: no constraint, no onViewport and no repaint.
void ImageViewPlusWidget::SetPan(float x, float y) {
  panX = x;
  panY = y;
}

// Unlike the Direct2D view, a view without size is left alone.
void ImageViewPlusWidget::FitToView() {
  const ViewFrame f = Frame();
  if (f.Width() <= 0 || f.Height() <= 0) return;
  if (FitInto(f)) NotifyViewport();
}

void ImageViewPlusWidget::ResetView() {
  ResetZoomAndPan();
  NotifyViewport();
}

// The current zoom is not brought back into the new range here.
void ImageViewPlusWidget::SetZoomRange(float min, float max) {
  zoomMin = min;
  zoomMax = max;
}

// As the Direct2D view: the turned picture is kept by the view's own rule, as a press keeps it.
void ImageViewPlusWidget::SetRotation(int degrees) {
  // The same rotation after normalising returns early and tells nobody. Without a source or a
  // size, the new rotation is stored but the pan is left untouched.
  const int turned = NormalRotation(degrees);
  if (turned == rotation) return;
  rotation = turned;
  if (!source || rect.right <= rect.left || rect.bottom <= rect.top) return;
  ConstrainPan();
  NotifyViewport();
}

void ImageViewPlusWidget::SetFreePan(bool on) {
  // Turning free pan off pulls the pan back at once; turning it on keeps the current pan.
  freePan = on;
  if (!on) ConstrainPan();
}

// Unlike the Direct2D view, an image that fits is centred on that axis.
void ImageViewPlusWidget::ConstrainPan() { KeepPan(Frame(), PanRuleNow()); }

PanRule ImageViewPlusWidget::PanRuleNow() const { return freePan ? PanRule::Free : PanRule::CentreOrLimit; }

void ImageViewPlusWidget::NotifyViewport() {
  if (onViewport) onViewport(zoom, panX, panY);
}

D2D1_RECT_F ImageViewPlusWidget::ComputeDestRect() const {
  const ViewRect b = ImageBoxIn(Frame());
  return D2D1::RectF(b.left, b.top, b.right, b.bottom);
}

// Passes the raw, unturned size together with the rotation; ViewFrame works out the turned size.
ViewFrame ImageViewPlusWidget::Frame() const {
  return ViewFrame::Of(rect.left, rect.top, rect.right, rect.bottom, RawImageWidth(), RawImageHeight(), rotation);
}

int ImageViewPlusWidget::ImageWidth() const {
  if (!source) return 0;
  // For example, an 800x600 source at 90 degrees reports 600 wide and 800 high.
  return IsSideways(rotation) ? source->Height() : source->Width();
}

int ImageViewPlusWidget::ImageHeight() const {
  if (!source) return 0;
  return IsSideways(rotation) ? source->Width() : source->Height();
}

// ---- Spinner ----

void ImageViewPlusWidget::SetLoading(bool on) {
  // Returning early on no change keeps a repeated SetLoading(true) from arming a second timer. If
  // SetTimer fails, the spinner is still drawn but only turns when something else repaints.
  if (on == loading) return;
  loading = on;
  if (on) {
    spinnerAngle = 0;
    loadingTimerId = SetTimer(nullptr, 0, kTimerMs, LoadingTimerProc);
    if (loadingTimerId != 0) g_loadingMap[loadingTimerId] = this;
  } else if (loadingTimerId != 0) {
    KillTimer(nullptr, loadingTimerId);
    g_loadingMap.erase(loadingTimerId);
    loadingTimerId = 0;
  }
  InvalidateAllWindows();
}

// Only invalidates; the angle advances in OnDraw.
void CALLBACK ImageViewPlusWidget::LoadingTimerProc(HWND, UINT, UINT_PTR id, DWORD) {
  if (g_loadingMap.count(id)) InvalidateAllWindows();
}

// ---- Animation ----

bool ImageViewPlusWidget::IsAnimated() const { return source && CapsAnimated(source->Caps()); }

// `animating` prevents a second timer. It stays true even when SetTimer fails, so later starts do
// nothing until StopAnimation runs.
void ImageViewPlusWidget::StartAnimation() {
  if (!IsAnimated() || animating) return;
  animating = true;
  lastTickMs = double(AnimationTickCount());
  animTimerId = SetTimer(nullptr, 0, kTimerMs, AnimTimerProc);
  if (animTimerId != 0) g_animMap[animTimerId] = this;
}

void ImageViewPlusWidget::StopAnimation() {
  animating = false;
  if (animTimerId == 0) return;
  KillTimer(nullptr, animTimerId);
  g_animMap.erase(animTimerId);
  animTimerId = 0;
}

void CALLBACK ImageViewPlusWidget::AnimTimerProc(HWND, UINT, UINT_PTR id, DWORD) {
  const auto it = g_animMap.find(id);
  if (it != g_animMap.end()) it->second->OnAnimTick();
}

// dt is in milliseconds on the animation clock, and the source picks the frame. Windows repaint
// only when Tick reports a change; without a source, lastTickMs is not moved on.
void ImageViewPlusWidget::OnAnimTick() {
  if (!source) return;
  const double now = double(AnimationTickCount());
  const double dt = now - lastTickMs;
  lastTickMs = now;
  if (source->Tick(dt)) InvalidateAllWindows();
}

// The view does not know its window, so every toolkit window of this thread repaints.
void ImageViewPlusWidget::InvalidateAllWindows() {
  EnumThreadWindows(GetCurrentThreadId(), InvalidateIfToolkitWindow, 0);
}

// ---- Input ----

bool ImageViewPlusWidget::OnMouseWheel(const MouseEvent& e) {
  // Only the sign of wheelDelta counts: each wheel message gives exactly one zoom step about the
  // cursor.
  if (!Contains(e.x, e.y) || !source) return false;
  WheelStepAbout(Frame(), e.x, e.y, e.wheelDelta > 0, PanRuleNow());
  NotifyViewport();
  return true;
}

bool ImageViewPlusWidget::OnMouseDown(const MouseEvent& e) {
  if (!Contains(e.x, e.y) || !source) return false;
  // A press on a crop handle starts a handle drag. Otherwise the pan is constrained first, so the
  // pan drag starts from a valid position.
  if (cropMode && BeginCropDrag(HitTestCropHandle(e.x, e.y), e.x, e.y)) return true;
  ConstrainPan();
  BeginPanDrag(e.x, e.y);
  return true;
}

bool ImageViewPlusWidget::OnMouseMove(const MouseEvent& e) {
  // A crop handle drag takes priority over panning. A pan drag re-applies the pan rule and reports
  // after each move.
  if (cropMode && cropHandle != kCropNone) {
    StepCropDrag(e);
    return true;
  }
  if (!dragging) return false;
  PanDragTo(e.x, e.y);
  ConstrainPan();
  NotifyViewport();
  return true;
}

bool ImageViewPlusWidget::OnMouseUp(const MouseEvent&) {
  // Ends both kinds of drag and always claims the event.
  dragging = false;
  EndCropDrag();
  return true;
}

// ---- Painting ----

void ImageViewPlusWidget::OnDraw(Renderer& r) {
  r.FillRect(rect, theme::kContentBg());
  // While loading, the spinner replaces the image entirely, and each paint advances its angle by
  // one step, wrapping at 360.
  if (loading) {
    D2D1_COLOR_F colour = theme::kAccent();
    colour.a = 0.8f;
    DrawSpinner(r, rect.left + (rect.right - rect.left) / 2, rect.top + (rect.bottom - rect.top) / 2,
                kSpinnerRadius, spinnerAngle, colour, kSpinnerStroke);
    spinnerAngle += kSpinnerStep;
    if (spinnerAngle >= 360) spinnerAngle -= 360;
    return;
  }
  if (!source) return;
  // The early returns above come before PushClip, so every push here meets its PopClip.
  r.PushClip(rect);
  // However far the source is reduced, it keeps at least one device pixel each way.
  const D2D1_RECT_F dest = r.AtLeastOnePixel(ComputeDestRect());
  // The checkerboard is drawn only under sources that report alpha, and only over the image's
  // destination rectangle.
  if (checkerboard && CapsAlpha(source->Caps())) DrawCheckerboard(r, dest);
  ImageDrawContext ctx;
  ctx.destination = dest;
  ctx.scale = zoom;
  ctx.rotation = rotation;
  ctx.antialias = antialias;
  ctx.checkerboard = checkerboard;
  source->Draw(r, ctx);
  if (cropMode) DrawCropOverlay(r);
  r.PopClip();
}

void ImageViewPlusWidget::EnsureCheckerboardTile(Renderer& r) {
  const int mode = int(theme::CurrentMode());
  // The tile is cached per theme mode and rebuilt when the mode changes; each mode has its own
  // pair of colours.
  if (checkerTile && checkerTileMode == mode) return;
  const uint32_t a = mode == theme::Dark ? 0xFF474040u : 0xFFCCCCCCu;
  const uint32_t b = mode == theme::Dark ? 0xFF383333u : 0xFF999999u;
  uint32_t pixels[kCheckerTile * kCheckerTile];
  for (int y = 0; y < kCheckerTile; ++y)
    for (int x = 0; x < kCheckerTile; ++x) pixels[y * kCheckerTile + x] = ((x / 8 + y / 8) % 2 == 0) ? a : b;
  checkerTile = r.CreateBitmapFromPixels(pixels, kCheckerTile, kCheckerTile, 0);
  // A tile that could not be made is tried again at the next paint.
  checkerTileMode = checkerTile ? mode : -1;
}

// The pattern stays in the target's coordinates: it neither moves nor scales with the image.
void ImageViewPlusWidget::DrawCheckerboard(Renderer& r, const D2D1_RECT_F& area) {
  EnsureCheckerboardTile(r);
  if (checkerTile) r.FillRectWithBitmap(checkerTile.Get(), area);
}

}  // namespace ui
