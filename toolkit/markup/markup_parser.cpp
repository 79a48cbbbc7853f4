/*
 * Turns markup text into a UiDocument by hand-written recursive descent over bytes. MarkupParser
 * keeps one cursor and a line counter, and moves over text that may hold line feeds only through
 * Advance or AdvanceTo, so error messages carry the right line. The first failure writes its
 * message through Fail and unwinds by returning false. Attribute values pass through
 * DecodeEntities. The raw text of each style element goes to StyleTextReader, which fills the
 * document's rules and media queries and never fails.
 */
#include "toolkit/markup/markup_parser.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string_view>
#include <utility>

#include "toolkit/markup/markup_values.h"

namespace ui {
namespace {

constexpr size_t npos = std::string_view::npos;

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_';
}

// Bounds-checked, so that no position near the end can make string_view throw.
bool StartsAt(std::string_view s, size_t pos, std::string_view literal) {
  // The size test before the subtraction keeps it from wrapping when pos lies past the end. With
  // pos equal to the size, only an empty literal matches.
  return pos <= s.size() && s.size() - pos >= literal.size() && s.compare(pos, literal.size(), literal) == 0;
}

size_t SkipSpace(std::string_view s, size_t p) {
  while (p < s.size() && IsSpace(s[p])) ++p;
  return p;
}

std::string_view TrimTrailingSpace(std::string_view s) {
  size_t end = s.size();
  while (end > 0 && IsSpace(s[end - 1])) --end;
  return s.substr(0, end);
}

// Media features trim spaces only, as their syntax has no other white space in practice.
std::string_view TrimTrailingSpaceChars(std::string_view s) {
  size_t end = s.size();
  while (end > 0 && s[end - 1] == ' ') --end;
  return s.substr(0, end);
}

// The digit's value in `base`, or -1. In base 10 the letters give 10 to 15, which are not below
// 10, so they are refused.
int DigitValue(char c, int base) {
  int v = -1;
  if (c >= '0' && c <= '9') v = c - '0';
  else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
  else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
  return v < base ? v : -1;
}

// Writes one to three bytes, and its one caller passes only values up to U+FFFF, so no four-byte
// form is needed. Example: U+00E9 gives 0xC3 0xA9.
void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// The replacement of the entity `name` (the bytes between "&" and ";"), or false when the name is
// no entity and stays as written.
bool ResolveEntity(std::string_view name, std::string& out) {
  if (name == "lt") return out.push_back('<'), true;
  if (name == "gt") return out.push_back('>'), true;
  if (name == "amp") return out.push_back('&'), true;
  if (name == "apos") return out.push_back('\''), true;
  if (name == "quot") return out.push_back('"'), true;
  // Numeric references are '#' then decimal digits, or '#x' or '#X' then hex digits. Digits stop
  // at the first byte that is no digit, so "&#65z;" still gives 'A' and the whole reference up to
  // ';' is consumed.
  if (name.size() < 2 || name[0] != '#') return false;
  const bool hex = name[1] == 'x' || name[1] == 'X';
  const int base = hex ? 16 : 10;
  uint32_t cp = 0;
  bool anyDigit = false;
  for (char c : name.substr(hex ? 2 : 1)) {
    const int d = DigitValue(c, base);
    if (d < 0) break;
    anyDigit = true;
    // Saturate: any value above U+FFFF produces nothing, however many digits follow.
    if (cp <= 0xFFFF) cp = cp * static_cast<uint32_t>(base) + static_cast<uint32_t>(d);
  }
  // "&#x;" and "&#;x" carry no number: they stay as written rather than becoming a NUL byte.
  if (!anyDigit) return false;
  // A NUL byte would cut the text short wherever it is handed on as a C string, and a lone
  // surrogate has no UTF-8 form: both become U+FFFD.
  if (cp == 0 || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp <= 0xFFFF) AppendUtf8(out, cp);
  return true;
}

// Copies `raw` and replaces each "&name;" that ResolveEntity knows. An unknown name keeps its '&',
// and the rest is copied on as plain bytes. Example: "a&lt;b&" gives "a<b&": the second '&' finds
// no ';' after it.
std::string DecodeEntities(std::string_view raw) {
  std::string out;
  out.reserve(raw.size());
  // The first ";" after the current "&", searched again only once passed, so that a value full of
  // ampersands without semicolons is read in one pass.
  size_t semi = 0;
  bool semiKnown = false;
  size_t i = 0;
  while (i < raw.size()) {
    const char c = raw[i];
    if (c != '&') {
      out.push_back(c);
      ++i;
      continue;
    }
    // The search is repeated only when the known ';' lies before this '&'. Once it is npos it
    // stays npos, as no later ';' can exist.
    if (!semiKnown || (semi != npos && semi < i)) {
      semi = raw.find(';', i + 1);
      semiKnown = true;
    }
    if (semi != npos && ResolveEntity(raw.substr(i + 1, semi - i - 1), out)) {
      i = semi + 1;
    } else {
      out.push_back('&');
      ++i;
    }
  }
  return out;
}

// Style text never fails: what cannot be read is dropped.
class StyleTextReader {
 public:
  explicit StyleTextReader(std::string_view text) : s_(text) {}

