// Typed properties, values and change callbacks of the controls: labels, buttons, icon buttons,
// title bars, check boxes, sliders, text fields, combo boxes, radio buttons, toggles, progress bars,
// tab controls and scroll views. Setters write the control's state without calling its change
// callback.
#include "toolkit/api/ui_api.h"

#include <string>

#include "toolkit/api/ui_api_internal.h"
#include "toolkit/api/ui_api_widgets_internal.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/check_box.h"
#include "toolkit/widgets/combo_box.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/label.h"
#include "toolkit/widgets/progress_bar.h"
#include "toolkit/widgets/radio_button.h"
#include "toolkit/widgets/scroll_view.h"
#include "toolkit/widgets/slider.h"
#include "toolkit/widgets/tab_control.h"
#include "toolkit/widgets/text_area.h"
#include "toolkit/widgets/text_input.h"
#include "toolkit/widgets/title_bar.h"
#include "toolkit/widgets/toggle.h"

using namespace ui::flat;

namespace {

// The text getters hand out pointers into these; each stays valid until the same getter runs
// again on the same thread.
thread_local std::wstring g_textInputRetBuf;
// Each getter has its own buffer, so reading a text input does not overwrite a pointer already
// handed out for a text area, and thread_local gives each thread its own pair.
thread_local std::wstring g_textAreaRetBuf;

// Copies the text into the buffer, or empties it when there is none, and returns the buffer's
// characters; callers therefore always receive a string, never null, e.g. "" for an unknown
// handle.
const wchar_t* Hand(std::wstring& buffer, const std::wstring* text) {
  if (text)
    buffer = *text;
  else
    buffer.clear();
  return buffer.c_str();
}

}  // namespace

// ---- Labels and buttons ----

void ui_label_set_font_size(uint64_t widget, float size) {
  // Uses W rather than As, so any widget is accepted and the call reaches the widget's own
  // FontSize.
  if (ui::Widget* w = W(widget)) w->FontSize(size);
}

// Shares the label path, so buttons and labels resize their text through the same virtual call.
void ui_button_set_font_size(uint64_t widget, float size) { ui_label_set_font_size(widget, size); }

void ui_label_set_bold(uint64_t widget, int bold) {
  // A bold of 0 skips the call entirely; there is no path here that turns bold off again.
  if (ui::Widget* w = W(widget); w && bold) w->Bold();
}

void ui_label_set_text_color(uint64_t widget, UiColor color) {
  if (ui::Widget* w = W(widget)) w->TextColor(ToD2D(color));
}

// The alignment number is passed on unchanged, with no range check here.
void ui_label_set_align(uint64_t widget, int align) {
  if (ui::Widget* w = W(widget)) w->Align(align);
}

void ui_label_set_text(uint64_t label, const wchar_t* text) {
  // A null text leaves the current text, unlike the constructors, which turn null into an empty
  // text.
  if (auto* l = As<ui::LabelWidget>(label); l && text) l->SetText(text);
}

void ui_label_set_wrap(uint64_t label, int wrap) {
  if (auto* l = As<ui::LabelWidget>(label)) l->SetWrap(wrap != 0);
}

void ui_label_set_max_lines(uint64_t label, int maxLines) {
  if (auto* l = As<ui::LabelWidget>(label)) l->SetMaxLines(maxLines);
}

void ui_button_set_type(uint64_t button, int type) {
  // Example: 1 gives primary, while 0, 2 or -1 all give standard.
  if (auto* b = As<ui::ButtonWidget>(button)) b->SetType(type == 1 ? ui::kButtonPrimary : ui::kButtonStandard);
}

void ui_button_set_text_color(uint64_t button, UiColor color) {
  if (auto* b = As<ui::ButtonWidget>(button)) b->SetTextColor(ToD2D(color));
}

void ui_button_set_bg_color(uint64_t button, UiColor color) {
  // Writes the button's own custom background, a different field from the common bgColor that
  // ui_widget_set_bg_color writes.
  if (auto* b = As<ui::ButtonWidget>(button)) b->SetCustomBgColor(ToD2D(color));
}

// ---- Icon button and title bar ----

void ui_icon_button_set_svg(uint64_t button, const char* svg) {
  // A null svg keeps the current icon rather than clearing it.
  if (auto* b = As<ui::IconButtonWidget>(button); b && svg) b->SetSvg(svg);
}

void ui_icon_button_set_ghost(uint64_t button, int ghost) {
  if (auto* b = As<ui::IconButtonWidget>(button)) b->SetGhost(ghost != 0);
}

