// ui::SplitViewWidget: a side pane on the left beside or over a content widget, in one of four
// display modes. Opening and closing the pane animates `progress`, the shown openness; the pane's
// width runs from its closed width (0, or `compactPaneLength` in the compact modes) to
// `openPaneLength`. In the overlay modes the open pane lies over the content under a scrim, and a
// press to the right of it closes it (light dismiss).
//
// Pane and content are held here and are also children. The pane is kept the last child: hit
// tests search later children first, so a point over an open overlay pane finds the pane, not
// the content under it. The window runs the animation: while `animating` is set its 16 ms timer
// calls UpdateAnimation and then this widget's DoLayout. The clock is AnimationTickCount. UI
// thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "toolkit/ui_export.h"
#include "toolkit/widgets/widget.h"

namespace ui {

// Markup words "overlay", "inline", "compactOverlay"; any other word is compact inline.
enum SplitViewMode : int32_t {
  kSplitViewOverlay = 0,         // over the content; closed width 0
  kSplitViewInline = 1,          // beside the content; closed width 0
  kSplitViewCompactOverlay = 2,  // over the content, except a compact strip that stays beside it
  kSplitViewCompactInline = 3,   // beside the content; closed width compactPaneLength
};

class BEXA_API SplitViewWidget : public Widget {
 public:
  const char* TypeName() const override { return "SplitView"; }
  SplitViewWidget();
  ~SplitViewWidget() override;

  // Store the widget and make it a child, in place of the previous one; null removes it.
  void SetPane(std::shared_ptr<Widget> widget);
  void SetContent(std::shared_ptr<Widget> widget);
  std::shared_ptr<SplitViewWidget> SetDisplayMode(SplitViewMode mode);
  std::shared_ptr<SplitViewWidget> SetOpenPaneLength(float length);
  std::shared_ptr<SplitViewWidget> SetCompactPaneLength(float length);
  // Changes the state, starts the animation from the current openness and calls `onPaneChanged`;
  // nothing when the state is already `open`.
  void SetPaneOpen(bool open);
  // Jumps to the state without animation or callback.
  std::shared_ptr<SplitViewWidget> SetPaneOpenImmediate(bool open);
  bool IsPaneOpen() const { return paneOpen; }
  float CurrentPaneWidth() const;
  void UpdateAnimation();

  void OnDraw(Renderer& r) override;
  bool OnMouseMove(const MouseEvent& e) override;
  bool OnMouseDown(const MouseEvent& e) override;
  bool OnMouseUp(const MouseEvent& e) override;
  D2D1_SIZE_F SizeHint() const override;
  void DoLayout() override;
  void DrawTree(Renderer& r) override;
  // Nothing: DrawTree already drew the overlays of the content (under the scrim and the pane)
  // and of the pane (clipped to it).
  void DrawOverlays(Renderer& r) override;

  std::function<void(bool)> onPaneChanged;
  std::shared_ptr<Widget> pane;
  std::shared_ptr<Widget> content;
  SplitViewMode displayMode = kSplitViewCompactInline;
  bool paneOpen = false;
  float openPaneLength = 320;
  float compactPaneLength = 48;
  float progress = 0;  // shown openness, 0 closed to 1 open
  bool animating = false;
  uint64_t lastTick = 0;  // tick of the previous animation step; 0 = not started

 private:
  std::shared_ptr<SplitViewWidget> Self();
  bool IsOverlayMode() const { return displayMode == kSplitViewOverlay || displayMode == kSplitViewCompactOverlay; }
  bool IsCompactMode() const {
    return displayMode == kSplitViewCompactOverlay || displayMode == kSplitViewCompactInline;
  }
  bool InPane(float x) const;
  void Replace(std::shared_ptr<Widget>& slot, std::shared_ptr<Widget> widget);
};

}  // namespace ui