  // Reads rules until the text runs out, no '{' follows, or a selector is empty. The selector is
  // everything from the cursor to the '{' with trailing white space trimmed, so "a, b {" keeps "a,
  // b" as one selector. The reader for a media body gets allowMedia false, so an '@media' there
  // becomes part of a selector.
  void Read(bool allowMedia, std::vector<StyleRule>& rules, std::vector<MediaQuery>* media) {
    for (;;) {
      SkipSpaceAndComments();
      if (p_ >= s_.size()) return;
      if (allowMedia && media && StartsAt(s_, p_, "@media")) {
        ReadMediaQuery(*media);
        continue;
      }
      const size_t brace = s_.find('{', p_);
      if (brace == npos) return;
      const std::string_view selector = TrimTrailingSpace(s_.substr(p_, brace - p_));
      // A '{' right at the cursor ends the whole read, not just this rule.
      if (selector.empty()) return;
      StyleRule rule;
      rule.selector.assign(selector);
      p_ = brace + 1;
      // Leaves the cursor past the '}' that closes the block, or at the end of the text.
      ReadDeclarations(rule.props);
      rules.push_back(std::move(rule));
    }
  }

 private:
  void SkipSpaceAndComments() {
    for (;;) {
      p_ = SkipSpace(s_, p_);
      if (!StartsAt(s_, p_, "/*")) return;
      const size_t close = s_.find("*/", p_ + 2);
      p_ = close == npos ? s_.size() : close + 2;
    }
  }

  // The first position at or after the cursor holding a or b, or the size of the text when neither
  // occurs. The cursor does not move.
  size_t FindAny(char a, char b) const {
    size_t q = p_;
    while (q < s_.size() && s_[q] != a && s_[q] != b) ++q;
    return q;
  }

  // Reads "name: value;" pairs up to the block's '}' or the end of the text. A later declaration
  // of the same name replaces an earlier one, and a pair with no name is dropped. A missing ':'
  // leaves an empty value. A missing ';' before '}' is allowed, as the value search also stops at
  // '}'. Example: "color: red; width:3}" gives color=red and width=3.
  void ReadDeclarations(std::map<std::string, std::string>& props) {
    for (;;) {
      p_ = SkipSpace(s_, p_);
      if (p_ >= s_.size()) return;
      if (s_[p_] == '}') {
        ++p_;
        return;
      }
      size_t end = FindAny(':', '}');
      const std::string_view name = TrimTrailingSpace(s_.substr(p_, end - p_));
      p_ = end;
      if (p_ < s_.size() && s_[p_] == ':') ++p_;
      p_ = SkipSpace(s_, p_);
      end = FindAny(';', '}');
      const std::string_view value = TrimTrailingSpace(s_.substr(p_, end - p_));
      p_ = end;
      if (p_ < s_.size() && s_[p_] == ';') ++p_;
      if (!name.empty()) props.insert_or_assign(std::string(name), std::string(value));
    }
  }

