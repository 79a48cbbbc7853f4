// ui::ImageViewGDIWidget, a view that shows one picture with GDI instead of Direct2D. The widget
// draws nothing into its toolkit window: it keeps a window of its own, an owned popup laid over
// the widget's rectangle, and paints the picture there with StretchBlt from a DIB section. The
// picture comes from 32-bit pixels handed in (SetPixels) or from a file that GDI+ decodes on a
// thread of its own (SetFile, image_view_gdi_load.h). The view zooms with the wheel around the
// cursor and pans by dragging, both in its own window, and reports zoom and pan to `onViewport`.
//
// The view owns its picture (the DIB section and the mapping under it) and its window; the owner
// window destroys the view's window with itself when it goes first. GDI+ must be running in the
// process before SetFile: the view never starts it. UI thread only, apart from the loader.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "toolkit/ui_export.h"
#include "toolkit/widgets/widget.h"
#include "toolkit/window/image_view_gdi_load.h"

namespace ui {

class BEXA_API ImageViewGDIWidget : public Widget {
 public:
  // Dumps name the image views over sources and over GDI plainly "Widget".
  const char* TypeName() const override { return "Widget"; }
  ImageViewGDIWidget();
  ~ImageViewGDIWidget() override;

  // The toolkit window that owns the view's window; the window itself is made at the next draw
  // or file load.
  void SetParentHwnd(HWND parent);
  // Shows a copy of w x h pixels (blue, green, red, unused); a stride of 0 or less is w x 4.
  void SetPixels(const void* pixels, int w, int h, int stride);
  // Starts loading a file in the background; a load still running is dropped with its picture.
  void SetFile(const std::wstring& path);
  void Clear();
  void SetZoom(float z);
  void SetPan(float x, float y);
  // Fits the picture into the view without enlarging it, centred.
  void FitToView();
  void NotifyViewport();

  int ImageWidth() const { return imageWidth; }
  int ImageHeight() const { return imageHeight; }
  float Zoom() const { return zoom; }
  float PanX() const { return panX; }
  float PanY() const { return panY; }
  bool IsLoading() const { return loading; }
  HWND ChildHwnd() const { return childHwnd; }
  // The running load's hand-over record, or null.
  std::shared_ptr<GdiImageLoad> PendingLoad() const { return pendingLoad; }

  void OnDraw(Renderer& r) override;
  D2D1_SIZE_F SizeHint() const override { return {0, 0}; }
  void DoLayout() override;

  // The view's window.
  void EnsureChildWindow(HWND parent);
  void DestroyChildWindow();
  void UpdateChildPos();
  void OnChildPaint(HDC dc, const RECT& client);
  void OnChildWheel(short delta, int x, int y);
  static LRESULT CALLBACK ChildWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

  std::function<void(float zoom, float panX, float panY)> onViewport;

 private:
  // Takes a finished load's result; `fromMessage` is set on WM_APP+300. Without the message a
  // result is taken only when the loader posted none (it had no window to tell).
  void TakeLoad(bool fromMessage);
  // Drops the link to the view's window (and the loader's) without destroying it.
  void ForgetChildWindow();
  float ChildScale() const;
  void Repaint(bool erase);
  void OnChildMouseDown(int x, int y);
  void OnChildMouseMove(int x, int y);
  void OnChildMouseUp();

  HWND childHwnd = nullptr;
  HWND parentHwnd = nullptr;
  GdiPicture picture;  // owned: the DIB section and the mapping under it
  int imageWidth = 0, imageHeight = 0;  // picture size in pixels (the widget's own width is its size)
  float zoom = 1;
  float panX = 0, panY = 0;
  float zoomMin = 0.01f, zoomMax = 64;
  bool dragging = false;
  int dragStartX = 0, dragStartY = 0;
  float dragStartPanX = 0, dragStartPanY = 0;
  bool loading = false;
  std::shared_ptr<GdiImageLoad> pendingLoad;  // shared with the loader thread
};

}  // namespace ui
