// ui::TitleBarWidget: the title bar of a window with a custom frame. It draws its background, an
// optional accent badge and the title, places optional custom widgets right to left before the
// caption buttons, and owns the minimise, maximise and close buttons (ids "_caption_min",
// "_caption_max", "_caption_close"), each both a child and held in its own member.
//
// The window finds title bars in its tree, stores its handle in `ownerHwnd`, wires the caption
// buttons' `onClick`, swaps the maximise glyph and treats a hit on the bar itself as the caption,
// so the bar's free area drags the window. UI thread only.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "toolkit/ui_export.h"
#include "toolkit/widgets/widget.h"

namespace ui {

class BEXA_API TitleBarWidget : public Widget {
 public:
  const char* TypeName() const override { return "TitleBar"; }
  explicit TitleBarWidget(const std::wstring& titleText);
  ~TitleBarWidget() override;

  void SetTitle(const std::wstring& text) { title = text; }
  const std::wstring& Title() const { return title; }
  // Hidden buttons keep their cells in the layout.
  void SetShowMin(bool show);
  void SetShowMax(bool show);
  void SetShowClose(bool show);
  std::shared_ptr<TitleBarWidget> SetShowIcon(bool show);
  std::shared_ptr<TitleBarWidget> SetTitleWeight(int weight);
  std::shared_ptr<TitleBarWidget> SetCustomBgColor(const D2D1_COLOR_F& color);
  // Adds the widget as a child too; a null widget is ignored.
  void AddCustomWidget(std::shared_ptr<Widget> widget);

  Widget* MinBtn() const { return minBtn.get(); }
  Widget* MaxBtn() const { return maxBtn.get(); }
  Widget* CloseBtn() const { return closeBtn.get(); }

  void OnDraw(Renderer& r) override;
  D2D1_SIZE_F SizeHint() const override;
  void DoLayout() override;

  HWND ownerHwnd = nullptr;  // written by the window that wired the caption buttons
  std::wstring title;
  std::vector<std::shared_ptr<Widget>> customWidgets;  // also children, in the order added
  std::shared_ptr<Widget> closeBtn, maxBtn, minBtn;    // also children
  bool showIcon = true;
  bool hasCustomBgColor = false;
  D2D1_COLOR_F customBgColor{0, 0, 0, 0};
  int32_t titleWeight = 400;

 private:
  std::shared_ptr<TitleBarWidget> Self();
  std::shared_ptr<Widget> AddCaptionButton(wchar_t glyph, const char* buttonId, bool isClose);
  float PlaceCaptionButtons();
  void PlaceCustomWidgets(float right);
  float TitleRightEdge() const;
};

}  // namespace ui
