/*
 * Checks attribute names against one fixed list and turns each unknown name into a warning line,
 * with a suggestion found by byte-wise edit distance. ValidateAttributes asks IsKnownAttribute
 * about each name. For a miss it calls SuggestAttribute, which walks KnownAttributes in order and
 * measures each candidate with EditDistance. The lookup set is built from the same list once, at
 * first use.
 */
#include "toolkit/markup/markup_attributes.h"

#include <algorithm>
#include <climits>
#include <set>

namespace ui {

// The order here matters: SuggestAttribute keeps only a strictly nearer match, so among equally
// near names the one listed earlier wins.
const std::vector<std::string_view>& KnownAttributes() {
  static const std::vector<std::string_view> names = {
      "id", "width", "height", "minWidth", "minHeight", "maxWidth", "maxHeight", "expand", "flex",
      "padding", "margin", "visible", "if", "enabled", "hitTransparent", "hit-transparent",
      "dragWindow", "drag-window", "focusable", "tabIndex", "tabStop", "colspan", "rowspan",
      "bgColor", "tooltip", "onClick", "onChanged", "onTextChanged", "class", "opacity", "text",
      "fontSize", "bold", "textColor", "textAlign", "align", "wrap", "maxLines", "type", "icon",
      "checked", "on", "selected", "group", "min", "max", "value", "step", "decimals", "items",
      "placeholder", "maxLength", "indeterminate", "svg", "glyph", "ghost", "gap", "colGap",
      "rowGap", "cols", "vertical", "ratio", "active", "mode", "openPaneLength",
      "compactPaneLength", "open", "title", "header", "expanded", "showMin", "showMax", "showClose",
      "showIcon", "placement", "position", "left", "top", "right", "bottom", "transition",
      "shortcut", "size", "themedBg", "readOnly", "justify", "iconPadding", "checkerboard",
      "zoomMin", "zoomMax", "antialias", "rotation"};
  return names;
}

bool IsKnownAttribute(std::string_view name) {
  // Built once at first use (thread-safe static initialisation); never changed afterwards.
  static const std::set<std::string_view, std::less<>> known(KnownAttributes().begin(),
                                                             KnownAttributes().end());
  // "class" is already in the list; "style" and "src" are accepted only by this test, so they are
  // never offered as suggestions.
  return known.count(name) != 0 || name == "class" || name == "style" || name == "src";
}

int EditDistance(std::string_view a, std::string_view b) {
  // Two rows of the table instead of the whole table: the same result, and a name of a megabyte
  // costs a few kilobytes rather than hundreds of megabytes.
  if (a.size() < b.size()) std::swap(a, b);
  std::vector<size_t> prev(b.size() + 1), cur(b.size() + 1);
  // Row zero: turning the first j bytes of b into an empty prefix of a takes j edits.
  for (size_t j = 0; j <= b.size(); ++j) prev[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    cur[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t substitution = prev[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
      // The cheapest of deletion, insertion and substitution from the neighbouring cells; for
      // "widht" against "width" the result is 2, two substitutions.
      cur[j] = std::min({prev[j] + 1, cur[j - 1] + 1, substitution});
    }
    // After the swap prev holds the row just finished, which is why the result is read from prev
    // rather than cur.
    std::swap(prev, cur);
  }
  // Clamped so that a distance beyond the range of int cannot wrap to a negative value.
  return static_cast<int>(std::min<size_t>(prev[b.size()], INT_MAX));
}

std::string SuggestAttribute(std::string_view name) {
  constexpr int kMaxSuggestDistance = 2;
  // Starting one above the limit means only distances 0 to 2 are taken; when no name qualifies,
  // the suggestion stays empty.
  int best = kMaxSuggestDistance + 1;
  std::string_view suggestion;
  for (std::string_view known : KnownAttributes()) {
    // Names whose lengths differ by more than the limit cannot be near enough.
    const size_t gap = known.size() > name.size() ? known.size() - name.size() : name.size() - known.size();
    // For example, "op" (2 bytes) against "opacity" (7 bytes) differs by 5 and is skipped without
    // computing a distance.
    if (gap > static_cast<size_t>(kMaxSuggestDistance)) continue;
    const int d = EditDistance(name, known);
    // Strict less-than keeps the first of several equally near names.
    if (d < best) {
      best = d;
      suggestion = known;
    }
  }
  return std::string(suggestion);
}

void ValidateAttributes(const UiNode& node, const std::map<std::string, std::string>& attrs,
                        std::string& error) {
  for (const auto& [name, value] : attrs) {
    if (IsKnownAttribute(name)) continue;
    std::string warning = "line " + std::to_string(node.line) + ": warning: unknown attribute '" + name + "'";
    const std::string suggestion = SuggestAttribute(name);
    if (!suggestion.empty()) warning += ", did you mean '" + suggestion + "'?";
    // A line feed goes only between messages, so the text never starts with one and earlier errors
    // stay in front.
    if (!error.empty()) error.push_back('\n');
    error += warning;
  }
}

}  // namespace ui
