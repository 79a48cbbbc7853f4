// Attribute application: after CreateWidget (markup_elements) has made a widget from its element,
// the tree builder applies the element's effective attributes in three passes: the common
// attributes every widget understands (sizes, spacing, flags, colours, tooltip, transitions,
// anchors, onClick / onChanged / onTextChanged), the attributes of the element's own class, and
// the state colours of style rules written "selector:hover", ":pressed" or ":disabled".
//
// Bound attributes ("{name}") register listeners in the binding context that hold their widget
// weakly; event attributes bind callbacks that share the handler map's tables. UI thread only.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "toolkit/markup/markup_attr_access.h"
#include "toolkit/markup/markup_bindings.h"
#include "toolkit/markup/markup_document.h"
#include "toolkit/widgets/widget.h"

namespace ui {

// The common attributes, visited in ascending byte order of their names, so where two names set
// one property the later name wins (visible over if, flex after expand).
void ApplyCommonAttrs(const std::shared_ptr<Widget>& widget, const MarkupAttrs& attrs, BindingContext& bindings,
                      const HandlerMap& handlers);

// The attributes of the element's own class (the widget is of the class the element table gives
// `element`). What CreateWidget consumed is not applied again.
void ApplySpecificAttrs(const std::shared_ptr<Widget>& widget, std::string_view element, const MarkupAttrs& attrs,
                        BindingContext& bindings);

// What needs the children: a Stack's `active` page (the stack ignores an index it has no page for,
// so set before the pages exist it would never take effect).
void ApplyAfterChildren(Widget& widget, std::string_view element, const MarkupAttrs& attrs);

// The hover, pressed and disabled colours from every rule's bgColor whose selector names a state
// of this element ("Button:hover", ".card:pressed", "#ok:disabled"); later rules replace earlier.
void ApplyStateStyles(Widget& widget, const UiNode& node, const std::vector<StyleRule>& rules);

}  // namespace ui
