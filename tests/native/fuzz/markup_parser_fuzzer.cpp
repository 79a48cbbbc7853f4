// libFuzzer target: markup text through the parser, then every attribute value through the value
// readers and every element through the style cascade, state selectors and placeholders, as the
// tree builder would. Besides the sanitizers' faults it stops on broken promises: a failure
// without its "line N: " message, a NUL byte in a value of an input that has none, or a value
// that is not UTF-8 when the input is.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/markup/markup_attributes.h"
#include "toolkit/markup/markup_cascade.h"
#include "toolkit/markup/markup_parser.h"
#include "toolkit/markup/markup_values.h"

namespace {

bool ValidUtf8(std::string_view s) {
  static const uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
  size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    size_t n = 0;
    uint32_t cp = c;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      n = 1, cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      n = 2, cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      n = 3, cp = c & 0x07;
    } else {
      return false;
    }
    if (s.size() - i <= n) return false;
    for (size_t k = 1; k <= n; ++k) {
      const unsigned char t = static_cast<unsigned char>(s[i + k]);
      if ((t & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (t & 0x3F);
    }
    if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += n + 1;
  }
  return true;
}

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "broken promise: %s\n", what);
    std::abort();
  }
}

struct Walk {
  const std::vector<ui::StyleRule>& rules;
  bool inputHasNul;
  bool inputIsUtf8;
  std::vector<const ui::UiNode*> ancestors;
  std::string warnings;

  void Value(const std::string& v) {
    Check(inputHasNul || v.find('\0') == std::string::npos, "NUL byte in a value");
    Check(!inputIsUtf8 || ValidUtf8(v), "value is not UTF-8");
    ui::ParseFloat(v, 0);
    ui::ParseInt(v, 0);
    ui::ParseBool(v);
    ui::MarkupColor c;
    ui::ParseColor(v, c);
    ui::MarkupSpacing s;
    ui::ParseSpacing(v, s);
    ui::SplitItems(v);
    ui::ParseTransitions(v);
    std::string name;
    ui::IsBinding(v, name);
    ui::IsLanguageReference(v, name);
    ui::ToWide(v);
  }

  void Node(const ui::UiNode& node) {
    for (const auto& [name, value] : node.attrs) Value(value);
    const ui::MarkupAttrs attrs = ui::EffectiveAttributes(node, rules, ancestors);
    if (warnings.size() < 100000) ui::ValidateAttributes(node, attrs, warnings);
    for (ui::WidgetState s : {ui::WidgetState::kHover, ui::WidgetState::kPressed, ui::WidgetState::kDisabled}) {
      for (const ui::StyleRule& r : rules) ui::StateSelectorMatches(r.selector, s, node);
    }
    ui::UiNode copy = node;
    ui::SubstituteProps(copy, node.attrs);
    ui::SubstituteItem(copy, node.attrs);
    ancestors.push_back(&node);
    for (const ui::UiNode& child : node.children) Node(child);
    ancestors.pop_back();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  ui::UiDocument doc;
  std::string error;
  const bool ok = ui::ParseUiMarkup(ui::IncludeMarkup(text), doc, error);
  if (!ok) {
    Check(error.rfind("line ", 0) == 0 && error.find(": ") != std::string::npos, "failure without its line");
    return 0;
  }
  std::vector<ui::StyleRule> rules = doc.styles;
  for (const ui::MediaQuery& q : doc.media) rules.insert(rules.end(), q.rules.begin(), q.rules.end());
  Walk walk{rules, text.find('\0') != std::string::npos, ValidUtf8(text), {}, {}};
  walk.Value(doc.hints.title);
  walk.Node(doc.root);
  return 0;
}
