/*
 * Carries attributes parsed from markup onto freshly made widgets, in up to four separate calls.
 * ApplyCommonAttrs runs each attribute through a name table of rules that any widget accepts.
 * ApplySpecificAttrs switches on the element name and static-casts the widget to that element's
 * class, so the widget must have been made for that name. ApplyAfterChildren is kept apart so a
 * caller can set the Stack's active index once the children exist. ApplyStateStyles fills the
 * hover, pressed and disabled colour slots from matching style rules. A value written as a binding
 * registers a listener in the BindingContext instead of being set. Handler names become callbacks
 * through the HandlerMap.
 */
#include "toolkit/markup/markup_apply.h"

#include <cmath>
#include <string>

#include "toolkit/markup/markup_cascade.h"
#include "toolkit/markup/markup_theme_colors.h"
#include "toolkit/markup/markup_values.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/check_box.h"
#include "toolkit/widgets/combo_box.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/label.h"
#include "toolkit/widgets/layouts.h"
#include "toolkit/widgets/number_box.h"
#include "toolkit/widgets/progress_bar.h"
#include "toolkit/widgets/radio_button.h"
#include "toolkit/widgets/slider.h"
#include "toolkit/widgets/text_area.h"
#include "toolkit/widgets/text_input.h"
#include "toolkit/widgets/title_bar.h"
#include "toolkit/widgets/toggle.h"
#include "toolkit/window/image_view.h"
#include "toolkit/window/image_view_plus.h"

