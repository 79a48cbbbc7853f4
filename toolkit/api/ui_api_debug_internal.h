// What the automation family's sources share (not exported): the heap copy handed to drivers, the
// centre rule for widgets, and the change callback the value setters fire.
#pragma once

#include <cstdint>
#include <string>

namespace ui {
class Widget;
class UiWindowImpl;
}  // namespace ui

namespace ui::flat {

// A heap copy of the text with its terminator, freed with ui_debug_free; null when memory runs out.
char* dupStr(const std::string& text);

// The midpoint of the widget's last laid-out rectangle; false when it has no width or no height.
bool WidgetCenter(const Widget* widget, float& x, float& y);

// Calls the widget's boolean-changed callback, when one is registered, with the value.
void FireValueChanged(Widget* widget, bool value);

// Repaints the window when the id names one; the value setters take windows that may be 0.
void RepaintIfValid(uint64_t window);

}  // namespace ui::flat