  // Called at "@media", so the cursor first skips those six bytes. The body runs to the '}'
  // matching its '{', counting nested braces, and a fresh reader without media reads it. A query
  // is added even without parentheses or a body.
  void ReadMediaQuery(std::vector<MediaQuery>& media) {
    MediaQuery query;
    p_ = SkipSpace(s_, p_ + 6);
    if (p_ < s_.size() && s_[p_] == '(') {
      ++p_;
      while (p_ < s_.size() && s_[p_] != ')') ReadMediaCondition(query);
      if (p_ < s_.size()) ++p_;
    }
    p_ = SkipSpace(s_, p_);
    if (p_ < s_.size() && s_[p_] == '{') {
      const size_t start = ++p_;
      size_t depth = 1;
      for (; p_ < s_.size(); ++p_) {
        if (s_[p_] == '{') ++depth;
        else if (s_[p_] == '}' && --depth == 0) break;
      }
      // With no matching '}', the body runs to the end of the text.
      const std::string_view body = s_.substr(start, p_ - start);
      if (p_ < s_.size()) ++p_;
      StyleTextReader(body).Read(false, query.rules, nullptr);
    }
    media.push_back(std::move(query));
  }

  // Reads one "feature: number" pair ending at ',' or ')'. An unknown feature is read and dropped,
  // and an unreadable number counts 0. Example: "minWidth: 600px, maxWidth: 900" sets minWidth 600
  // and maxWidth 900, since ParseFloat stops at "px".
  void ReadMediaCondition(MediaQuery& query) {
    p_ = SkipSpace(s_, p_);
    size_t end = FindAny(':', ')');
    const std::string_view feature = TrimTrailingSpaceChars(s_.substr(p_, end - p_));
    p_ = end;
    if (p_ < s_.size() && s_[p_] == ':') ++p_;
    p_ = SkipSpace(s_, p_);
    end = FindAny(',', ')');
    const float value = ParseFloat(TrimTrailingSpaceChars(s_.substr(p_, end - p_)), 0.0f);
    p_ = end;
    if (feature == "minWidth") query.minWidth = value;
    else if (feature == "maxWidth") query.maxWidth = value;
    else if (feature == "minHeight") query.minHeight = value;
    else if (feature == "maxHeight") query.maxHeight = value;
    if (p_ < s_.size() && s_[p_] == ',') ++p_;
  }

  std::string_view s_;
  size_t p_ = 0;
};

// Holds references to the text and to the caller's error string, so both must outlive it.
class MarkupParser {
 public:
  MarkupParser(const std::string& text, std::string& error) : text_(text), error_(error) {}

  // Expects '<ui' with attributes and '>', then comments, style elements and exactly one widget
  // element in any order, then "</ui>". Reaching the end instead of "</ui>" is accepted. Bare text
  // is refused here, unlike inside an element.
  bool ParseDocument(UiDocument& doc) {
    // Leading white space passes, as Expect skips it. A comment before "<ui>" fails, since '!' is
    // no name byte and the name reads empty.
    if (!Expect('<')) return Fail("expected '<ui>'");
    const std::string name = ReadName();
    if (name != "ui") return Fail("root element must be <ui>, got <" + name + ">");
    std::map<std::string, std::string> attrs;
    if (!ReadAttributes(attrs)) return false;
    StoreHints(attrs, doc);
    if (!Expect('>')) return Fail("expected '>' after <ui>");

    bool haveRoot = false;
    for (;;) {
      SkipWhitespace();
      if (AtEnd()) break;
      if (LookingAt("</")) {
        const std::string close = ReadClosingTag();
        if (close != "ui") return Fail("expected </ui>, got </" + close + ">");
        break;
      }
      if (LookingAt("<!--")) {
        SkipComment();
        continue;
      }
      if (Peek() != '<') return Fail("expected '<'");
      // Looks at the name without moving, so ParseStyleBlock reads the tag itself.
      if (NameAfterLt() == "style") {
        if (!ParseStyleBlock(doc)) return false;
        continue;
      }
      if (haveRoot) return Fail("only one root widget element allowed inside <ui>");
      if (!ParseElement(doc.root, 1)) return false;
      haveRoot = true;
    }
    if (!haveRoot) return Fail("no root widget element found inside <ui>");
    return true;
  }