void ui_icon_button_set_icon_color(uint64_t button, UiColor color) {
  if (auto* b = As<ui::IconButtonWidget>(button)) b->SetIconColor(ToD2D(color));
}

void ui_icon_button_set_icon_padding(uint64_t button, float padding) {
  if (auto* b = As<ui::IconButtonWidget>(button)) b->SetIconPadding(padding);
}

void ui_titlebar_set_title(uint64_t titlebar, const wchar_t* title) {
  if (auto* t = As<ui::TitleBarWidget>(titlebar); t && title) t->SetTitle(title);
}

void ui_titlebar_add_widget(uint64_t titlebar, uint64_t widget) {
  auto* t = As<ui::TitleBarWidget>(titlebar);
  std::shared_ptr<ui::Widget> w = Ctx().handles.Lookup(widget);
  // Applies the same loop check as ui_widget_add_child, and the title bar takes shared ownership
  // of the widget it adds.
  if (t && w && !WouldMakeCycle(t, w.get())) t->AddCustomWidget(std::move(w));
}

void ui_titlebar_show_buttons(uint64_t titlebar, int minimise, int maximise, int close) {
  auto* t = As<ui::TitleBarWidget>(titlebar);
  if (!t) return;
  // All three flags are written on every call; to hide only the close button, pass 1, 1 and 0.
  t->SetShowMin(minimise != 0);
  t->SetShowMax(maximise != 0);
  t->SetShowClose(close != 0);
}

void ui_titlebar_show_icon(uint64_t titlebar, int show) {
  if (auto* t = As<ui::TitleBarWidget>(titlebar)) t->SetShowIcon(show != 0);
}

void ui_titlebar_set_bg_color(uint64_t titlebar, UiColor color) {
  if (auto* t = As<ui::TitleBarWidget>(titlebar)) t->SetCustomBgColor(ToD2D(color));
}

void ui_titlebar_set_title_weight(uint64_t titlebar, int weight) {
  if (auto* t = As<ui::TitleBarWidget>(titlebar)) t->SetTitleWeight(weight);
}

// ---- Control values ----

int ui_checkbox_get_checked(uint64_t checkbox) {
  const auto* c = As<ui::CheckBoxWidget>(checkbox);
  // Any handle that is not a check box reads as 0, the same as an unchecked box.
  return c && c->Checked() ? 1 : 0;
}

void ui_checkbox_set_checked(uint64_t checkbox, int checked) {
  if (auto* c = As<ui::CheckBoxWidget>(checkbox)) c->SetChecked(checked != 0);
}

float ui_slider_get_value(uint64_t slider) {
  const auto* s = As<ui::SliderWidget>(slider);
  // Non-sliders read as 0 even when 0 lies outside a slider's range.
  return s ? s->Value() : 0.0f;
}

void ui_slider_set_value(uint64_t slider, float value) {
  if (auto* s = As<ui::SliderWidget>(slider)) s->SetValue(value);
}

const wchar_t* ui_text_input_get_text(uint64_t input) {
  const auto* t = As<ui::TextInputWidget>(input);
  return Hand(g_textInputRetBuf, t ? &t->Text() : nullptr);
}

void ui_text_input_set_text(uint64_t input, const wchar_t* text) {
  if (auto* t = As<ui::TextInputWidget>(input); t && text) t->SetText(text);
}

void ui_text_input_set_read_only(uint64_t input, int readOnly) {
  // The flag is written directly on the widget, with no method call.
  if (auto* t = As<ui::TextInputWidget>(input)) t->readOnly = readOnly != 0;
}

const wchar_t* ui_text_area_get_text(uint64_t area) {
  const auto* t = As<ui::TextAreaWidget>(area);
  return Hand(g_textAreaRetBuf, t ? &t->Text() : nullptr);
}

void ui_text_area_set_text(uint64_t area, const wchar_t* text) {
  if (auto* t = As<ui::TextAreaWidget>(area); t && text) t->SetText(text);
}

void ui_text_area_set_read_only(uint64_t area, int readOnly) {
  if (auto* t = As<ui::TextAreaWidget>(area)) t->readOnly = readOnly != 0;
}

int ui_combobox_get_selected(uint64_t combo) {
  const auto* c = As<ui::ComboBoxWidget>(combo);
  // -1 for any handle that is not a combo box.
  return c ? c->SelectedIndex() : -1;
}

void ui_combobox_set_selected(uint64_t combo, int index) {
  // The index is passed on unchecked; any range handling belongs to the combo box.
  if (auto* c = As<ui::ComboBoxWidget>(combo)) c->SetSelectedIndex(index);
}

