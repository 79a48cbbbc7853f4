// The widget-tree dump: a widget and its whole subtree as indented JSON (UTF-8), for test drivers,
// the automation interface's window and widget dumps and the viewer's tree dumps. The layout, key
// order and number formats are fixed, so drivers may compare dumps as text. With a renderer, text
// widgets also report their measured text width; without one they do not. UI thread only: it reads
// the live widgets.
#pragma once

#ifdef __cplusplus

#include <string>

#include "toolkit/ui_export.h"

namespace ui {

class Widget;
class Renderer;

// "null" for a null widget; otherwise the widget's object indented from `level` (two spaces per
// level), with no line break after its closing brace.
BEXA_API std::string DebugDumpTree(Widget* widget, Renderer* renderer, int level);

// The name a dump gives the widget's kind, its TypeName ("Label", "VBox", ...; "Widget" for the
// base and for kinds that give no name of their own). "Widget" for null.
BEXA_API const char* widgetTypeName(Widget* widget);

}  // namespace ui

#endif
