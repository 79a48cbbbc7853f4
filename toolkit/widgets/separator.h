// ui::SeparatorWidget: a divider line one DIP thick across the middle of its rectangle, vertical
// (one DIP wide, as high as its layout makes it) or horizontal (one DIP high, as wide as its layout
// makes it), in the theme's divider colour. UI thread only.
#pragma once

#include "toolkit/ui_export.h"
#include "toolkit/widgets/widget.h"

namespace ui {

class BEXA_API SeparatorWidget : public Widget {
 public:
  const char* TypeName() const override { return "Separator"; }
  explicit SeparatorWidget(bool vertical);
  ~SeparatorWidget() override;

  void OnDraw(Renderer& r) override;

  bool vertical = false;
};

}  // namespace ui
