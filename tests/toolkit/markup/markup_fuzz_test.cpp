// Randomised checks of the markup parser with a fixed seed, so every run sees the same inputs:
// generated documents must read back exactly as they were written (tree, attribute values with
// every kind of byte, lines, style rules, size queries), and mutated documents must either parse
// into a sane tree or fail with one "line N: " message, never crash. The native build runs this
// under AddressSanitizer and UBSan. Runs on Windows and natively.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "toolkit/markup/markup_parser.h"

namespace ui {
namespace {

// Raw engine output only: the standard distributions differ between libraries, the engine does
// not, so Windows and Linux see the same documents.
class Rng {
 public:
  explicit Rng(uint32_t seed) : engine_(seed) {}
  // Returns a value in [0, n) by taking the raw engine output modulo n, and 0 when n is 0 instead
  // of dividing by zero.
  size_t Below(size_t n) { return n == 0 ? 0 : static_cast<size_t>(engine_() % n); }
  // True with chance 1 in n.
  bool OneIn(size_t n) { return Below(n) == 0; }
  template <typename T>
  const T& Pick(const std::vector<T>& items) { return items[Below(items.size())]; }

 private:
  std::mt19937 engine_;
};

// The length is drawn from [minLen, maxLen] inclusive: for 0 to 3 it is Below(4), so between 0 and
// 3 characters.
std::string RandomFrom(Rng& rng, std::string_view alphabet, size_t minLen, size_t maxLen) {
  std::string s;
  const size_t n = minLen + rng.Below(maxLen - minLen + 1);
  for (size_t i = 0; i < n; ++i) s.push_back(alphabet[rng.Below(alphabet.size())]);
  return s;
}

// Builds a random document as text and, beside it, the document the parser must make of it.
class DocumentWriter {
 public:
  explicit DocumentWriter(Rng& rng) : rng_(rng) {}

  // Fills expected in the same order as it writes text, so the result is exactly what the parser
  // must produce. Each hint is present half the time. The closing </ui> is left out one time in
  // four, so the parser must accept a document that ends without it.
  std::string Write(UiDocument& expected) {
    Emit(Space());
    Emit("<ui");
    if (rng_.OneIn(2)) {
      expected.hints.width = static_cast<int>(rng_.Below(4000));
      Emit(" width=\"" + std::to_string(expected.hints.width) + "\"");
    }
    if (rng_.OneIn(2)) {
      expected.hints.resizable = rng_.OneIn(2) ? 1 : 0;
      // Single quotes and the word "no" check that the parser takes both quote kinds and reads
      // "no" as false.
      Emit(std::string(" resizable='") + (expected.hints.resizable ? "true" : "no") + "'");
    }
    if (rng_.OneIn(2)) {
      expected.hints.title = RandomValue();
      Emit(" title=\"" + Escape(expected.hints.title) + "\"");
    }
    Emit(">");
    const size_t before = rng_.Below(3), after = rng_.Below(3);
    for (size_t i = 0; i < before; ++i) WriteStyleOrComment(expected);
    Emit(Space());
    WriteElement(expected.root, 1);
    for (size_t i = 0; i < after; ++i) WriteStyleOrComment(expected);
    Emit(Space());
    if (!rng_.OneIn(4)) Emit("</ui>");
    return text_;
  }

 private:
  void Emit(const std::string& s) {
    // line_ counts only '\n', so a lone '\r' from Space() does not start a new line.
    line_ += static_cast<int>(std::count(s.begin(), s.end(), '\n'));
    text_ += s;
  }

  std::string Space() { return RandomFrom(rng_, " \t\r\n", 0, 3); }

  std::string Name() {
    // "my-el_2.x" checks names with hyphen, underscore, dot and digit. "style" below the top level
    // is an ordinary element whose body is raw text.
    static const std::vector<std::string> names = {"VBox", "HBox", "Label", "Button", "Panel", "my-el_2.x", "style"};
    return rng_.Pick(names);
  }

  // Any bytes at all: markup characters, both quotes, line feeds, NUL, UTF-8 and stray bytes.
  std::string RandomValue() {
    static const std::vector<std::string> pieces = {
        "a", "Z", " ", "\n", "<", ">", "/", "'", "\"", "&", ";", "&amp;", "&lt;", "&#65;", "&#x;", "{x}",
        "@key", "=", "\t", std::string(1, '\0'), "\xE4\xB8\xAD", "\xFF", "-->", "<!--", "</ui>", "</style>"};
    std::string v;
    // Zero to five pieces, so empty values occur too.
    const size_t n = rng_.Below(6);
    for (size_t i = 0; i < n; ++i) v += rng_.Pick(pieces);
    return v;
  }

