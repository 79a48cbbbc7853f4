// The tree builder: a parsed element (markup_document.h) and everything under it become a tree of
// toolkit widgets. For each element it works out the effective attributes (markup_cascade),
// creates the widget (markup_elements), warns about unknown attribute names (markup_attributes),
// applies the attributes (markup_apply), records language keys and builds the children as the
// element's container needs (scroll view content, tabs, title-bar widgets, flyout content, split
// view pane and content, menu-bar menus). Include inserts another markup file; Repeater repeats
// its children for each item of a list from the binding context.
//
// ui::UiMarkup runs it for whole documents; it is exported for programs that keep their own rules,
// bindings and handlers. It runs on the calling thread (the UI thread for toolkit widgets) and
// keeps the elements being built on a per-thread ancestor stack.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "toolkit/ui_export.h"
#include "toolkit/markup/markup_bindings.h"
#include "toolkit/markup/markup_document.h"
#include "toolkit/widgets/widget.h"

namespace ui {

// Includes nest at most this deep: the document itself is built at depth 0, so a chain of nine
// included files builds and a tenth fails with "Include depth limit exceeded".
inline constexpr int kMaxIncludeDepth = 9;

// Builds `node` with the style rules `rules`. Messages and warnings go to `error`: warnings are
// appended, one per line; a failed Include replaces the whole text with its message. `baseDir`
// (UTF-16, empty for a string source) is where Include paths are resolved. Returns the widget, or
// null when the node yields nothing (a failed Include, a Repeater without model or children). A
// null child is left out of its parent and the rest of the tree is built.
BEXA_API std::shared_ptr<Widget> BuildWidgetTree(const UiNode& node, const std::vector<StyleRule>& rules,
                                                 BindingContext& bindings, HandlerMap& handlers, std::string& error,
                                                 const std::wstring& baseDir, int depth);

// The whole bytes of a file opened by its UTF-16 path; false when it cannot be opened or read.
bool ReadMarkupFile(const std::wstring& path, std::string& out);

}  // namespace ui
