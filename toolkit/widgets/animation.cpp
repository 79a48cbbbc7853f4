#include "toolkit/widgets/animation.h"

#include <windows.h>

#include <algorithm>
#include <cmath>

#include "toolkit/widgets/toggle.h"
#include "toolkit/widgets/widget.h"

namespace ui {

namespace {

// The elastic curves were tuned with 6.28318 / 3, slightly less than 2*pi/3, and keep it.
constexpr double kElasticC4 = 6.28318 / 3;

// The bounce's thresholds and offsets are the single-precision quotients by 2.75.
constexpr float kBounceScale = 7.5625f;
constexpr float kBounceK1 = 1.0f / 2.75f, kBounceK2 = 2.0f / 2.75f, kBounceK3 = 2.5f / 2.75f;
constexpr float kBounceO1 = 1.5f / 2.75f, kBounceO2 = 2.25f / 2.75f, kBounceO3 = 2.625f / 2.75f;

float Bounce(float t) {
  if (t < kBounceK1) return kBounceScale * t * t;
  if (t < kBounceK2) {
    const float d = t - kBounceO1;
    return kBounceScale * d * d + 0.75f;
  }
  if (t < kBounceK3) {
    const float d = t - kBounceO2;
    return kBounceScale * d * d + 0.9375f;
  }
  const float d = t - kBounceO3;
  return kBounceScale * d * d + 0.984375f;
}

// Mixed precision on purpose: the powers and what follows them run in double precision on
// single-precision arguments, so the curves give the same floats wherever they are evaluated; the
// casts mark where the double part ends.
float QuadInOut(float t) {
  return t < 0.5f ? 2 * t * t : static_cast<float>(1 - std::pow(-2 * t + 2, 2) / 2);
}

float CubicInOut(float t) {
  return t < 0.5f ? 4 * t * t * t : static_cast<float>(1 - std::pow(-2 * t + 2, 3) / 2);
}

float ElasticIn(float t) {
  if (t == 0) return 0;
  if (t == 1) return 1;
  return static_cast<float>(-std::pow(2, 10 * t - 10) * std::sin((10 * t - 10.75) * kElasticC4));
}

float ElasticOut(float t) {
  if (t == 0) return 0;
  if (t == 1) return 1;
  return static_cast<float>(std::pow(2, -10 * t) * std::sin((10 * t - 0.75) * kElasticC4) + 1);
}

uint64_t SystemTicks() { return GetTickCount64(); }

AnimationTickSource g_tickSource = SystemTicks;

}  // namespace

float ToggleWidget::ApplyEasing(EasingFunction easing, float t) {
  switch (easing) {
    case kEaseQuadIn:
      return t * t;
    case kEaseQuadOut:
      return 1 - (1 - t) * (1 - t);
    case kEaseQuadInOut:
      return QuadInOut(t);
    case kEaseCubicIn:
      return t * t * t;
    case kEaseCubicOut:
      return static_cast<float>(1 - std::pow(1 - t, 3));
    case kEaseCubicInOut:
      return CubicInOut(t);
    case kEaseElasticIn:
      return ElasticIn(t);
    case kEaseElasticOut:
      return ElasticOut(t);
    case kEaseBounceIn:
      return 1 - Bounce(1 - t);
    case kEaseBounceOut:
      return Bounce(t);
    default:
      return t;
  }
}

void SetAnimationTickSource(AnimationTickSource source) { g_tickSource = source ? source : SystemTicks; }

uint64_t AnimationTickCount() { return g_tickSource(); }

// ---- Animation ----

void Animation::Start() {
  running = true;
  done = false;
  progress = 0;
  startTick = AnimationTickCount();
}

void Animation::Tick(uint64_t now) {
  if (!running || done) return;
  const float elapsed = static_cast<float>(now - startTick);
  const float p = durationMs > 0 ? elapsed / durationMs : 1.0f;
  progress = std::min(std::max(p, 0.0f), 1.0f);
  Apply(ToggleWidget::ApplyEasing(easing, progress));
  if (progress >= 1) {
    done = true;
    running = false;
    // Called from a copy: the callback may start or cancel animations, which can move or destroy
    // this animation inside the manager's list while the callback runs.
    if (onDone) {
      const std::function<void()> callback = onDone;
      callback();
    }
  }
}

void Animation::Apply(float easedProgress) {
  if (!target) return;
  const float value = (to - from) * easedProgress + from;
  Widget& w = *target;
  switch (property) {
    case kAnimOpacity: w.opacity = value; break;
    case kAnimPosX: w.rect.left = value; break;
    case kAnimPosY: w.rect.top = value; break;
    case kAnimWidth: w.width = value; break;
    case kAnimHeight: w.height = value; break;
    case kAnimBgColorR: w.bgColor.r = value; break;
    case kAnimBgColorG: w.bgColor.g = value; break;
    case kAnimBgColorB: w.bgColor.b = value; break;
    case kAnimBgColorA: w.bgColor.a = value; break;
    default: break;
  }
}

// ---- AnimationManager ----

void AnimationManager::Animate(Widget* target, AnimProperty property, float from, float to, float durationMs,
                               EasingFunction easing, std::function<void()> onDone) {
  animations.erase(std::remove_if(animations.begin(), animations.end(),
                                  [&](const Animation& a) { return a.target == target && a.property == property; }),
                   animations.end());
  Animation a;
  a.target = target;
  a.property = property;
  a.from = from;
  a.to = to;
  a.durationMs = durationMs;
  a.easing = easing;
  a.onDone = std::move(onDone);
  a.Start();
  animations.push_back(std::move(a));
}

void AnimationManager::FadeIn(Widget* target, float durationMs) {
  if (target) target->visible = true;
  Animate(target, kAnimOpacity, 0, 1, durationMs, kEaseCubicOut);
}

void AnimationManager::FadeOut(Widget* target, float durationMs) {
  Animate(target, kAnimOpacity, 1, 0, durationMs, kEaseCubicOut, [target] {
    if (!target) return;
    target->visible = false;
    target->opacity = 1;
  });
}

bool AnimationManager::Tick() {
  if (animations.empty()) return false;
  const uint64_t now = AnimationTickCount();
  // By index, and re-reading the size: an onDone may append or remove animations. One it starts
  // read the clock after `now`, so its first step waits for the next tick instead of seeing a
  // negative elapsed time.
  for (size_t i = 0; i < animations.size(); ++i) {
    Animation& a = animations[i];
    if (a.running && a.startTick <= now) a.Tick(now);
  }
  animations.erase(
      std::remove_if(animations.begin(), animations.end(), [](const Animation& a) { return a.done; }),
      animations.end());
  return !animations.empty();
}

void AnimationManager::Cancel(Widget* target) {
  animations.erase(std::remove_if(animations.begin(), animations.end(),
                                  [&](const Animation& a) { return a.target == target; }),
                   animations.end());
}

AnimationManager& Animations() {
  static AnimationManager manager;
  return manager;
}

}  // namespace ui