  // Written between double quotes: only "&" and the double quote need entities.
  static std::string Escape(const std::string& v) {
    std::string out;
    for (char c : v) {
      if (c == '&') out += "&amp;";
      else if (c == '"') out += "&quot;";
      else out.push_back(c);
    }
    return out;
  }

  void WriteElement(UiNode& node, int depth) {
    node.type = Name();
    // At the top level "style" opens a style block, not an element.
    if (depth == 1 && node.type == "style") node.type = "Panel";
    // The line is taken after earlier spaces were emitted, so it is the line holding the element's
    // '<'.
    node.line = line_;
    Emit("<" + node.type);
    const size_t attrs = rng_.Below(4);
    for (size_t i = 0; i < attrs; ++i) {
      // There are only 9 + 81 + 729 possible names, so repeats happen. The map then keeps the last
      // value, and the parser must do the same.
      const std::string name = RandomFrom(rng_, "abcAB-_.1", 1, 3);
      const std::string value = RandomValue();
      node.attrs[name] = value;
      // Attributes are separated by at least one space or newline, and spaces are allowed on both
      // sides of '='.
      Emit(RandomFrom(rng_, " \n", 1, 2) + name + Space() + "=" + Space() + "\"" + Escape(value) + "\"");
    }
    Emit(Space());
    // Style elements, elements at depth 6 and one in three others get no children. Half of those
    // that are not style elements close themselves with "/>".
    if (node.type == "style" || depth >= 6 || rng_.OneIn(3)) {
      if (node.type != "style" && rng_.OneIn(2)) {
        Emit("/>");
        return;
      }
      Emit(">");
    } else {
      Emit(">");
      const size_t children = rng_.Below(4);
      for (size_t i = 0; i < children; ++i) {
        Emit(Space());
        // Comments and loose text between children add nothing to node, so the parser must drop
        // them from the tree. The text includes bare '&' and '>'.
        if (rng_.OneIn(4)) Emit("<!--" + RandomFrom(rng_, "ab <\n/", 0, 8) + "-->");
        if (rng_.OneIn(4)) Emit(RandomFrom(rng_, "text >&;\n", 1, 8));
        node.children.emplace_back();
        WriteElement(node.children.back(), depth + 1);
      }
    }
    // The CSS-like body of a nested style element is expected to produce no children.
    if (node.type == "style") Emit(RandomFrom(rng_, "x {}:;\n", 0, 6));
    Emit(Space() + "</" + node.type + Space() + ">");
  }

  // The expected value is the written value with leading and trailing spaces removed and inner
  // spaces kept, so " 1 a " becomes "1 a". A repeated property name keeps its last value. The
  // written rule is left in ruleText_ for the caller to append.
  StyleRule RandomRule() {
    StyleRule rule;
    rule.selector = RandomFrom(rng_, "abc.:#", 1, 6);
    const size_t props = rng_.Below(4);
    std::string body;
    for (size_t i = 0; i < props; ++i) {
      const std::string name = RandomFrom(rng_, "abcXY-", 1, 5);
      const std::string value = RandomFrom(rng_, "0123456789.,", 0, 1) + RandomFrom(rng_, "ab 0,.", 0, 6) +
                                RandomFrom(rng_, "xyz", 0, 1);
      std::string trimmed = value;
      while (!trimmed.empty() && trimmed.back() == ' ') trimmed.pop_back();
      trimmed.erase(0, trimmed.find_first_not_of(' ') == std::string::npos ? trimmed.size() : trimmed.find_first_not_of(' '));
      rule.props[name] = trimmed;
      // The last declaration's semicolon is optional, written half the time.
      body += Space() + name + Space() + ":" + Space() + value + Space() + (i + 1 < props || rng_.OneIn(2) ? ";" : "");
    }
    ruleText_ = rule.selector + Space() + "{" + body + Space() + "}";
    return rule;
  }

  void WriteStyleOrComment(UiDocument& expected) {
    Emit(Space());
    if (rng_.OneIn(3)) {
      Emit("<!--" + RandomFrom(rng_, "ab <>\n/", 0, 10) + "-->");
      return;
    }
    std::string css;
    const size_t items = rng_.Below(4);
    for (size_t i = 0; i < items; ++i) {
      css += Space();
      // CSS comments may contain braces and newlines, and they must not change the rules that are
      // read.
      if (rng_.OneIn(4)) css += "/*" + RandomFrom(rng_, "ab{}\n*", 0, 6) + "*/" + Space();
      if (rng_.OneIn(3)) {
        MediaQuery q;
        // Only minWidth and maxHeight are written, the first with a "px" suffix and the second
        // with one, as plain integers; the parser must leave maxWidth at its default.
        q.minWidth = static_cast<float>(rng_.Below(2000));
        q.maxHeight = static_cast<float>(rng_.Below(2000));
        css += "@media" + Space() + "(minWidth:" + Space() + std::to_string(static_cast<int>(q.minWidth)) +
               "px, maxHeight: " + std::to_string(static_cast<int>(q.maxHeight)) + ")" + Space() + "{";
        const size_t rules = rng_.Below(3);
        for (size_t r = 0; r < rules; ++r) {
          q.rules.push_back(RandomRule());
          css += Space() + ruleText_;
        }
        css += Space() + "}";
        expected.media.push_back(q);
      } else {
        expected.styles.push_back(RandomRule());
        css += ruleText_;
      }
    }
    // The optional type attribute must not change what the style block yields.
    Emit("<style" + std::string(rng_.OneIn(3) ? " type=\"text/css\"" : "") + ">" + css + "</style>");
  }

