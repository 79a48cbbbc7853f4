/*
 * Builds the dump's JSON text by hand, one object per widget. Dump collects a widget's members as
 * finished "key": value strings in a fixed order. It leaves out members that hold their default
 * (no id, zero padding, visible, enabled, flex 1, full opacity). It then adds the class-specific
 * members from AppendControlProps and recurses into the children. Join lays the members out one
 * per line under the object's indent. Widgets are only read, through const pointers. The renderer
 * is used solely by AppendTextMetrics to measure text.
 */
#include "toolkit/api/ui_debug.h"

#include <cmath>
#include <string>
#include <vector>

#include "toolkit/api/json_text.h"
#include "toolkit/render/renderer.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/check_box.h"
#include "toolkit/widgets/combo_box.h"
#include "toolkit/widgets/custom_widget.h"
#include "toolkit/widgets/dialog.h"
#include "toolkit/widgets/expander.h"
#include "toolkit/widgets/flyout.h"
#include "toolkit/widgets/label.h"
#include "toolkit/widgets/layouts.h"
#include "toolkit/widgets/nav_item.h"
#include "toolkit/widgets/number_box.h"
#include "toolkit/widgets/overlay.h"
#include "toolkit/widgets/progress_bar.h"
#include "toolkit/widgets/radio_button.h"
#include "toolkit/widgets/scroll_view.h"
#include "toolkit/widgets/slider.h"
#include "toolkit/widgets/split_view.h"
#include "toolkit/widgets/splitter.h"
#include "toolkit/widgets/tab_control.h"
#include "toolkit/widgets/text_area.h"
#include "toolkit/widgets/text_input.h"
#include "toolkit/widgets/title_bar.h"
#include "toolkit/widgets/toggle.h"
#include "toolkit/widgets/widget.h"
#include "toolkit/window/image_view.h"

