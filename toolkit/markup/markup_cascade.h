// The rule side of tree building, free of widgets: the style cascade that gives an element its
// effective attributes (its own merged with the matching style rules and what it inherits from its
// parent), the selectors of state colours ("X:hover"), the placeholders an Include fills from its
// attributes ("{props.x}") and a Repeater from its items ("{item.x}"), and the text an included
// file is parsed from. The tree builder (markup_builder) calls these for each element; the native
// sanitizer build tests and fuzzes them. Free of Windows headers.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/markup/markup_attr_access.h"
#include "toolkit/markup/markup_document.h"

namespace ui {

// Whether one simple selector (".class", "#id" or an element name) matches the node. Class and id
// compare with the node's own attributes as whole strings.
bool SimpleSelectorMatches(std::string_view selector, const UiNode& node);

// The element's effective attributes for `rules` (state rules, whose selector holds ':', are
// skipped). `ancestors` are the elements around it, outermost first, without the node itself; the
// last one is its parent.
//   Precedence, strongest first: class, id and descendant rules (a later rule beats an earlier
//   one); the element's own attributes; element-name rules (the earliest wins); fontSize,
//   textColor and bold as the parent wrote them (direct children only).
MarkupAttrs EffectiveAttributes(const UiNode& node, const std::vector<StyleRule>& rules,
                                const std::vector<const UiNode*>& ancestors);

enum class WidgetState { kHover, kPressed, kDisabled };

// Whether a state rule's selector ("Button:hover", ".card:pressed", "#ok:disabled") names this
// state of the node; lists and descendant selectors never match.
bool StateSelectorMatches(std::string_view selector, WidgetState state, const UiNode& node);

// Replaces, in `node` and every node below it, each whole attribute value `prefix` + key + one
// last byte (normally "}") by values[key] when `values` has the key; others stay as written.
// `minLength` is the shortest value looked at (9 for "{props.", 8 for "{item.").
void SubstitutePlaceholders(UiNode& node, std::string_view prefix, size_t minLength,
                            const std::map<std::string, std::string>& values);
inline void SubstituteProps(UiNode& node, const std::map<std::string, std::string>& includeAttrs) {
  SubstitutePlaceholders(node, "{props.", 9, includeAttrs);
}
inline void SubstituteItem(UiNode& node, const std::map<std::string, std::string>& item) {
  SubstitutePlaceholders(node, "{item.", 8, item);
}

// The markup of an included file: without its UTF-8 byte-order mark, and wrapped in
// <ui version="1">...</ui> unless "<ui" stands anywhere in it, so a file may hold a bare element.
std::string IncludeMarkup(std::string text);

// The folder part of a path: up to its last '/' or '\' (exclusive), or empty without either.
std::wstring DirectoryOf(const std::wstring& path);

}  // namespace ui