  // Held by reference, so the writer must not outlive the generator it draws from.
  Rng& rng_;
  std::string text_;
  std::string ruleText_;
  int line_ = 1;
};

// Compares recursively. The ASSERTs on type and child count return from this helper before
// children are indexed past got's size.
void ExpectSameNode(const UiNode& got, const UiNode& want, const std::string& text) {
  ASSERT_EQ(got.type, want.type) << text;
  EXPECT_EQ(got.line, want.line) << text;
  EXPECT_EQ(got.attrs, want.attrs) << text;
  ASSERT_EQ(got.children.size(), want.children.size()) << text;
  for (size_t i = 0; i < want.children.size(); ++i) ExpectSameNode(got.children[i], want.children[i], text);
}

void ExpectSameRules(const std::vector<StyleRule>& got, const std::vector<StyleRule>& want, const std::string& text) {
  ASSERT_EQ(got.size(), want.size()) << text;
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(got[i].selector, want[i].selector) << text;
    EXPECT_EQ(got[i].props, want[i].props) << text;
  }
}

TEST(MarkupFuzz, GeneratedDocumentsReadBackExactly) {
  // A fresh writer each round shares one generator, so every round is different but the whole run
  // repeats exactly.
  Rng rng(20261214);
  for (int round = 0; round < 1500; ++round) {
    UiDocument expected;
    const std::string text = DocumentWriter(rng).Write(expected);
    UiDocument doc;
    std::string error;
    ASSERT_TRUE(ParseUiMarkup(text, doc, error)) << error << "\n" << text;
    // A successful parse of generated text must leave no warning at all.
    EXPECT_EQ(error, "");
    EXPECT_EQ(doc.hints.width, expected.hints.width) << text;
    EXPECT_EQ(doc.hints.resizable, expected.hints.resizable) << text;
    EXPECT_EQ(doc.hints.title, expected.hints.title) << text;
    ExpectSameNode(doc.root, expected.root, text);
    ExpectSameRules(doc.styles, expected.styles, text);
    ASSERT_EQ(doc.media.size(), expected.media.size()) << text;
    for (size_t i = 0; i < expected.media.size(); ++i) {
      EXPECT_EQ(doc.media[i].minWidth, expected.media[i].minWidth) << text;
      EXPECT_EQ(doc.media[i].maxHeight, expected.media[i].maxHeight) << text;
      // Every parsed query must keep the default maxWidth of 1e9f, since the writer never writes
      // that bound.
      EXPECT_EQ(doc.media[i].maxWidth, 1e9f) << text;
      ExpectSameRules(doc.media[i].rules, expected.media[i].rules, text);
    }
    // Stops at the first failing round, so one bad case does not flood the output with thousands
    // of messages.
    if (HasFailure()) return;
  }
}

// What any parse must give, whatever the input.
void CheckSane(const std::string& text) {
  UiDocument doc;
  // Preset to "stale" so that a successful parse which does not clear error is caught below.
  std::string error = "stale";
  const bool ok = ParseUiMarkup(text, doc, error);
  // One more than the newline count: "a\nb" has 2 lines, and a reported line must fall within
  // that.
  const int lines = 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n'));
  if (!ok) {
    // Checks the form "line N: message". rfind at 0 tests the prefix, and N is the digits between
    // the 5-character "line " and the first ": ". N must be between 1 and the line count, and the
    // text after the colon must be non-empty and on one line.
    ASSERT_EQ(error.rfind("line ", 0), 0u) << error;
    const size_t colon = error.find(": ");
    ASSERT_NE(colon, std::string::npos) << error;
    const std::string number = error.substr(5, colon - 5);
    ASSERT_FALSE(number.empty()) << error;
    ASSERT_TRUE(std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; })) << error;
    const int line = std::stoi(number);
    EXPECT_GE(line, 1) << error;
    EXPECT_LE(line, lines) << error;
    EXPECT_GT(error.size(), colon + 2) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  } else {
    EXPECT_EQ(error, "");
    EXPECT_FALSE(doc.root.type.empty());
    // Lines never go backwards in document order and stay inside the text.
    int last = 1;
    // Children are pushed in reverse, so the stack pops them in document order, which is the order
    // in which line numbers must not decrease.
    std::vector<std::pair<const UiNode*, int>> stack = {{&doc.root, 1}};
    while (!stack.empty()) {
      const auto [node, depth] = stack.back();
      stack.pop_back();
      EXPECT_LE(depth, kMaxMarkupDepth);
      EXPECT_GE(node->line, last);
      EXPECT_LE(node->line, lines);
      EXPECT_FALSE(node->type.empty());
      last = node->line;
      for (auto it = node->children.rbegin(); it != node->children.rend(); ++it) stack.push_back({&*it, depth + 1});
    }
  }
  // The same text gives the same answer.
  UiDocument again;
  std::string error2;
  // A second parse into a fresh document must give the same result and the same message.
  EXPECT_EQ(ParseUiMarkup(text, again, error2), ok);
  EXPECT_EQ(error2, ok ? std::string() : error);
}