 private:
  bool AtEnd() const { return pos_ >= text_.size(); }
  // 0 at the end; a NUL byte in the text reads 0 too, so loops test AtEnd, not the 0.
  char Peek() const { return AtEnd() ? '\0' : text_[pos_]; }

  // A single step that counts the line feed it passes.
  void Advance() {
    if (AtEnd()) return;
    if (text_[pos_] == '\n') AddLines(1);
    ++pos_;
  }

  // Clamps `end` to the text and never moves backward. It counts the line feeds passed in one go.
  void AdvanceTo(size_t end) {
    end = std::min(end, text_.size());
    if (end <= pos_) return;
    AddLines(static_cast<size_t>(std::count(text_.begin() + static_cast<std::ptrdiff_t>(pos_),
                                            text_.begin() + static_cast<std::ptrdiff_t>(end), '\n')));
    pos_ = end;
  }

  // Saturates rather than overflowing on a text of more than two billion lines.
  void AddLines(size_t n) {
    line_ = static_cast<int>(std::min<size_t>(static_cast<size_t>(line_) + n, INT_MAX));
  }

  // Skips white space first. On a mismatch, the cursor stays after that white space.
  bool Expect(char c) {
    SkipWhitespace();
    if (AtEnd() || text_[pos_] != c) return false;
    Advance();
    return true;
  }

  bool LookingAt(std::string_view literal) const { return StartsAt(text_, pos_, literal); }

  void SkipWhitespace() {
    while (!AtEnd() && IsSpace(text_[pos_])) Advance();
  }

  // Called at "<!--". The search for "-->" starts past those four bytes, so "<!-->" does not close
  // itself. An unclosed comment runs to the end.
  void SkipComment() {
    const size_t close = text_.find("-->", pos_ + 4);
    AdvanceTo(close == npos ? text_.size() : close + 3);
  }

  // Moves the cursor directly: name bytes never include a line feed, so line_ needs no update.
  std::string ReadName() {
    const size_t start = pos_;
    while (!AtEnd() && IsNameChar(text_[pos_])) ++pos_;
    return text_.substr(start, pos_ - start);
  }

  // The name after the '<' at the cursor, without moving. It is empty at "<!" or at the end.
  std::string_view NameAfterLt() const {
    const size_t start = std::min(pos_ + 1, text_.size());
    size_t end = start;
    while (end < text_.size() && IsNameChar(text_[end])) ++end;
    return std::string_view(text_).substr(start, end - start);
  }

  // At "</": consumes it, the name, white space and a ">" if one stands there.
  std::string ReadClosingTag() {
    AdvanceTo(pos_ + 2);
    std::string name = ReadName();
    SkipWhitespace();
    if (!AtEnd() && text_[pos_] == '>') Advance();
    return name;
  }

  // Reads name="value" or name='value' pairs until '>', '/' or the end. A value runs to the next
  // byte equal to its opening quote, so the other quote may stand inside, and an unclosed value
  // runs to the end. A repeated name keeps its last value. Example: a='x&amp;y' gives "x&y".
  bool ReadAttributes(std::map<std::string, std::string>& attrs) {
    for (;;) {
      SkipWhitespace();
      if (AtEnd() || text_[pos_] == '>' || text_[pos_] == '/') return true;
      std::string name = ReadName();
      if (name.empty()) return Fail("expected attribute name");
      SkipWhitespace();
      if (AtEnd() || text_[pos_] != '=') return Fail("expected '=' after attribute '" + name + "'");
      Advance();
      SkipWhitespace();
      const char quote = Peek();
      if (AtEnd() || (quote != '"' && quote != '\'')) return Fail("expected '\"' after '" + name + "='");
      Advance();
      const size_t close = text_.find(quote, pos_);
      const size_t end = close == npos ? text_.size() : close;
      const std::string_view raw = std::string_view(text_).substr(pos_, end - pos_);
      AdvanceTo(end);
      Advance();
      attrs.insert_or_assign(std::move(name), DecodeEntities(raw));
    }
  }

