// The layout containers of bexa-ui: VBoxWidget (a column) and HBoxWidget (a row) with gaps,
// margins, flexible shares, main-axis distribution and cross-axis alignment; GridWidget (rows of
// equal-width columns with column spans); StackWidget (pages on top of each other, one shown);
// PanelWidget (a plain container with a background); SpacerWidget (a fixed gap or free space).
//
// Every container derives directly from Widget and arranges its children from the fields of
// Widget (fixed sizes, clamps, expand and flex, percentages, anchors, padding, margins, column
// spans). A layout pass runs top-down: the window lays out the root, each container places its
// children and calls their DoLayout in turn, asking SizeHint where a size is not fixed. Layout is
// not incremental; every pass recomputes the whole subtree. Sizes are DIPs; UI thread only.
#pragma once

#include <d2d1.h>

#include <cstdint>
#include <functional>
#include <memory>

#include "toolkit/ui_export.h"
#include "toolkit/widgets/widget.h"

namespace ui {

// crossAlign values of the boxes; anything else aligns at the start.
enum BoxCrossAlign : int32_t { kCrossStart = 0, kCrossCenter = 1, kCrossEnd = 2, kCrossStretch = 3 };
// justify values of the boxes; anything else packs at the start. Justification only spreads
// leftover space when no child of the box takes a flexible share.
enum BoxJustify : int32_t {
  kJustifyStart = 0,
  kJustifyCenter = 1,
  kJustifyEnd = 2,
  kJustifySpaceBetween = 3,
  kJustifySpaceAround = 4,
};

// A column. Flow children are stacked top to bottom; absolute children sit on their anchors. A
// child with no height and no hint is 24 high.
class BEXA_API VBoxWidget : public Widget {
 public:
  const char* TypeName() const override { return "VBox"; }
  VBoxWidget() = default;

  std::shared_ptr<Widget> Gap(float value) override;
  D2D1_SIZE_F SizeHint() const override;
  void DoLayout() override;

  float gap = 4;
  int32_t crossAlign = kCrossStretch;
  int32_t justify = kJustifyStart;
};

// A row: the column with the axes exchanged. A child with no width and no hint is 60 wide; an
// absolute child with no height and no hint is as high as the content box.
class BEXA_API HBoxWidget : public Widget {
 public:
  const char* TypeName() const override { return "HBox"; }
  HBoxWidget() = default;

  std::shared_ptr<Widget> Gap(float value) override;
  D2D1_SIZE_F SizeHint() const override;
  void DoLayout() override;

  float gap = 4;
  int32_t crossAlign = kCrossStretch;
  int32_t justify = kJustifyStart;
};

// Rows of `columns` equal-width columns, filled left to right; a child spans gridColumnSpan
// columns and starts a new row when it does not fit in the current one. Rows are as high as their
// tallest child and may run past the grid's bottom edge.
class BEXA_API GridWidget : public Widget {
 public:
  const char* TypeName() const override { return "Grid"; }
  GridWidget() = default;

  // Sets both the row and the column gap.
  std::shared_ptr<Widget> Gap(float value) override;
  D2D1_SIZE_F SizeHint() const override;
  void DoLayout() override;

  int32_t columns = 2;
  float rowGap = 4;
  float columnGap = 4;
};

// Pages filling the content box, only the one at `activeIndex` visible. The stack draws its page
// at full opacity whatever its own `opacity` (pages fade themselves).
class BEXA_API StackWidget : public Widget {
 public:
  const char* TypeName() const override { return "Stack"; }
  StackWidget() = default;

  // An index outside the children is ignored; a valid one is applied and reported through
  // onActiveChanged even when it was already active.
  void SetActiveIndex(int index);
  int ActiveIndex() const { return activeIndex; }

  D2D1_SIZE_F SizeHint() const override;
  void DoLayout() override;
  void DrawTree(Renderer& r) override;

  std::function<void(int)> onActiveChanged;
  int32_t activeIndex = 0;
};

// A plain container: children fill its content box (or sit at its origin with a fixed size),
// over its background colour.
class BEXA_API PanelWidget : public Widget {
 public:
  const char* TypeName() const override { return "Panel"; }
  PanelWidget() = default;
  explicit PanelWidget(const D2D1_COLOR_F& background) { bgColor = background; }
};

// Empty space in a box: a size > 0 makes a fixed square of that size; any other size makes the
// spacer take a flexible share of the free space.
class BEXA_API SpacerWidget : public Widget {
 public:
  const char* TypeName() const override { return "Spacer"; }
  explicit SpacerWidget(float size);
};

}  // namespace ui
