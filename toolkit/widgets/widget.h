// ui::Widget, the node of every widget tree of bexa-ui, and what all widgets share: the laid-out
// rectangle, the sizing and placement fields the layouts read, the interaction flags the window
// sets, the base background drawing, the callbacks controls fire, and the tree links.
//
// Ownership: widgets live in std::shared_ptr (make them with std::make_shared). A parent owns its
// children; a child's link to its parent is a plain pointer, cleared when the parent removes it or
// is destroyed while the child is held elsewhere (by a flat-interface handle, say).
//
// UI thread only. Coordinates are DIPs in the window's client space.
#pragma once

#include <d2d1.h>

#include <cfloat>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/ui_export.h"

namespace ui {

class Renderer;

struct Insets {
  float left = 0, top = 0, right = 0, bottom = 0;
};

struct MouseEvent {
  float x = 0, y = 0;      // DIPs, client coordinates
  float wheelDelta = 0;    // raw wheel delta: 120 a notch, positive away from the user
  bool leftButton = false; // set in presses and in moves sent to the pressed widget
};

class BEXA_API Widget : public std::enable_shared_from_this<Widget> {
 public:
  struct StateColors {
    std::function<D2D1_COLOR_F()> hover;
    std::function<D2D1_COLOR_F()> pressed;
    std::function<D2D1_COLOR_F()> disabled;
  };
  // A transition declared in markup: an AnimProperty, its duration and an EasingFunction. Kept
  // with the widget for the markup's own use.
  struct TransitionSpec {
    int32_t property = 0;
    float durationMs = 200;
    int32_t easing = 5;
  };

  Widget() = default;
  Widget(const Widget&) = delete;
  Widget& operator=(const Widget&) = delete;
  virtual ~Widget();

  // The kind's name in widget-tree dumps ("Label", "VBox", ...). Every kind overrides it, next to
  // its other slots, so that no kind is dumped under another's name.
  virtual const char* TypeName() const { return "Widget"; }

  // Fluent setters; widgets that have the property override them, the rest ignore them.
  virtual std::shared_ptr<Widget> FontSize(float size);
  virtual std::shared_ptr<Widget> Bold();
  virtual std::shared_ptr<Widget> Gap(float gap);
  virtual std::shared_ptr<Widget> TextColor(const D2D1_COLOR_F& color);
  virtual std::shared_ptr<Widget> Align(int align);

  virtual void OnDraw(Renderer& r);
  virtual bool OnMouseMove(const MouseEvent& e);
  virtual bool OnMouseDown(const MouseEvent& e);
  virtual bool OnMouseUp(const MouseEvent& e);
  virtual bool OnMouseWheel(const MouseEvent& e);
  virtual bool OnKeyDown(int virtualKey);
  virtual bool OnKeyChar(wchar_t ch);
  virtual D2D1_SIZE_F SizeHint() const;
  virtual void DoLayout();
  virtual void OnDrawOverlay(Renderer& r);
  virtual void DrawTree(Renderer& r);

  // Tree.
  void AddChild(std::shared_ptr<Widget> child);
  void RemoveChild(Widget* child);
  std::vector<std::shared_ptr<Widget>>& Children() { return children; }
  const std::vector<std::shared_ptr<Widget>>& Children() const { return children; }
  Widget* Parent() const { return parent; }

  // Content box: the rectangle less the padding. Only the width and height clamp at 0.
  float ContentLeft() const { return rect.left + padding.left; }
  float ContentTop() const { return rect.top + padding.top; }
  float ContentRight() const { return rect.right - padding.right; }
  float ContentBottom() const { return rect.bottom - padding.bottom; }
  float ContentWidth() const;
  float ContentHeight() const;
  bool Contains(float x, float y) const { return x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom; }

  // The second pass after DrawTree: OnDrawOverlay of this widget and its subtree. A kind that
  // draws its children's overlays inside its own DrawTree overrides it, so they are drawn once.
  virtual void DrawOverlays(Renderer& r);
  void DrawFocusRing(Renderer& r);
  Widget* HitTest(float x, float y);
  Widget* FindById(const std::string& id);
  void CollectFocusable(std::vector<Widget*>& out);
  void SetFocused(bool f) { focused = f; }

  D2D1_RECT_F rect{0, 0, 0, 0};
  float width = 0, height = 0;
  float minWidth = 0, minHeight = 0;
  float maxWidth = FLT_MAX, maxHeight = FLT_MAX;
  bool expand = false;
  float flex = 1;
  float percentWidth = -1, percentHeight = -1;
  bool absolute = false;
  float anchorLeft = -1, anchorTop = -1, anchorRight = -1, anchorBottom = -1;
  Insets padding;
  Insets margin;
  bool visible = true;
  bool hitTransparent = false;
  bool dragWindow = false;
  bool enabled = true;
  bool hovered = false;
  bool pressed = false;
  bool focusable = false;
  bool focused = false;
  bool tabStop = true;
  int32_t tabIndex = -1;
  int32_t gridColumnSpan = 1;
  int32_t gridRowSpan = 1;
  std::string id;
  std::wstring tooltip;
  std::string textKey, tooltipKey, titleKey;
  std::vector<TransitionSpec> transitions;
  float opacity = 1;
  D2D1_COLOR_F bgColor{0, 0, 0, 0};
  std::function<D2D1_COLOR_F()> bgColorProvider;
  StateColors stateColors;
  std::function<void()> onClick;
  std::function<void(bool)> onToggle;
  std::function<void(float)> onValue;
  std::function<void(const std::wstring&)> onText;

 protected:
  // Lays out one absolutely placed child by its anchors inside the content box (L, T, W, H);
  // `defaultHeight` is the height given when neither a fixed height nor a hint has one.
  static void PlaceAbsolute(Widget& child, float L, float T, float W, float H, float defaultHeight);

  Widget* parent = nullptr;  // non-owning; the parent keeps this widget alive
  std::vector<std::shared_ptr<Widget>> children;
};

// Whether keyboard focus is shown: set when focus moves by keyboard, cleared on a mouse press.
BEXA_API bool& ShowFocusRing();
// Client rectangle (DIPs) of the window whose tree is being laid out or painted.
BEXA_API D2D1_RECT_F& Viewport();
// The renderer of the window laying out its root, for size hints that measure text; null otherwise.
extern BEXA_API Renderer* g_activeRenderer;
// The toolkit's measuring renderer: no render target, the shared DirectWrite factory and the
// theme's fonts. Size hints measure text with it outside a window's layout pass. Set while the
// toolkit is initialised (the context owns it), null otherwise.
extern BEXA_API Renderer* g_measureRenderer;

}  // namespace ui
