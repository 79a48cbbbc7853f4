// The element table of the markup builder: each element name that makes a widget of its own, the
// widget class it creates and what is read at creation (constructor arguments and the few settings
// that must be made at once). Every other attribute is applied afterwards by attribute
// application; the tree builder calls CreateWidget once per element, before anything else.
//
// Names are compared exactly, case included. A name outside the table makes a plain panel, without
// a message. Include, Repeater, and Tab, Menu, MenuItem and Separator inside their containers are
// handled by the tree builder and never reach the table as such (a Separator elsewhere does).
// UI thread only.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "toolkit/markup/markup_attr_access.h"
#include "toolkit/widgets/widget.h"

namespace ui {

struct ElementKind {
  const char* name;
  std::shared_ptr<Widget> (*create)(const MarkupAttrs& attrs);
};

// The table in its fixed order; `count` receives the number of rows.
const ElementKind* ElementTable(size_t& count);

// The row for an element name, or null for a name outside the table.
const ElementKind* FindElement(std::string_view name);

// A new widget for the element; never null (a name outside the table gives a PanelWidget).
std::shared_ptr<Widget> CreateWidget(std::string_view name, const MarkupAttrs& attrs);

}  // namespace ui