namespace ui {

namespace {

using Members = std::vector<std::string>;

// Null when the widget is not a T (or a class derived from it), which is how AppendControlProps
// picks its branch.
template <class T>
const T* Is(const Widget* w) {
  return dynamic_cast<const T*>(w);
}

// The key is written unescaped, and the value must already be JSON text: a quoted string from
// jsonStr, a number, a list or a nested object.
std::string Member(const char* key, const std::string& value) { return std::string("\"") + key + "\": " + value; }

std::string Bool(bool value) { return value ? "true" : "false"; }

std::string Int(long long value) { return std::to_string(value); }

// Each value goes through jsonFloat, so lists use the same number format as single floats; for
// example {10, 20} becomes "[" + jsonFloat(10) + ", " + jsonFloat(20) + "]".
std::string FloatList(std::initializer_list<double> values) {
  std::string out = "[";
  bool first = true;
  for (const double v : values) {
    if (!first) out += ", ";
    out += jsonFloat(v);
    first = false;
  }
  return out + "]";
}

// The measured width always uses size 14 in the default family at weight 400, whatever the
// widget's own font, so dumps stay comparable between widgets.
void AppendTextMetrics(Members& m, Renderer* renderer, const std::wstring& text, float availWidth) {
  // textWidth and availWidth are written whenever there is a renderer and text, but lines only
  // when availWidth is positive. That avoids a division by zero or a negative count. Example:
  // textWidth 250 and availWidth 100 give ceil(2.5) = 3 lines; a width of 0 for text gives 0,
  // which is raised to 1.
  if (!renderer || text.empty()) return;
  const float textWidth = renderer->MeasureTextWidth(text, 14.0f, nullptr, DWRITE_FONT_WEIGHT_NORMAL);
  m.push_back(Member("textWidth", jsonFloat(textWidth)));
  m.push_back(Member("availWidth", jsonFloat(availWidth)));
  if (availWidth > 0) {
    long long lines = static_cast<long long>(std::ceil(textWidth / availWidth));
    if (lines < 1) lines = 1;
    m.push_back(Member("lines", Int(lines)));
  }
}

// Laid-out width from the current rect, so it is only meaningful after a layout pass.
float Width(const Widget* w) { return w->rect.right - w->rect.left; }

// Only the first matching branch of the else-if chain runs, so a widget that is of several listed
// classes reports only the earliest one's members. The available text width is the rect width less
// a fixed amount per kind; for example a button 100 wide reports availWidth 76. The VBox and HBox
// checks sit outside the chain and add gap on top of whatever the chain wrote.
void AppendControlProps(Members& m, const Widget* w, Renderer* r) {
  if (auto* x = Is<LabelWidget>(w)) {
    m.push_back(Member("text", jsonStr(x->Text())));
    AppendTextMetrics(m, r, x->Text(), Width(w) - w->padding.left - w->padding.right);
  } else if (auto* x = Is<ButtonWidget>(w)) {
    m.push_back(Member("text", jsonStr(x->Text())));
    AppendTextMetrics(m, r, x->Text(), Width(w) - 24);
  } else if (auto* x = Is<CheckBoxWidget>(w)) {
    m.push_back(Member("text", jsonStr(x->Text())));
    m.push_back(Member("checked", Bool(x->Checked())));
    AppendTextMetrics(m, r, x->Text(), Width(w) - 26);
  } else if (auto* x = Is<RadioButtonWidget>(w)) {
    m.push_back(Member("text", jsonStr(x->Text())));
    m.push_back(Member("selected", Bool(x->Selected())));
    m.push_back(Member("group", jsonStr(x->Group())));
    AppendTextMetrics(m, r, x->Text(), Width(w) - 26);
  } else if (auto* x = Is<ToggleWidget>(w)) {
    m.push_back(Member("text", jsonStr(x->Text())));
    m.push_back(Member("on", Bool(x->On())));
    AppendTextMetrics(m, r, x->Text(), Width(w) - 44);
  } else if (auto* x = Is<SliderWidget>(w)) {
    m.push_back(Member("value", jsonFloat(x->Value())));
  } else if (auto* x = Is<ProgressBarWidget>(w)) {
    m.push_back(Member("value", jsonFloat(x->Value())));
  } else if (auto* x = Is<ComboBoxWidget>(w)) {
    m.push_back(Member("selectedIndex", Int(x->SelectedIndex())));
    m.push_back(Member("selectedText", jsonStr(x->SelectedText())));
    m.push_back(Member("open", Bool(x->IsOpen())));
  } else if (auto* x = Is<ImageViewWidget>(w)) {
    m.push_back(Member("imageW", Int(x->ImageWidth())));
    m.push_back(Member("imageH", Int(x->ImageHeight())));
    m.push_back(Member("zoom", jsonFloat(x->Zoom())));
    m.push_back(Member("loading", Bool(x->IsLoading())));
  } else if (auto* x = Is<TitleBarWidget>(w)) {
    m.push_back(Member("title", jsonStr(x->Title())));
  } else if (auto* x = Is<DialogWidget>(w)) {
    m.push_back(Member("active", Bool(x->IsActive())));
  } else if (auto* x = Is<OverlayWidget>(w)) {
    m.push_back(Member("active", Bool(x->IsActive())));
    m.push_back(Member("text", jsonStr(x->Text())));
  } else if (auto* x = Is<TabControlWidget>(w)) {
    m.push_back(Member("activeIndex", Int(x->ActiveIndex())));
  } else if (auto* x = Is<ScrollViewWidget>(w)) {
    m.push_back(Member("scrollY", jsonFloat(x->ScrollY())));
  } else if (auto* x = Is<SplitterWidget>(w)) {
    m.push_back(Member("ratio", jsonFloat(x->Ratio())));
    m.push_back(Member("vertical", Bool(x->IsVertical())));
  } else if (auto* x = Is<StackWidget>(w)) {
    m.push_back(Member("activeIndex", Int(x->ActiveIndex())));
  } else if (auto* x = Is<FlyoutWidget>(w)) {
    m.push_back(Member("open", Bool(x->IsOpen())));
  } else if (auto* x = Is<ExpanderWidget>(w)) {
    m.push_back(Member("expanded", Bool(x->IsExpanded())));
  } else if (auto* x = Is<SplitViewWidget>(w)) {
    m.push_back(Member("paneOpen", Bool(x->IsPaneOpen())));
  } else if (auto* x = Is<NumberBoxWidget>(w)) {
    m.push_back(Member("value", jsonFloat(x->Value())));
  } else if (auto* x = Is<TextInputWidget>(w)) {
    m.push_back(Member("text", jsonStr(x->Text())));
  } else if (auto* x = Is<TextAreaWidget>(w)) {
    m.push_back(Member("text", jsonStr(x->Text())));
  } else if (auto* x = Is<NavItemWidget>(w)) {
    m.push_back(Member("text", jsonStr(x->Text())));
    m.push_back(Member("selected", Bool(x->IsSelected())));
  }
  if (auto* x = Is<VBoxWidget>(w)) m.push_back(Member("gap", jsonFloat(x->gap)));
  if (auto* x = Is<HBoxWidget>(w)) m.push_back(Member("gap", jsonFloat(x->gap)));
}

// Members are separated by ",\n" with no separator after the last one, so the caller supplies the
// final line break before the closing brace.
std::string Join(const Members& members, const std::string& prefix) {
  std::string out;
  for (size_t i = 0; i < members.size(); ++i) {
    if (i) out += ",\n";
    out += prefix;
    out += members[i];
  }
  return out;
}

// Children are dumped at level + 2 because the "children" array itself sits at level + 1 inside
// this object. Recursion depth follows the tree's depth. The type name is quoted but not escaped.
std::string Dump(const Widget* w, Renderer* r, int level) {
  Members m;
  m.push_back(Member("type", std::string("\"") + w->TypeName() + "\""));
  if (!w->id.empty()) m.push_back(Member("id", jsonStr(w->id)));
  const D2D1_RECT_F& rc = w->rect;
  m.push_back(Member("rect", jsonRect(rc.left, rc.top, rc.right, rc.bottom)));
  m.push_back(Member("size", FloatList({rc.right - rc.left, rc.bottom - rc.top})));
  if (w->width > 0) m.push_back(Member("fixedW", jsonFloat(w->width)));
  if (w->height > 0) m.push_back(Member("fixedH", jsonFloat(w->height)));
  if (w->expand) m.push_back(Member("expanding", "true"));
  if (w->flex != 1.0f) m.push_back(Member("flex", jsonFloat(w->flex)));
  const Insets& p = w->padding;
  if (p.left > 0 || p.top > 0 || p.right > 0 || p.bottom > 0)
    m.push_back(Member("padding", FloatList({p.left, p.top, p.right, p.bottom})));
  const Insets& g = w->margin;
  if (g.left > 0 || g.top > 0 || g.right > 0 || g.bottom > 0)
    m.push_back(Member("margin", FloatList({g.left, g.top, g.right, g.bottom})));
  if (!w->visible) m.push_back(Member("visible", "false"));
  if (!w->enabled) m.push_back(Member("enabled", "false"));
  if (w->opacity < 1) m.push_back(Member("opacity", jsonFloat(w->opacity)));
  AppendControlProps(m, w, r);
  const auto& children = w->Children();
  if (!children.empty()) {
    std::string list = "[\n";
    bool first = true;
    for (const auto& child : children) {
      // Null child slots are skipped without leaving a gap or a stray comma, since first only
      // turns false after a child is written.
      if (!child) continue;
      if (!first) list += ",\n";
      list += Dump(child.get(), r, level + 2);
      first = false;
    }
    list += "\n";
    list += indent(level + 1);
    list += "]";
    m.push_back(Member("children", list));
  }
  std::string out = indent(level);
  out += "{\n";
  out += Join(m, indent(level + 1));
  out += "\n";
  out += indent(level);
  out += "}";
  return out;
}

}  // namespace

// Safe on null, unlike Dump, which dereferences its widget unconditionally.
const char* widgetTypeName(Widget* w) { return w ? w->TypeName() : "Widget"; }

// The only entry into Dump, and the place where a null root becomes the JSON literal null.
std::string DebugDumpTree(Widget* widget, Renderer* renderer, int level) {
  if (!widget) return "null";
  return Dump(widget, renderer, level);
}

}  // namespace ui