int ui_radio_get_selected(uint64_t radio) {
  const auto* r = As<ui::RadioButtonWidget>(radio);
  return r && r->Selected() ? 1 : 0;
}

void ui_radio_set_selected(uint64_t radio, int selected) {
  if (auto* r = As<ui::RadioButtonWidget>(radio)) r->SetSelectedImmediate(selected != 0);
}

int ui_toggle_get_on(uint64_t toggle) {
  const auto* t = As<ui::ToggleWidget>(toggle);
  return t && t->On() ? 1 : 0;
}

void ui_toggle_set_on(uint64_t toggle, int on) {
  if (auto* t = As<ui::ToggleWidget>(toggle)) t->SetOn(on != 0);
}

void ui_toggle_set_on_immediate(uint64_t toggle, int on) {
  if (auto* t = As<ui::ToggleWidget>(toggle)) t->SetOnImmediate(on != 0);
}

float ui_progress_get_value(uint64_t progress) {
  const auto* p = As<ui::ProgressBarWidget>(progress);
  // The value last set, also while the bar is still easing toward it.
  return p ? p->targetValue : 0.0f;
}

void ui_progress_set_value(uint64_t progress, float value) {
  if (auto* p = As<ui::ProgressBarWidget>(progress)) p->SetValue(value, true);
}

int ui_tab_get_active(uint64_t tabs) {
  const auto* t = As<ui::TabControlWidget>(tabs);
  // The neutral 0 is also a valid first-tab index, so it cannot signal a wrong handle.
  return t ? t->ActiveIndex() : 0;
}

void ui_tab_set_active(uint64_t tabs, int index) {
  if (auto* t = As<ui::TabControlWidget>(tabs)) t->SetActiveIndex(index);
}

// ---- Containers ----

void ui_tab_add(uint64_t tabs, const wchar_t* title, uint64_t content) {
  auto* t = As<ui::TabControlWidget>(tabs);
  std::shared_ptr<ui::Widget> c = Ctx().handles.Lookup(content);
  // A null title refuses the whole tab, and the loop check matches ui_widget_add_child.
  if (t && title && c && !WouldMakeCycle(t, c.get())) t->AddTab(title, std::move(c));
}

void ui_scroll_set_content(uint64_t scroll, uint64_t content) {
  auto* s = As<ui::ScrollViewWidget>(scroll);
  std::shared_ptr<ui::Widget> c = Ctx().handles.Lookup(content);
  // The loop check runs before any window forgets anything, so a refused call leaves every window
  // untouched.
  if (!s || !c || WouldMakeCycle(s, c.get())) return;
  // The old content leaves the tree: windows must forget it (see ui_widget_remove_child).
  for (const auto& old : s->Children())
    if (old != c) ForgetWidgetInWindows(old.get());
  s->SetContent(std::move(c));
}

// ---- Change callbacks ----

void ui_checkbox_on_changed(uint64_t widget, UiBoolChangedCallback callback, void* user) {
  // Uses W, so the slot is set on any widget; a later check-box or toggle registration on the same
  // handle replaces this one.
  ui::Widget* w = W(widget);
  if (!w) return;
  if (!callback) {
    w->onToggle = nullptr;
    return;
  }
  // The widget's bool is passed on as 1 or 0.
  w->onToggle = [callback, widget, user](bool value) { callback(widget, value ? 1 : 0, user); };
}

void ui_toggle_on_changed(uint64_t widget, UiBoolChangedCallback callback, void* user) {
  // Forwards because toggles use the same onToggle slot as check boxes.
  ui_checkbox_on_changed(widget, callback, user);
}

void ui_slider_on_changed(uint64_t widget, UiFloatChangedCallback callback, void* user) {
  // Like the check-box registration, any widget is accepted and its onValue slot is replaced.
  ui::Widget* w = W(widget);
  if (!w) return;
  if (!callback) {
    w->onValue = nullptr;
    return;
  }
  w->onValue = [callback, widget, user](float value) { callback(widget, value, user); };
}

void ui_combobox_on_changed(uint64_t combo, UiIndexChangedCallback callback, void* user) {
  // Uses As, so only combo boxes take the callback; other handles are ignored.
  auto* c = As<ui::ComboBoxWidget>(combo);
  if (!c) return;
  if (!callback) {
    c->onSelectionChanged = nullptr;
    return;
  }
  // Captures the handle, so the callback receives the combo's handle along with the new index.
  c->onSelectionChanged = [callback, combo, user](int index) { callback(combo, index, user); };
}
