// ui::ToggleWidget: the toggle switch. For now it carries the easing curves that the animated
// controls and the property animations share; the toggle's state, input and drawing come with the
// other check and toggle controls.
#pragma once

#include "toolkit/api/ui_export.h"
#include "toolkit/widgets/animation.h"
#include "toolkit/widgets/widget.h"

namespace ui {

class BEXA_API ToggleWidget : public Widget {
 public:
  // Maps a linear progress to an eased one along curve `easing`; an unknown curve is linear.
  // Pure; the progress is not clamped, so curves may be evaluated outside 0..1.
  static float ApplyEasing(EasingFunction easing, float t);
};

}  // namespace ui