  // Copies the known attributes of <ui> into the document and ignores the others.
  static void StoreHints(const std::map<std::string, std::string>& attrs, UiDocument& doc) {
    auto find = [&](const char* key) -> const std::string* {
      const auto it = attrs.find(key);
      return it == attrs.end() ? nullptr : &it->second;
    };
    // Only "true" and "1" count as set, unlike ParseBool, which also takes "yes".
    auto flag = [](const std::string& v) { return v == "true" || v == "1" ? 1 : 0; };
    // A number that cannot be read (or does not fit an int) keeps the default: a value never
    // fails the document.
    if (const std::string* v = find("version")) doc.version = ParseInt(*v, 1);
    if (const std::string* v = find("width")) doc.hints.width = ParseInt(*v, 0);
    if (const std::string* v = find("height")) doc.hints.height = ParseInt(*v, 0);
    if (const std::string* v = find("resizable")) doc.hints.resizable = flag(*v);
    if (const std::string* v = find("tabNavigation")) doc.hints.tabNavigation = flag(*v);
    if (const std::string* v = find("title")) doc.hints.title = *v;
  }

  // Reads one element, then its children by recursion; depth is 1 for the root widget. node.line
  // is the line of its '<'. Bare text and comments between children are skipped, not stored. The
  // close tag must repeat the type exactly.
  bool ParseElement(UiNode& node, int depth) {
    if (!Expect('<')) return Fail("expected '<'");
    node.line = line_;
    if (depth > kMaxMarkupDepth) {
      return Fail("elements nested more than " + std::to_string(kMaxMarkupDepth) + " deep");
    }
    node.type = ReadName();
    if (node.type.empty()) return Fail("expected element name after '<'");
    if (!ReadAttributes(node.attrs)) return false;
    SkipWhitespace();
    if (LookingAt("/>")) {
      AdvanceTo(pos_ + 2);
      return true;
    }
    if (AtEnd() || text_[pos_] != '>') return Fail("expected '>' or '/>' for <" + node.type + ">");
    Advance();
    for (;;) {
      SkipWhitespace();
      if (AtEnd()) return Fail("unclosed element <" + node.type + ">");
      if (LookingAt("<!--")) {
        SkipComment();
      } else if (LookingAt("</")) {
        const std::string close = ReadClosingTag();
        if (close != node.type) {
          return Fail("mismatched close tag: expected </" + node.type + ">, got </" + close + ">");
        }
        return true;
      } else if (text_[pos_] != '<') {
        const size_t lt = text_.find('<', pos_);
        AdvanceTo(lt == npos ? text_.size() : lt);
      } else {
        // The child is appended first and filled in place. On failure it stays in the tree, partly
        // filled.
        node.children.emplace_back();
        if (!ParseElement(node.children.back(), depth + 1)) return false;
      }
    }
  }

  // Attributes of <style> are read and dropped. The style text is raw: everything up to the first
  // "</style>", with no entity decoding. A missing close takes the rest of the text, and
  // "<style/>" fails at the Expect for '>'.
  bool ParseStyleBlock(UiDocument& doc) {
    if (!Expect('<') || ReadName() != "style") return Fail("expected <style>");
    std::map<std::string, std::string> ignored;
    if (!ReadAttributes(ignored)) return false;
    if (!Expect('>')) return Fail("expected '>' after <style>");
    constexpr std::string_view kClose = "</style>";
    const size_t close = text_.find(kClose, pos_);
    const size_t end = close == npos ? text_.size() : close;
    const std::string_view css = std::string_view(text_).substr(pos_, end - pos_);
    AdvanceTo(close == npos ? text_.size() : close + kClose.size());
    StyleTextReader(css).Read(true, doc.styles, &doc.media);
    return true;
  }

  // The only writer of error_, so each message starts with the cursor's current line.
  bool Fail(const std::string& message) {
    error_ = "line " + std::to_string(line_) + ": " + message;
    return false;
  }

  const std::string& text_;
  std::string& error_;
  size_t pos_ = 0;
  int line_ = 1;
};

}  // namespace

// A fresh parser for each call. Because the error is cleared first, a success leaves it empty.
bool ParseUiMarkup(const std::string& markup, UiDocument& doc, std::string& error) {
  error.clear();
  return MarkupParser(markup, error).ParseDocument(doc);
}

}  // namespace ui
