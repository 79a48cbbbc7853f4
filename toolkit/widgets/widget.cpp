/*
 * Base behaviour shared by every widget: tree links with parent-pointer cleanup, a default layout
 * that stacks each visible child on the content box or places it by anchors, and recursive drawing
 * with opacity layers and a focus ring. It also provides back-to-front hit testing, id lookup and
 * tab-order collection. The focus-ring flag and the viewport are function-local statics shared by
 * every window; the two renderer pointers are plain globals.
 */
#include "toolkit/widgets/widget.h"

#include <algorithm>

#include "toolkit/render/renderer.h"
#include "toolkit/render/theme.h"

namespace ui {

Renderer* g_activeRenderer = nullptr;
Renderer* g_measureRenderer = nullptr;

bool& ShowFocusRing() {
  static bool show = false;
  return show;
}

D2D1_RECT_F& Viewport() {
  static D2D1_RECT_F vp{0, 0, 0, 0};
  return vp;
}

// A child may have been added to another parent since it was added here; only a link that still
// points at this widget is cleared, so the other parent keeps its child.
Widget::~Widget() {
  for (auto& child : children)
    if (child && child->parent == this) child->parent = nullptr;
}

// The base setters ignore the argument; shared_from_this throws std::bad_weak_ptr when the widget
// is not owned by a shared_ptr.
std::shared_ptr<Widget> Widget::FontSize(float) { return shared_from_this(); }
std::shared_ptr<Widget> Widget::Bold() { return shared_from_this(); }
std::shared_ptr<Widget> Widget::Gap(float) { return shared_from_this(); }
std::shared_ptr<Widget> Widget::TextColor(const D2D1_COLOR_F&) { return shared_from_this(); }
std::shared_ptr<Widget> Widget::Align(int) { return shared_from_this(); }

bool Widget::OnMouseMove(const MouseEvent&) { return false; }
bool Widget::OnMouseDown(const MouseEvent&) { return false; }
bool Widget::OnMouseUp(const MouseEvent&) { return false; }
bool Widget::OnMouseWheel(const MouseEvent&) { return false; }
bool Widget::OnKeyDown(int) { return false; }
bool Widget::OnKeyChar(wchar_t) { return false; }
// A widget with no fixed size hints 0 by 0, so the layouts fall back to their own defaults.
D2D1_SIZE_F Widget::SizeHint() const { return D2D1::SizeF(width, height); }
void Widget::OnDrawOverlay(Renderer&) {}

void Widget::AddChild(std::shared_ptr<Widget> child) {
  // The link is written before the move because `child` is empty afterwards.
  child->parent = this;
  children.push_back(std::move(child));
}

void Widget::RemoveChild(Widget* child) {
  // Hold the removed entries until their links are cleared; the last reference may be ours.
  std::vector<std::shared_ptr<Widget>> removed;
  // Compacts the vector in one pass, keeping the order of the rest; every entry equal to `child`
  // is removed, duplicates included.
  auto keep = children.begin();
  for (auto it = children.begin(); it != children.end(); ++it) {
    if (it->get() == child)
      removed.push_back(std::move(*it));
    else
      *keep++ = std::move(*it);  // a self-move of a shared_ptr keeps it intact
  }
  children.erase(keep, children.end());
  // The removed widgets are still alive here because `removed` holds them; any last reference is
  // dropped when the function returns.
  for (auto& c : removed)
    if (c && c->parent == this) c->parent = nullptr;
}

float Widget::ContentWidth() const {
  // Width 10 with padding 8 and 8 gives 0, not -6.
  return std::max(0.0f, rect.right - rect.left - padding.left - padding.right);
}

float Widget::ContentHeight() const {
  return std::max(0.0f, rect.bottom - rect.top - padding.top - padding.bottom);
}

void Widget::PlaceAbsolute(Widget& c, float L, float T, float W, float H, float defaultHeight) {
  const D2D1_SIZE_F hint = c.SizeHint();
  // Precedence: fixed width, then the hint, then the whole content width W.
  const float w = c.width > 0 ? c.width : (hint.width > 0 ? hint.width : W);
  const float h = c.height > 0 ? c.height : (hint.height > 0 ? hint.height : defaultHeight);
  // anchorLeft wins over anchorRight. With W 200, w 50 and anchorRight 10, x is L + 140; with
  // neither anchor, x is L.
  const float x = c.anchorLeft >= 0 ? L + c.anchorLeft : (c.anchorRight >= 0 ? L + W - w - c.anchorRight : L);
  const float y = c.anchorTop >= 0 ? T + c.anchorTop : (c.anchorBottom >= 0 ? T + H - h - c.anchorBottom : T);
  c.rect = D2D1::RectF(x, y, x + w, y + h);
}

void Widget::DoLayout() {
  const float L = ContentLeft(), T = ContentTop(), W = ContentWidth(), H = ContentHeight();
  for (auto& child : children) {
    Widget& c = *child;
    if (!c.visible) continue;
    // The percentage overwrites `width` on every pass; 50 of a 300 content width gives 150.
    if (c.percentWidth >= 0) c.width = c.percentWidth * W / 100;
    if (c.percentHeight >= 0) c.height = c.percentHeight * H / 100;
    // Non-absolute children all start at the content top-left, so the base layout stacks them on
    // top of each other; a child with both a fixed width and height keeps that size, any other
    // fills the box.
    if (c.absolute)
      PlaceAbsolute(c, L, T, W, H, 24);
    else if (c.width > 0 && c.height > 0)
      c.rect = D2D1::RectF(L, T, L + c.width, T + c.height);
    else
      c.rect = D2D1::RectF(L, T, L + W, T + H);
    // Recursing after the rect is set lets the child lay out inside its own current content box.
    c.DoLayout();
  }
}

void Widget::DrawTree(Renderer& r) {
  if (!visible || opacity <= 0) return;
  const bool layered = opacity < 1;
  // The layer covers this widget and every child drawn before the pop.
  if (layered) r.PushOpacity(opacity, rect);
  OnDraw(r);
  // The ring is drawn before the children, so they may paint over it.
  DrawFocusRing(r);
  for (auto& child : children) child->DrawTree(r);
  if (layered) r.PopOpacity();
}

void Widget::OnDraw(Renderer& r) {
  // The provider is re-evaluated on every draw and overwrites bgColor.
  if (bgColorProvider) bgColor = bgColorProvider();
  D2D1_COLOR_F c = bgColor;
  // Precedence is disabled, then pressed, then hover; a state counts only if its callback is set.
  if (!enabled && stateColors.disabled)
    c = stateColors.disabled();
  else if (pressed && stateColors.pressed)
    c = stateColors.pressed();
  else if (hovered && stateColors.hover)
    c = stateColors.hover();
  if (c.a > 0) r.FillRect(rect, c);
}

void Widget::DrawOverlays(Renderer& r) {
  if (!visible) return;
  OnDrawOverlay(r);
  for (auto& child : children) child->DrawOverlays(r);
}

void Widget::DrawFocusRing(Renderer& r) {
  if (!focused || !focusable || !ShowFocusRing()) return;
  // One DIP outside the rect, corner radius 3, stroke 1.5.
  r.DrawRoundedRect(D2D1::RectF(rect.left - 1, rect.top - 1, rect.right + 1, rect.bottom + 1), 3, 3,
                    theme::kAccent(), 1.5f);
}

Widget* Widget::HitTest(float x, float y) {
  // A disabled or invisible widget blocks hits on its whole subtree.
  if (!visible || !enabled || opacity <= 0 || !Contains(x, y)) return nullptr;
  // Children are tried last-added first, matching draw order, so the topmost one wins.
  for (auto it = children.rbegin(); it != children.rend(); ++it)
    if (Widget* hit = (*it)->HitTest(x, y)) return hit;
  // A hit-transparent widget passes hits through itself, but its children can still be hit.
  return hitTransparent ? nullptr : this;
}

Widget* Widget::FindById(const std::string& wanted) {
  // Pre-order depth-first search; the first match wins.
  if (id == wanted) return this;
  for (auto& child : children)
    if (Widget* found = child->FindById(wanted)) return found;
  return nullptr;
}

void Widget::CollectFocusable(std::vector<Widget*>& out) {
  if (!visible || !enabled) return;
  // A widget with tabStop false is left out, but its children are still collected, in tree order;
  // tabIndex is not consulted here.
  if (focusable && tabStop) out.push_back(this);
  for (auto& child : children) child->CollectFocusable(out);
}

}  // namespace ui
