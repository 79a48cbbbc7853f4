// The markup parser: UTF-8 markup text to a ui::UiDocument (markup_document.h). It works on bytes,
// independent of the C locale, never throws and holds no resources but strings and containers.
// It knows no widgets: element and attribute names get their meaning when the tree is built.
// Elements nest at most kMaxMarkupDepth deep, so a hostile document cannot exhaust the stack of
// the parser or of the code that walks the tree afterwards. Free of Windows headers.
#pragma once

#include <string>

#include "toolkit/markup/markup_document.h"

namespace ui {

// The deepest element nesting a document may have (the `ui` element is level 0, its widget root
// level 1). Real window documents stay far below it.
inline constexpr int kMaxMarkupDepth = 256;

// Clears `error`, parses `markup` into `doc` (pass a freshly constructed document) and returns
// true. On failure returns false with one message in `error`: "line " + line + ": " + text; the
// document then holds what was read before the failure and is not to be used.
bool ParseUiMarkup(const std::string& markup, UiDocument& doc, std::string& error);

}  // namespace ui