namespace ui {
namespace {

// Everything one common attribute needs to take effect.
struct CommonContext {
  // Holds references only, so a context must not outlive the call that builds it; ApplyCommonAttrs
  // makes one per call.
  const std::shared_ptr<Widget>& widget;
  BindingContext& bindings;
  const HandlerMap& handlers;
};
using CommonRule = void (*)(CommonContext& c, const std::string& value);

// Dereferences the shared pointer without a check; every rule assumes a non-null widget.
Widget& W(CommonContext& c) { return *c.widget; }

// "50%" sets the percentage, anything else the fixed size; the other property keeps its value.
void SetSize(const std::string& value, float& fixed, float& percent) {
  // Examples: "50%" parses "50" into the percentage, "120" goes to the fixed size, and an empty
  // value is not a percentage, so it reaches ParseFloat as the fixed size.
  if (!value.empty() && value.back() == '%') {
    percent = ParseFloat(std::string_view(value).substr(0, value.size() - 1), 0);
  } else {
    fixed = ParseFloat(value, 0);
  }
}

void SetSpacing(const std::string& value, Insets& out) {
  // The spacing starts from the current insets, and out changes only when ParseSpacing succeeds;
  // text it rejects leaves padding or margin as they were.
  MarkupSpacing s{out.left, out.top, out.right, out.bottom};
  if (ParseSpacing(value, s)) out = Insets{s.left, s.top, s.right, s.bottom};
}

// Serves both "visible" and "if". A bound value that BindingBool cannot read as a boolean leaves
// visibility unchanged.
void BindVisible(CommonContext& c, const std::string& value) {
  std::string name;
  if (IsBinding(value, name)) {
    RegisterFor(c.bindings, name, c.widget, [](Widget& w, const BindingValue& v) {
      if (auto b = BindingBool(v)) w.visible = *b;
    });
  } else {
    W(c).visible = ParseBool(value);
  }
}

// The value is parsed for every widget but lands only on text inputs, text areas and number boxes;
// other classes ignore it.
void SetReadOnly(CommonContext& c, const std::string& value) {
  const bool on = ParseBool(value);
  if (auto* input = dynamic_cast<TextInputWidget*>(c.widget.get())) input->readOnly = on;
  if (auto* area = dynamic_cast<TextAreaWidget*>(c.widget.get())) area->readOnly = on;
  if (auto* box = dynamic_cast<NumberBoxWidget*>(c.widget.get())) box->readOnly = on;
}

// A theme colour name sets only the provider, and a literal colour sets only bgColor. Neither
// clears the field the other case writes, and text that is neither changes nothing.
void SetBgColor(CommonContext& c, const std::string& value) {
  if (ThemeColorAccessor accessor = FindThemeColor(value)) {
    W(c).bgColorProvider = [accessor] { return accessor(); };
    return;
  }
  MarkupColor color;
  if (ParseColor(value, color)) W(c).bgColor = ToD2DColor(color);
}

// A language reference fills tooltipKey and a literal fills tooltip; the other field keeps any
// earlier value.
void SetTooltip(CommonContext& c, const std::string& value) {
  std::string key;
  if (IsLanguageReference(value, key)) {
    W(c).tooltipKey = key;
  } else {
    W(c).tooltip = ToWide(value);
  }
}

// Appends rather than replaces, so each application adds its transitions to those already on the
// widget.
void AddTransitions(CommonContext& c, const std::string& value) {
  for (const MarkupTransition& t : ParseTransitions(value)) {
    W(c).transitions.push_back(Widget::TransitionSpec{t.property, t.durationMs, t.easing});
  }
}

// The change callback that fits the widget's class; radio buttons and others get none.
void BindChanged(CommonContext& c, const std::string& name) {
  // The checks run in this order and stop at the first class that fits; a widget of none of these
  // classes gets no change callback.
  Widget* w = c.widget.get();
  if (dynamic_cast<CheckBoxWidget*>(w) || dynamic_cast<ToggleWidget*>(w)) {
    w->onToggle = LateValue(c.handlers, name);
  } else if (dynamic_cast<SliderWidget*>(w) || dynamic_cast<NumberBoxWidget*>(w)) {
    w->onValue = LateFloat(c.handlers, name);
  } else if (auto* combo = dynamic_cast<ComboBoxWidget*>(w)) {
    combo->onSelectionChanged = LateSelection(c.handlers, name);
  } else if (dynamic_cast<TextInputWidget*>(w) || dynamic_cast<TextAreaWidget*>(w)) {
    w->onText = LateString(c.handlers, name);
  }
}

// One row of the common-attribute table: the attribute name and the rule that writes it.
struct CommonEntry {
  const char* name;
  CommonRule apply;
};

// Looked up by name for each effective attribute; the attributes themselves come in byte order.
const CommonEntry kCommon[] = {
    {"id", [](CommonContext& c, const std::string& v) { W(c).id = v; }},
    {"width", [](CommonContext& c, const std::string& v) { SetSize(v, W(c).width, W(c).percentWidth); }},
    {"height", [](CommonContext& c, const std::string& v) { SetSize(v, W(c).height, W(c).percentHeight); }},
    {"minWidth", [](CommonContext& c, const std::string& v) { W(c).minWidth = ParseFloat(v, 0); }},
    {"minHeight", [](CommonContext& c, const std::string& v) { W(c).minHeight = ParseFloat(v, 0); }},
    {"maxWidth", [](CommonContext& c, const std::string& v) { W(c).maxWidth = ParseFloat(v, 0); }},
    {"maxHeight", [](CommonContext& c, const std::string& v) { W(c).maxHeight = ParseFloat(v, 0); }},
    {"expand", [](CommonContext& c, const std::string& v) { if (ParseBool(v)) W(c).expand = true; }},
    {"flex", [](CommonContext& c, const std::string& v) { W(c).flex = ParseFloat(v, 1); W(c).expand = true; }},
    {"padding", [](CommonContext& c, const std::string& v) { SetSpacing(v, W(c).padding); }},
    {"margin", [](CommonContext& c, const std::string& v) { SetSpacing(v, W(c).margin); }},
    {"visible", &BindVisible},
    {"if", &BindVisible},
    {"enabled", [](CommonContext& c, const std::string& v) { W(c).enabled = ParseBool(v); }},
    {"hitTransparent", [](CommonContext& c, const std::string& v) { W(c).hitTransparent = ParseBool(v); }},
    {"hit-transparent", [](CommonContext& c, const std::string& v) { W(c).hitTransparent = ParseBool(v); }},
    {"dragWindow", [](CommonContext& c, const std::string& v) { W(c).dragWindow = ParseBool(v); }},
    {"drag-window", [](CommonContext& c, const std::string& v) { W(c).dragWindow = ParseBool(v); }},
    {"readOnly", &SetReadOnly},
    {"focusable", [](CommonContext& c, const std::string& v) { W(c).focusable = ParseBool(v); }},
    {"tabIndex", [](CommonContext& c, const std::string& v) { W(c).tabIndex = ParseInt(v, 0); }},
    {"tabStop", [](CommonContext& c, const std::string& v) { W(c).tabStop = ParseBool(v); }},
    {"colspan", [](CommonContext& c, const std::string& v) { W(c).gridColumnSpan = ParseInt(v, 1); }},
    {"rowspan", [](CommonContext& c, const std::string& v) { W(c).gridRowSpan = ParseInt(v, 1); }},
    {"bgColor", &SetBgColor},
    {"tooltip", &SetTooltip},
    {"transition", &AddTransitions},
    {"position", [](CommonContext& c, const std::string& v) { if (v == "absolute") W(c).absolute = true; }},
    {"left", [](CommonContext& c, const std::string& v) { W(c).anchorLeft = ParseFloat(v, 0); }},
    {"top", [](CommonContext& c, const std::string& v) { W(c).anchorTop = ParseFloat(v, 0); }},
    {"right", [](CommonContext& c, const std::string& v) { W(c).anchorRight = ParseFloat(v, 0); }},
    {"bottom", [](CommonContext& c, const std::string& v) { W(c).anchorBottom = ParseFloat(v, 0); }},
    {"onClick", [](CommonContext& c, const std::string& v) { W(c).onClick = ClickCallback(c.handlers, v); }},
    {"onChanged", &BindChanged},
    {"onTextChanged", [](CommonContext& c, const std::string& v) { W(c).onText = LateString(c.handlers, v); }},
};

// Linear, case-sensitive search by exact name. Names not in the table, such as element-specific
// attributes, return null and are skipped by ApplyCommonAttrs.
const CommonEntry* FindCommon(const std::string& name) {
  for (const CommonEntry& e : kCommon) {
    if (name == e.name) return &e;
  }
  return nullptr;
}

// A binding registers a listener on `widget` of class T; returns whether the value was one.
template <class T, class Update>
bool BindIf(BindingContext& bindings, const std::shared_ptr<Widget>& widget, const std::string& value,
            Update update) {
  // static_pointer_cast does no check, so the widget must really be a T. A false return lets the
  // caller apply the value as a literal instead.
  std::string name;
  if (!IsBinding(value, name)) return false;
  RegisterFor(bindings, name, std::static_pointer_cast<T>(widget), update);
  return true;
}

// Shared by VBox and HBox, which both carry gap, crossAlign and justify. An unrecognised align
// value means stretch, and an unrecognised justify value means start; both spellings of the spaced
// modes are accepted.
template <class Box>
void ApplyBox(Box& box, const MarkupAttrs& a) {
  if (const std::string* v = FindAttr(a, "gap")) box.gap = ParseFloat(*v, 0);
  if (const std::string* v = FindAttr(a, "align")) {
    box.crossAlign = *v == "start" ? kCrossStart : *v == "center" ? kCrossCenter : *v == "end" ? kCrossEnd : kCrossStretch;
  }
  if (const std::string* v = FindAttr(a, "justify")) {
    const std::string& j = *v;
    box.justify = j == "center"                                  ? kJustifyCenter
                  : j == "end"                                   ? kJustifyEnd
                  : j == "spaceBetween" || j == "space-between" ? kJustifySpaceBetween
                  : j == "spaceAround" || j == "space-around"   ? kJustifySpaceAround
                                                                 : kJustifyStart;
  }
}

// The lookups run in this fixed order whatever the attribute order, so gap sets both gaps and
// rowGap or colGap then override one. For example gap="8" rowGap="4" yields row gap 4 and column
// gap 8.
void ApplyGrid(GridWidget& grid, const MarkupAttrs& a) {
  if (const std::string* v = FindAttr(a, "cols")) grid.columns = ParseInt(*v, 2);
  if (const std::string* v = FindAttr(a, "gap")) grid.rowGap = grid.columnGap = ParseFloat(*v, 0);
  if (const std::string* v = FindAttr(a, "rowGap")) grid.rowGap = ParseFloat(*v, 0);
  if (const std::string* v = FindAttr(a, "colGap")) grid.columnGap = ParseFloat(*v, 0);
}

// "bold" can only turn bold on. For textAlign, "center" passes 2, "right" or "trailing" passes 1,
// and anything else 0. For text, only a binding is registered here; the result of BindIf is not
// used, so a literal text is left alone by this function.
void ApplyLabel(const std::shared_ptr<Widget>& w, const MarkupAttrs& a, BindingContext& bindings) {
  auto& label = static_cast<LabelWidget&>(*w);
  if (const std::string* v = FindAttr(a, "fontSize")) label.FontSize(ParseFloat(*v, 0));
  if (AttrBool(a, "bold")) label.Bold();
  if (const std::string* v = FindAttr(a, "textColor")) {
    if (ThemeColorAccessor accessor = FindThemeColor(*v)) {
      label.SetTextColorFn([accessor] { return accessor(); });
    } else if (MarkupColor c; ParseColor(*v, c)) {
      label.TextColor(ToD2DColor(c));
    }
  }
  if (const std::string* v = FindAttr(a, "textAlign")) {
    label.Align(*v == "center" ? 2 : (*v == "right" || *v == "trailing") ? 1 : 0);
  }
  if (const std::string* v = FindAttr(a, "wrap")) label.SetWrap(ParseBool(*v));
  if (const std::string* v = FindAttr(a, "maxLines")) label.SetMaxLines(ParseInt(*v, 0));
  if (const std::string* v = FindAttr(a, "text")) {
    BindIf<LabelWidget>(bindings, w, *v, [](LabelWidget& l, const BindingValue& value) {
      if (const std::wstring* t = BindingText(value)) l.SetText(*t);
    });
  }
}

// One color variable serves both lookups and is applied only when ResolveColor returns true; a
// value it cannot resolve leaves the button's colour unchanged.
void ApplyButton(ButtonWidget& button, const MarkupAttrs& a) {
  if (const std::string* v = FindAttr(a, "fontSize")) button.FontSize(ParseFloat(*v, 0));
  if (const std::string* v = FindAttr(a, "icon")) button.SetIcon(ToWide(*v));
  D2D1_COLOR_F color;
  if (const std::string* v = FindAttr(a, "textColor"); v && ResolveColor(*v, color)) button.SetTextColor(color);
  if (const std::string* v = FindAttr(a, "bgColor"); v && ResolveColor(*v, color)) button.SetCustomBgColor(color);
}

// A bound value registers a listener, and a literal is set at once; both go through
// SetCheckedImmediate.
void ApplyCheckBox(const std::shared_ptr<Widget>& w, const MarkupAttrs& a, BindingContext& bindings) {
  const std::string* v = FindAttr(a, "checked");
  if (!v) return;
  const bool bound = BindIf<CheckBoxWidget>(bindings, w, *v, [](CheckBoxWidget& box, const BindingValue& value) {
    if (auto b = BindingBool(value)) box.SetCheckedImmediate(*b);
  });
  if (!bound) static_cast<CheckBoxWidget&>(*w).SetCheckedImmediate(ParseBool(*v));
}

// Same pattern as ApplyCheckBox, on the "on" attribute and through SetOnImmediate.
void ApplyToggle(const std::shared_ptr<Widget>& w, const MarkupAttrs& a, BindingContext& bindings) {
  const std::string* v = FindAttr(a, "on");
  if (!v) return;
  const bool bound = BindIf<ToggleWidget>(bindings, w, *v, [](ToggleWidget& t, const BindingValue& value) {
    if (auto b = BindingBool(value)) t.SetOnImmediate(*b);
  });
  if (!bound) static_cast<ToggleWidget&>(*w).SetOnImmediate(ParseBool(*v));
}

// Only a bound value is handled here; a literal value is not set by this function.
void ApplySlider(const std::shared_ptr<Widget>& w, const MarkupAttrs& a, BindingContext& bindings) {
  if (const std::string* v = FindAttr(a, "value")) {
    BindIf<SliderWidget>(bindings, w, *v, [](SliderWidget& s, const BindingValue& value) {
      if (auto n = BindingNumber(value)) s.SetValue(*n);
    });
  }
}

// The value can only be bound here, while indeterminate is always a literal applied directly.
void ApplyProgressBar(const std::shared_ptr<Widget>& w, const MarkupAttrs& a, BindingContext& bindings) {
  if (const std::string* v = FindAttr(a, "value")) {
    BindIf<ProgressBarWidget>(bindings, w, *v, [](ProgressBarWidget& p, const BindingValue& value) {
      if (auto n = BindingNumber(value)) p.SetValueImmediate(*n);
    });
  }
  if (const std::string* v = FindAttr(a, "indeterminate")) {
    static_cast<ProgressBarWidget&>(*w).SetIndeterminate(ParseBool(*v));
  }
}

// A bound text registers a listener and a literal text is set at once; maxLength is applied either
// way.
template <class Editor>
void ApplyEditor(const std::shared_ptr<Widget>& w, const MarkupAttrs& a, BindingContext& bindings) {
  auto& editor = static_cast<Editor&>(*w);
  if (const std::string* v = FindAttr(a, "text")) {
    const bool bound = BindIf<Editor>(bindings, w, *v, [](Editor& e, const BindingValue& value) {
      if (const std::wstring* t = BindingText(value)) e.SetText(*t);
    });
    if (!bound) editor.SetText(ToWide(*v));
  }
  if (const std::string* v = FindAttr(a, "maxLength")) editor.maxLength = ParseInt(*v, 0);
}

// Either bound given sets the range; the missing one takes its default.
template <class View>
void ApplyZoomRange(View& view, const MarkupAttrs& a) {
  // Example: zoomMin="0.5" alone gives SetZoomRange(0.5, 64), and zoomMax="8" alone gives
  // SetZoomRange(0.01, 8).
  if (!FindAttr(a, "zoomMin") && !FindAttr(a, "zoomMax")) return;
  view.SetZoomRange(AttrFloat(a, "zoomMin", 0.01f), AttrFloat(a, "zoomMax", 64.0f));
}

// Each button's visibility changes only when its attribute is present.
void ApplyTitleBar(TitleBarWidget& bar, const MarkupAttrs& a) {
  if (const std::string* v = FindAttr(a, "showMin")) bar.SetShowMin(ParseBool(*v));
  if (const std::string* v = FindAttr(a, "showMax")) bar.SetShowMax(ParseBool(*v));
  if (const std::string* v = FindAttr(a, "showClose")) bar.SetShowClose(ParseBool(*v));
  if (const std::string* v = FindAttr(a, "showIcon")) bar.SetShowIcon(ParseBool(*v));
}

// The degrees truncated to a whole number. Taken modulo 360 first (the views normalise anyway), so
// a huge written value cannot overflow the conversion.
int WholeDegrees(float degrees) { return static_cast<int>(std::fmod(degrees, 360.0f)); }

// A theme colour is read on each call, while a literal is converted once and captured by value.
// Text that is neither yields an empty function, and assigning that clears the slot.
std::function<D2D1_COLOR_F()> StateColor(const std::string& value) {
  if (ThemeColorAccessor accessor = FindThemeColor(value)) return [accessor] { return accessor(); };
  MarkupColor c;
  if (ParseColor(value, c)) return [color = ToD2DColor(c)] { return color; };
  return nullptr;
}

}  // namespace

// Attributes are applied in their stored order, so a later one overwrites what an earlier one
// wrote to the same field. The expand rule only ever sets expand to true, and flex sets it too, so
// expand="false" next to a flex still expands.
void ApplyCommonAttrs(const std::shared_ptr<Widget>& widget, const MarkupAttrs& attrs, BindingContext& bindings,
                      const HandlerMap& handlers) {
  CommonContext c{widget, bindings, handlers};
  for (const auto& [name, value] : attrs) {
    if (const CommonEntry* e = FindCommon(name)) e->apply(c, value);
  }
}

// Element names must match exactly, case included. Any other element, including ones with no
// specific attributes, does nothing. A RadioButton's "selected" only ever selects, and a false
// value leaves it unchanged.
void ApplySpecificAttrs(const std::shared_ptr<Widget>& widget, std::string_view element, const MarkupAttrs& attrs,
                        BindingContext& bindings) {
  Widget& w = *widget;
  if (element == "Grid") {
    ApplyGrid(static_cast<GridWidget&>(w), attrs);
  } else if (element == "VBox") {
    ApplyBox(static_cast<VBoxWidget&>(w), attrs);
  } else if (element == "HBox") {
    ApplyBox(static_cast<HBoxWidget&>(w), attrs);
  } else if (element == "Label") {
    ApplyLabel(widget, attrs, bindings);
  } else if (element == "Button") {
    ApplyButton(static_cast<ButtonWidget&>(w), attrs);
  } else if (element == "CheckBox") {
    ApplyCheckBox(widget, attrs, bindings);
  } else if (element == "Toggle") {
    ApplyToggle(widget, attrs, bindings);
  } else if (element == "Slider") {
    ApplySlider(widget, attrs, bindings);
  } else if (element == "ProgressBar") {
    ApplyProgressBar(widget, attrs, bindings);
  } else if (element == "ComboBox") {
    if (const std::string* v = FindAttr(attrs, "selected")) {
      static_cast<ComboBoxWidget&>(w).SetSelectedIndex(ParseInt(*v, 0));
    }
  } else if (element == "RadioButton") {
    if (AttrBool(attrs, "selected")) static_cast<RadioButtonWidget&>(w).SetSelectedImmediate(true);
  } else if (element == "TextInput") {
    ApplyEditor<TextInputWidget>(widget, attrs, bindings);
  } else if (element == "TextArea") {
    ApplyEditor<TextAreaWidget>(widget, attrs, bindings);
  } else if (element == "IconButton") {
    if (const std::string* v = FindAttr(attrs, "iconPadding")) {
      static_cast<IconButtonWidget&>(w).SetIconPadding(ParseFloat(*v, 0));
    }
  } else if (element == "ImageView") {
    auto& view = static_cast<ImageViewWidget&>(w);
    if (const std::string* v = FindAttr(attrs, "checkerboard")) view.SetCheckerboard(ParseBool(*v));
    ApplyZoomRange(view, attrs);
  } else if (element == "ImageViewPlus") {
    auto& view = static_cast<ImageViewPlusWidget&>(w);
    ApplyZoomRange(view, attrs);
    if (const std::string* v = FindAttr(attrs, "checkerboard")) view.SetCheckerboard(ParseBool(*v));
    if (const std::string* v = FindAttr(attrs, "antialias")) view.SetAntialias(ParseBool(*v));
    // The degrees are parsed as a float and then cut to whole degrees; for example "450.7" becomes
    // fmod 90.7, then 90, and "-30" stays -30.
    if (const std::string* v = FindAttr(attrs, "rotation")) view.SetRotation(WholeDegrees(ParseFloat(*v, 0)));
  } else if (element == "TitleBar") {
    ApplyTitleBar(static_cast<TitleBarWidget&>(w), attrs);
  }
}

// Kept apart from ApplySpecificAttrs so the active index can be set after the Stack's children
// have been added.
void ApplyAfterChildren(Widget& widget, std::string_view element, const MarkupAttrs& attrs) {
  if (element == "Stack") {
    if (const std::string* v = FindAttr(attrs, "active")) static_cast<StackWidget&>(widget).SetActiveIndex(ParseInt(*v, 0));
  }
}

// kStates and slots are parallel by index. Rules without bgColor are skipped, and every later rule
// matching a state overwrites that state's slot, so the last matching rule wins. A matching rule
// whose colour cannot be read empties the slot again.
void ApplyStateStyles(Widget& widget, const UiNode& node, const std::vector<StyleRule>& rules) {
  static const WidgetState kStates[] = {WidgetState::kHover, WidgetState::kPressed, WidgetState::kDisabled};
  std::function<D2D1_COLOR_F()>* slots[] = {&widget.stateColors.hover, &widget.stateColors.pressed,
                                            &widget.stateColors.disabled};
  for (const StyleRule& rule : rules) {
    auto bg = rule.props.find("bgColor");
    if (bg == rule.props.end()) continue;
    for (int s = 0; s < 3; ++s) {
      if (StateSelectorMatches(rule.selector, kStates[s], node)) *slots[s] = StateColor(bg->second);
    }
  }
}

}  // namespace ui
