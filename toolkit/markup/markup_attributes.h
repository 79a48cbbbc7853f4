// The attribute names that the tree builder understands and the warning it writes for any other
// name: "line N: warning: unknown attribute 'x'", with a suggestion of the nearest known name
// within two edits. Warnings never stop a build. Free of Windows headers.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/markup/markup_document.h"

namespace ui {

// The known attribute names in their fixed order; the order decides between equally near
// suggestions.
const std::vector<std::string_view>& KnownAttributes();

// True for a known name and for "class", "style" and "src", which never draw a warning.
bool IsKnownAttribute(std::string_view name);

// Appends a warning for every name of `attrs` (the element's effective attributes, in ascending
// byte order) that is not known, each preceded by a line feed when `error` is not empty. `node`
// gives the line. The caller skips the elements that make no widget of their own.
void ValidateAttributes(const UiNode& node, const std::map<std::string, std::string>& attrs,
                        std::string& error);

// The first known name nearest to `name` within an edit distance of 2, or an empty string.
std::string SuggestAttribute(std::string_view name);

// The Levenshtein distance over bytes.
int EditDistance(std::string_view a, std::string_view b);

}  // namespace ui
