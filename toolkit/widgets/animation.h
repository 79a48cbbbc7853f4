// Property animations of bexa-ui: an Animation moves one numeric property of one widget (opacity,
// position, fixed size or a background colour channel) from a start to an end value over a
// duration, along one of the numbered easing curves of ToggleWidget::ApplyEasing. The process has
// one AnimationManager, Animations(); each window paint ticks it first and paints again while
// animations remain, so the animations advance at the paint rate. The steps are computed from the
// clock, not counted, so ticking from several windows' paints does no harm.
//
// An animation refers to its widget by a plain pointer and does not own it: whoever destroys a
// widget with running animations cancels them first. UI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "toolkit/ui_export.h"

namespace ui {

class Widget;

// Easing curves; any other value is linear. The markup names 0 "linear", 4 "ease-in",
// 5 "ease-out" and 6 "ease-in-out".
enum EasingFunction : int32_t {
  kEaseLinear = 0,
  kEaseQuadIn = 1,
  kEaseQuadOut = 2,
  kEaseQuadInOut = 3,
  kEaseCubicIn = 4,
  kEaseCubicOut = 5,  // the toolkit's default curve
  kEaseCubicInOut = 6,
  kEaseElasticIn = 7,
  kEaseElasticOut = 8,
  kEaseBounceIn = 9,
  kEaseBounceOut = 10,
};

// The widget field an animation writes; any other value writes nothing. A layout run after a
// position step writes `rect` again, and a bgColorProvider overrides `bgColor` at the next draw.
enum AnimProperty : int32_t {
  kAnimOpacity = 0,
  kAnimPosX = 1,    // rect.left only; the right edge stays
  kAnimPosY = 2,    // rect.top only
  kAnimWidth = 3,   // the fixed width the next layout uses
  kAnimHeight = 4,  // the fixed height the next layout uses
  kAnimBgColorR = 5,
  kAnimBgColorG = 6,
  kAnimBgColorB = 7,
  kAnimBgColorA = 8,
};

// The millisecond clock of the property animations: GetTickCount64 unless a test installs its own
// source to step time exactly. Null puts GetTickCount64 back.
using AnimationTickSource = uint64_t (*)();
BEXA_API void SetAnimationTickSource(AnimationTickSource source);
BEXA_API uint64_t AnimationTickCount();

struct BEXA_API Animation {
  // Running, from progress 0, with the clock's current tick as its start.
  void Start();
  // One step at tick `now`: writes the eased value and, at the end, marks the animation done and
  // calls onDone. A duration of 0 or less ends at the first step.
  void Tick(uint64_t now);
  // Writes from + (to - from) x eased progress into the target's property.
  void Apply(float easedProgress);

  Widget* target = nullptr;  // not owned; null animates nothing but still runs to its end
  AnimProperty property = kAnimOpacity;
  float from = 0;
  float to = 1;
  float durationMs = 300;
  EasingFunction easing = kEaseCubicOut;
  std::function<void()> onDone;
  bool running = false;
  bool done = false;
  float progress = 0;  // linear, 0..1
  uint64_t startTick = 0;
};

class BEXA_API AnimationManager {
 public:
  // Starts an animation of `property` on `target`, replacing at once any held animation of the
  // same widget and property (without its onDone; the property keeps its last written value).
  // Other properties of the widget keep animating. Requests no repaint: the first step comes with
  // the next paint of any window.
  void Animate(Widget* target, AnimProperty property, float from, float to, float durationMs = 300,
               EasingFunction easing = kEaseCubicOut, std::function<void()> onDone = {});
  // Shows the widget at once and raises its opacity from 0 to 1.
  void FadeIn(Widget* target, float durationMs);
  // Lowers the opacity from 1 to 0, then hides the widget and puts its opacity back to 1 so that a
  // later plain show is fully opaque.
  void FadeOut(Widget* target, float durationMs);
  // Advances every running animation to the clock's current tick and drops finished ones; true
  // while animations remain. An empty manager does not read the clock.
  bool Tick();
  // Drops every animation of the widget without a last step and without onDone.
  void Cancel(Widget* target);
  bool HasActive() const { return !animations.empty(); }

  std::vector<Animation> animations;  // in start order
};

// The process's one manager, ticked by every window paint.
BEXA_API AnimationManager& Animations();

}  // namespace ui