// Applies one to four edits at a position from 0 to size. An edit inserts a token, overwrites one
// byte with any value, erases up to 7 bytes, copies a chunk of up to 15 bytes to another place, or
// truncates. Overwrite and copy are skipped when their range passes the end.
std::string Mutate(Rng& rng, std::string text) {
  static const std::vector<std::string> tokens = {
      "<", ">", "/", "/>", "</", "\"", "'", "=", "&", ";", "&#", "&#x", "{", "}", "(", ")", ":", ",", "\n",
      " ", "<!--", "-->", "/*", "*/", "<style>", "</style>", "@media", "<ui>", "</ui>", "<P>", "</P>",
      std::string(1, '\0'), "\xFF", "\xE4\xB8", "9999999999", "-1e39"};
  const size_t edits = 1 + rng.Below(4);
  for (size_t e = 0; e < edits; ++e) {
    const size_t at = rng.Below(text.size() + 1);
    switch (rng.Below(5)) {
      case 0:
        text.insert(at, rng.Pick(tokens));
        break;
      case 1:
        if (at < text.size()) text[at] = static_cast<char>(rng.Below(256));
        break;
      case 2:
        text.erase(at, rng.Below(8));
        break;
      case 3: {
        const size_t len = rng.Below(16);
        if (at + len <= text.size()) text.insert(rng.Below(text.size() + 1), text.substr(at, len));
        break;
      }
      default:
        text.resize(at);
        break;
    }
  }
  return text;
}

// Three hand-written seeds plus 40 generated ones, all drawn from seed 7. One round in four
// mutates the text twice.
TEST(MarkupFuzz, MutatedDocumentsFailCleanly) {
  Rng rng(7);
  std::vector<std::string> seeds = {
      "<ui width=\"800\" title=\"&#x4E2D;&amp;\"><style>.a { x: 1 } @media (minWidth: 5) { .b { y: 2 } }</style>"
      "<VBox gap='4'><!-- c --><Label text=\"a&lt;b\"/>text<HBox><Button/></HBox></VBox></ui>",
      "<ui>\n<Panel>\n<Panel/>\n</Panel>\n</ui>\n",
      "<ui><style>/* x */ a{b:c;d:e}</style><A/></ui>",
  };
  for (int i = 0; i < 40; ++i) {
    UiDocument ignored;
    seeds.push_back(DocumentWriter(rng).Write(ignored));
  }
  for (int round = 0; round < 20000; ++round) {
    std::string text = Mutate(rng, seeds[rng.Below(seeds.size())]);
    if (rng.OneIn(4)) text = Mutate(rng, text);
    CheckSane(text);
    if (HasFailure()) {
      // PrintToString escapes NUL and high bytes, so the failing input can be read and copied back
      // into a test.
      ADD_FAILURE() << "input: " << testing::PrintToString(text);
      return;
    }
  }
}

// Up to 200 bytes of markup characters, NUL and one high byte. Half the inputs start with "<ui>"
// so they get past the opening check and reach deeper parsing.
TEST(MarkupFuzz, RandomBytesFailCleanly) {
  Rng rng(99);
  const std::string alphabet = std::string("<>/=\"'&;#x{}():,@!- \n\tuiPabc") + '\0' + "\xE4";
  for (int round = 0; round < 5000; ++round) {
    std::string text = rng.OneIn(2) ? "<ui>" : "";
    text += RandomFrom(rng, alphabet, 0, 200);
    CheckSane(text);
    if (HasFailure()) {
      ADD_FAILURE() << "input: " << testing::PrintToString(text);
      return;
    }
  }
}

}  // namespace
}  // namespace ui
