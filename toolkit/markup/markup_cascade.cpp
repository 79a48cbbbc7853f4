/*
 * Computes an element's attributes from style rules and its ancestors, matches state selectors,
 * fills placeholders and prepares the text of an included file. EffectiveAttributes splits each
 * rule's selector at commas and tests every part through PartMatches and SimpleSelectorMatches,
 * which compare class and id against the node's own attributes only. StateSelectorMatches uses the
 * same comparison after removing the state suffix.
 */
#include "toolkit/markup/markup_cascade.h"

namespace ui {
namespace {

// Names copied from the parent when the element's own attributes and the rules gave them no value.
const char* const kInherited[] = {"bold", "fontSize", "textColor"};

// Whole-string comparison, so class="card big" does not match ".card".
bool OwnAttrEquals(const UiNode& node, const char* name, std::string_view value) {
  auto it = node.attrs.find(name);
  return it != node.attrs.end() && it->second == value;
}

// Only the space character is trimmed, so a tab or line break around a comma stays in the part and
// keeps it from matching.
std::string_view TrimSpaceChars(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// One comma-separated part of a selector: a simple selector, or "ancestor rest" where the rest
// is compared as one simple selector (so a part of three words never matches an element name).
bool PartMatches(std::string_view part, const UiNode& node, const std::vector<const UiNode*>& ancestors) {
  const size_t space = part.find(' ');
  if (space == std::string_view::npos) return SimpleSelectorMatches(part, node);
  std::string_view rest = part.substr(space + 1);
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  if (!SimpleSelectorMatches(rest, node)) return false;
  const std::string_view ancestor = part.substr(0, space);
  // Any ancestor counts, not only the parent: "VBox Label" matches a Label nested anywhere under a
  // VBox.
  for (const UiNode* a : ancestors) {
    if (SimpleSelectorMatches(ancestor, *a)) return true;
  }
  return false;
}

}  // namespace

bool SimpleSelectorMatches(std::string_view selector, const UiNode& node) {
  if (!selector.empty() && selector.front() == '.') return OwnAttrEquals(node, "class", selector.substr(1));
  if (!selector.empty() && selector.front() == '#') return OwnAttrEquals(node, "id", selector.substr(1));
  return selector == node.type;
}

MarkupAttrs EffectiveAttributes(const UiNode& node, const std::vector<StyleRule>& rules,
                                const std::vector<const UiNode*>& ancestors) {
  MarkupAttrs attrs = node.attrs;
  for (const StyleRule& rule : rules) {
    // A ':' anywhere skips the whole rule, every comma part included; those rules are matched by
    // StateSelectorMatches.
    if (rule.selector.find(':') != std::string::npos) continue;
    std::string_view rest = rule.selector;
    while (true) {
      const size_t comma = rest.find(',');
      const std::string_view part = TrimSpaceChars(rest.substr(0, comma));
      if (!part.empty() && PartMatches(part, node, ancestors)) {
        // Class, id and descendant parts overwrite, so the last such rule wins, while bare element
        // names only fill gaps. Example: own fontSize=12 with "Label{fontSize:14}" stays 12, but
        // ".big{fontSize:20}" makes it 20.
        const bool overrides = part.find_first_of("#. ") != std::string_view::npos;
        for (const auto& [name, value] : rule.props) {
          if (overrides) {
            attrs[name] = value;
          } else {
            attrs.emplace(name, value);
          }
        }
      }
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
  }
  if (!ancestors.empty()) {
    const UiNode& parent = *ancestors.back();
    for (const char* name : kInherited) {
      // The parent's written attributes are read, not its effective ones, so a value the parent
      // got from a rule or from its own parent is not passed down.
      if (attrs.count(name)) continue;
      auto it = parent.attrs.find(name);
      if (it != parent.attrs.end()) attrs.emplace(name, it->second);
    }
  }
  return attrs;
}

bool StateSelectorMatches(std::string_view selector, WidgetState state, const UiNode& node) {
  static const std::string_view kSuffix[] = {":hover", ":pressed", ":disabled"};
  // Indexed by the enum's value, so this array must keep the order kHover, kPressed, kDisabled.
  const std::string_view suffix = kSuffix[static_cast<int>(state)];
  // At least two characters longer than the state's name: one for the colon, one for the subject.
  if (selector.size() < suffix.size() + 1) return false;
  if (selector.substr(selector.size() - suffix.size()) != suffix) return false;
  const std::string_view subject = selector.substr(0, selector.size() - suffix.size());
  if (subject.front() == '.') return OwnAttrEquals(node, "class", subject.substr(1));
  if (subject.front() == '#') return OwnAttrEquals(node, "id", subject.substr(1));
  return subject == node.type;
}

void SubstitutePlaceholders(UiNode& node, std::string_view prefix, size_t minLength,
                            const std::map<std::string, std::string>& values) {
  for (auto& [name, value] : node.attrs) {
    // With minLength 9, "{props.x}" is the shortest value looked at. The last byte is dropped
    // without being checked, so "{props.title}" gives the key "title".
    if (value.size() < minLength || value.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string key = value.substr(prefix.size(), value.size() - prefix.size() - 1);
    auto it = values.find(key);
    if (it != values.end()) value = it->second;
  }
  for (UiNode& child : node.children) SubstitutePlaceholders(child, prefix, minLength, values);
}

std::string IncludeMarkup(std::string text) {
  // The byte-order mark is removed before the "<ui" test and before parsing.
  if (text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
  if (text.find("<ui") == std::string::npos) text = "<ui version=\"1\">" + text + "</ui>";
  return text;
}

std::wstring DirectoryOf(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"/\\");
  // "ui\\main.xml" gives "ui"; a bare file name gives empty, and so does "/x", where the separator
  // is the first character.
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

}  // namespace ui
