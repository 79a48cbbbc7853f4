// ui::ExpanderWidget, a collapsible section: a header band with a rotating chevron and a text,
// and under it the content, the expander's children stacked 4 DIPs apart. Releasing a press on
// the header toggles the state; the shown openness `progress` then approaches the state
// exponentially (time constant 30 ms), and the size hint follows it, so the section grows and
// shrinks. Children are laid out at full height and clipped while drawing.
//
// The window runs the animation: while `animating` is set its 16 ms timer calls UpdateAnimation
// and lays the root out again. The clock is AnimationTickCount, so tests can step it. UI thread
// only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "toolkit/ui_export.h"
#include "toolkit/widgets/widget.h"

namespace ui {

class BEXA_API ExpanderWidget : public Widget {
 public:
  const char* TypeName() const override { return "Expander"; }
  explicit ExpanderWidget(const std::wstring& header);
  ~ExpanderWidget() override;

  // Changes the state, starts the animation from the current openness and calls
  // `onExpandedChanged`; nothing when the state is already `value`.
  void SetExpanded(bool value);
  // Jumps to the state without animation or callback.
  std::shared_ptr<ExpanderWidget> SetExpandedImmediate(bool value);
  void Toggle() { SetExpanded(!expanded); }
  bool IsExpanded() const { return expanded; }
  // One animation step at the clock's current tick.
  void UpdateAnimation();

  void OnDraw(Renderer& r) override;
  bool OnMouseMove(const MouseEvent& e) override;
  bool OnMouseDown(const MouseEvent& e) override;
  bool OnMouseUp(const MouseEvent& e) override;
  D2D1_SIZE_F SizeHint() const override;
  void DoLayout() override;
  void DrawTree(Renderer& r) override;

  std::function<void(bool)> onExpandedChanged;
  std::wstring header;
  bool expanded = true;
  bool headerHovered = false;
  float headerHeight = 40;
  float progress = 1;  // shown openness, 0 collapsed to 1 expanded
  bool animating = false;
  uint64_t lastTick = 0;  // tick of the previous animation step; 0 = not started
  float contentHeight = 0;

 private:
  bool InHeader(float x, float y) const;
  void DrawChevron(Renderer& r);
};

}  // namespace ui
