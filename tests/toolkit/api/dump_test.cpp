// The widget-tree dump through bexa-ui.dll: the exact text of small trees, every widget kind's
// name and members, text metrics with and without a renderer, and a strict JSON reader that
// parses whole dumps back, so escaping faults (control characters, quotes, backslashes,
// non-ASCII texts) and malformed nesting show up as parse failures or changed texts.
#include <windows.h>

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <limits>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>

#include "tests/toolkit/api/api_window_fixture.h"
#include "toolkit/api/ui_debug.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/caption_button.h"
#include "toolkit/widgets/check_box.h"
#include "toolkit/widgets/combo_box.h"
#include "toolkit/widgets/custom_widget.h"
#include "toolkit/widgets/dialog.h"
#include "toolkit/widgets/expander.h"
#include "toolkit/widgets/flyout.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/label.h"
#include "toolkit/widgets/layouts.h"
#include "toolkit/widgets/menu_bar.h"
#include "toolkit/widgets/nav_item.h"
#include "toolkit/widgets/number_box.h"
#include "toolkit/widgets/overlay.h"
#include "toolkit/widgets/progress_bar.h"
#include "toolkit/widgets/radio_button.h"
#include "toolkit/widgets/scroll_view.h"
#include "toolkit/widgets/separator.h"
#include "toolkit/widgets/slider.h"
#include "toolkit/widgets/split_view.h"
#include "toolkit/widgets/splitter.h"
#include "toolkit/widgets/tab_control.h"
#include "toolkit/widgets/text_area.h"
#include "toolkit/widgets/text_input.h"
#include "toolkit/widgets/title_bar.h"
#include "toolkit/widgets/toggle.h"
#include "toolkit/widgets/tooltip.h"
#include "toolkit/window/image_view.h"
#include "toolkit/window/image_view_gdi.h"
#include "toolkit/window/image_view_plus.h"

namespace {

// ---- A strict JSON reader: RFC 8259 grammar, strings decoded to UTF-16 ----

struct Json {
  // One parsed value. kind says which fields hold it: boolean for Bool, number and numberText for
  // Number, text for String, items for Array, members for Object. The fields of other kinds stay
  // at their defaults.
  enum Kind { Null, Bool, Number, String, Array, Object } kind = Null;
  bool boolean = false;
  double number = 0;
  // The number exactly as written, so tests can check a dump's spelling, such as "50.0" against
  // "50". The double alone would lose that.
  std::string numberText;
  std::wstring text;
  std::vector<Json> items;
  std::vector<std::pair<std::string, Json>> members;  // in order, keys as written (ASCII here)

  // Linear search that returns the first member with this key, or null when it is absent. If keys
  // repeat, only the first is ever found. Callers that dereference the result without checking
  // rely on the key being present.
  const Json* Find(const std::string& key) const {
    for (const auto& m : members)
      if (m.first == key) return &m.second;
    return nullptr;
  }
  // Member names in written order, so tests can check both which optional members appear and in
  // what sequence.
  std::vector<std::string> Keys() const {
    std::vector<std::string> out;
    for (const auto& m : members) out.push_back(m.first);
    return out;
  }
};

// Recursive-descent parser over one string. Each method starts at pos_, consumes what it
// recognises and returns false on the first mismatch, leaving pos_ near the failing byte for
// Where().
class Reader {
 public:
  explicit Reader(const std::string& s) : s_(s) {}

  // False when the text is not exactly one JSON value (surrounding white space allowed).
  bool Parse(Json& out) {
    Space();
    if (!Value(out)) return false;
    Space();
    // Surrounding white space is skipped. Anything left after the single value, such as a second
    // value or a stray comma, makes this final check fail.
    return pos_ == s_.size();
  }
  // Byte offset where parsing stopped. After a failure it points at or just past the offending
  // byte, and ParseOrFail prints it.
  size_t Where() const { return pos_; }

 private:
  // Only the four JSON white-space bytes are skipped. A form feed or vertical tab is left in place
  // and fails the next token.
  void Space() {
    while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\n' || s_[pos_] == '\r' || s_[pos_] == '\t')) ++pos_;
  }
  // Consumes c only if it comes next. On a mismatch or at the end nothing moves, so callers can
  // try alternatives in turn.
  bool Eat(char c) {
    if (pos_ < s_.size() && s_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }
  // Matches a literal keyword after its first letter chose this branch. compare clips the length
  // at the end of the text, so a truncated "tru" or "nul" fails instead of reading past the end.
  bool Word(const char* w, Json& out, Json::Kind kind, bool value) {
    const size_t n = strlen(w);
    if (s_.compare(pos_, n, w) != 0) return false;
    pos_ += n;
    out.kind = kind;
    out.boolean = value;
    return true;
  }
  // Dispatches on the first byte. Anything that is not an object, array, string or literal is
  // tried as a number, so stray bytes such as '}' or ',' fail there: NumberValue needs a digit.
  bool Value(Json& out) {
    // An exhausted text, as when "[1," ends the dump, fails here rather than yielding an empty
    // value.
    if (pos_ >= s_.size()) return false;
    switch (s_[pos_]) {
      case '{': return ObjectValue(out);
      case '[': return ArrayValue(out);
      case '"': out.kind = Json::String; return StringValue(out.text);
      case 't': return Word("true", out, Json::Bool, true);
      case 'f': return Word("false", out, Json::Bool, false);
      case 'n': return Word("null", out, Json::Null, false);
      default: return NumberValue(out);
    }
  }
  // True only when at least one ASCII digit was consumed.
  bool Digits() {
    const size_t start = pos_;
    while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') ++pos_;
    return pos_ > start;
  }
  // Follows the JSON number grammar: an optional minus, then either a lone 0 or a run of digits,
  // an optional fraction with at least one digit, and an optional signed exponent. After a leading
  // 0 the next digit is not consumed, so "01" stops at "0" and the caller then fails on the "1".
  bool NumberValue(Json& out) {
    const size_t start = pos_;
    Eat('-');
    if (Eat('0')) {
    } else if (!Digits()) {
      return false;
    }
    if (Eat('.') && !Digits()) return false;
    if (pos_ < s_.size() && (s_[pos_] == 'e' || s_[pos_] == 'E')) {
      ++pos_;
      if (!Eat('+')) Eat('-');
      if (!Digits()) return false;
    }
    out.kind = Json::Number;
    // numberText keeps the exact spelling; the numeric value is worked out separately below.
    out.numberText = s_.substr(start, pos_ - start);
    out.number = 0;
    // Read by hand, so the test does not depend on the C locale either.
    double sign = 1, value = 0, scale = 0;
    // Digits accumulate into value. Once a '.' is seen, scale grows tenfold per fraction digit.
    // For "-12.50": value ends at 1250, scale at 100 and sign at -1, so number is -12.5.
    for (char c : out.numberText) {
      if (c == '-') sign = -1;
      else if (c == '.') scale = 1;
      else if (c >= '0' && c <= '9') {
        value = value * 10 + (c - '0');
        if (scale > 0) scale *= 10;
      }
    }
    out.number = sign * (scale > 0 ? value / scale : value);
    return true;
  }
  static int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }
  // Decodes a quoted string into UTF-16. Plain bytes collect as UTF-8 and are converted in batches
  // by flush, before each escape and at the closing quote. That keeps every escape in its place
  // between the converted runs.
  bool StringValue(std::wstring& out) {
    if (!Eat('"')) return false;
    std::string utf8;
    out.clear();
    const auto flush = [&] {
      if (utf8.empty()) return true;
      // The first call passes MB_ERR_INVALID_CHARS and only sizes the result, rejecting malformed
      // UTF-8. A dump with broken bytes then fails to parse instead of gaining replacement
      // characters. The second call converts into a buffer of exactly that size.
      const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), int(utf8.size()), nullptr, 0);
      if (n <= 0) return false;
      std::wstring w(size_t(n), L'\0');
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), w.data(), n);
      out += w;
      utf8.clear();
      return true;
    };
    while (pos_ < s_.size()) {
      // Read as unsigned so UTF-8 lead and continuation bytes, 0x80 and above, pass the
      // control-character test below.
      const unsigned char c = static_cast<unsigned char>(s_[pos_++]);
      if (c == '"') return flush();
      if (c < 0x20) return false;  // raw control characters are not JSON
      if (c != '\\') {
        utf8 += char(c);
        continue;
      }
      // Pending UTF-8 is converted before the escape is appended, keeping source order. A
      // backslash as the very last byte fails.
      if (!flush() || pos_ >= s_.size()) return false;
      const char e = s_[pos_++];
      switch (e) {
        case '"': out += L'"'; break;
        case '\\': out += L'\\'; break;
        case '/': out += L'/'; break;
        case 'b': out += L'\b'; break;
        case 'f': out += L'\f'; break;
        case 'n': out += L'\n'; break;
        case 'r': out += L'\r'; break;
        case 't': out += L'\t'; break;
        case 'u': {
          if (pos_ + 4 > s_.size()) return false;
          int v = 0;
          for (int i = 0; i < 4; ++i) {
            const int h = Hex(s_[pos_++]);
            if (h < 0) return false;
            v = v * 16 + h;
          }
          out += wchar_t(v);
          break;
        }
        // Any other escaped character, such as \x or \', is not JSON and fails.
        default: return false;
      }
    }
    // Reaching the end before a closing quote means the string is unterminated.
    return false;
  }
  // The caller has already seen '['. Items need exactly one comma between them. A trailing comma,
  // as in [1,], reaches Value at ']' and fails there, and a missing comma fails at the separator
  // check.
  bool ArrayValue(Json& out) {
    out.kind = Json::Array;
    Eat('[');
    Space();
    if (Eat(']')) return true;
    for (;;) {
      Json item;
      Space();
      if (!Value(item)) return false;
      out.items.push_back(std::move(item));
      Space();
      if (Eat(']')) return true;
      if (!Eat(',')) return false;
    }
  }
  // Keys must be quoted strings, each followed by a colon. A trailing comma fails because
  // StringValue then meets '}' instead of a quote.
  bool ObjectValue(Json& out) {
    out.kind = Json::Object;
    Eat('{');
    Space();
    if (Eat('}')) return true;
    for (;;) {
      Space();
      std::wstring key;
      if (!StringValue(key)) return false;
      Space();
      if (!Eat(':')) return false;
      Space();
      Json value;
      if (!Value(value)) return false;
      // The key is narrowed unit by unit to char, which leaves ASCII keys unchanged.
      out.members.emplace_back(std::string(key.begin(), key.end()), std::move(value));
      Space();
      if (Eat('}')) return true;
      if (!Eat(',')) return false;
    }
  }

  // Only a reference is kept, so the text must outlive the reader. In ParseOrFail both live within
  // the one call.
  const std::string& s_;
  size_t pos_ = 0;
};

// Records a test failure with the byte offset and the whole text, but still returns whatever was
// parsed. The rest of the calling test keeps running against that partial value.
Json ParseOrFail(const std::string& text) {
  Json out;
  Reader reader(text);
  EXPECT_TRUE(reader.Parse(out)) << "not JSON near byte " << reader.Where() << " of:\n" << text;
  return out;
}

// Writes the rectangle as left, top, right and bottom without any layout pass, so the dumped rect
// and size are known in advance.
void Place(ui::Widget& w, float l, float t, float r, float b) { w.rect = D2D1_RECT_F{l, t, r, b}; }

// Dumps without a renderer, so no text metrics appear. level sets the starting indentation at two
// spaces per level, as the nested expected text shows.
std::string Dump(const std::shared_ptr<ui::Widget>& w, int level = 0) {
  return ui::DebugDumpTree(w.get(), nullptr, level);
}

// ---- Exact text ----

TEST(DumpTest, CustomWidgetAloneIsFiveLines) {
  auto custom = std::make_shared<ui::CustomWidget>();
  Place(*custom, 0, 0, 100, 20);
  // A widget at its defaults writes only type, rect and size. The rect is in whole numbers, the
  // size at one decimal.
  EXPECT_EQ(Dump(custom),
            "{\n"
            "  \"type\": \"Custom\",\n"
            "  \"rect\": [0, 0, 100, 20],\n"
            "  \"size\": [100.0, 20.0]\n"
            "}");
  // A null widget dumps as the bare JSON literal null.
  EXPECT_EQ(ui::DebugDumpTree(nullptr, nullptr, 0), "null");
}

TEST(DumpTest, NestedTreeLayoutAndMemberOrder) {
  auto box = std::make_shared<ui::VBoxWidget>();
  box->id = "main";
  // The box's gap is written even at 0, unlike the optional common members.
  box->gap = 0;
  box->padding = ui::Insets{1, 2, 3, 4};
  box->width = 50;
  box->expand = true;
  box->flex = 2;
  box->visible = false;
  box->enabled = false;
  box->opacity = 0.5f;
  Place(*box, 0.4f, 0.6f, 10.2f, 19.8f);
  auto spacer = std::make_shared<ui::SpacerWidget>(8.0f);
  spacer->margin = ui::Insets{0, 0, 0, 6};
  Place(*spacer, 1, 2, 3, 4);
  auto panel = std::make_shared<ui::PanelWidget>();
  panel->height = 7;
  box->AddChild(spacer);
  box->AddChild(panel);
  // Rect values are rounded to whole numbers: 0.6 becomes 1 and 19.8 becomes 20. Size is the
  // unrounded width and height at one decimal: 10.2 - 0.4 = 9.8 and 19.8 - 0.6 = 19.2. The kind's
  // own gap follows the common members, children comes last, and each child is indented one level
  // deeper.
  EXPECT_EQ(Dump(box, 1),
            "  {\n"
            "    \"type\": \"VBox\",\n"
            "    \"id\": \"main\",\n"
            "    \"rect\": [0, 1, 10, 20],\n"
            "    \"size\": [9.8, 19.2],\n"
            "    \"fixedW\": 50.0,\n"
            "    \"expanding\": true,\n"
            "    \"flex\": 2.0,\n"
            "    \"padding\": [1.0, 2.0, 3.0, 4.0],\n"
            "    \"visible\": false,\n"
            "    \"enabled\": false,\n"
            "    \"opacity\": 0.5,\n"
            "    \"gap\": 0.0,\n"
            "    \"children\": [\n"
            "      {\n"
            "        \"type\": \"Spacer\",\n"
            "        \"rect\": [1, 2, 3, 4],\n"
            "        \"size\": [2.0, 2.0],\n"
            "        \"fixedW\": 8.0,\n"
            "        \"fixedH\": 8.0,\n"
            "        \"margin\": [0.0, 0.0, 0.0, 6.0]\n"
            "      },\n"
            "      {\n"
            "        \"type\": \"Panel\",\n"
            "        \"rect\": [0, 0, 0, 0],\n"
            "        \"size\": [0.0, 0.0],\n"
            "        \"fixedH\": 7.0\n"
            "      }\n"
            "    ]\n"
            "  }");
}

TEST(DumpTest, OptionalMembersStayOutAtTheirDefaults) {
  auto label = std::make_shared<ui::LabelWidget>(L"");
  label->flex = 1;
  label->padding = ui::Insets{0, 0, 0, 0};
  label->margin = ui::Insets{-1, 0, 0, 0};  // only sides above 0 count
  // Flex 1, zero padding and a margin with no positive side all count as defaults, so none is
  // written. The empty text is still written.
  const Json j = ParseOrFail(Dump(label));
  EXPECT_EQ(j.Keys(), (std::vector<std::string>{"type", "rect", "size", "text"}));
}

// ---- Texts ----

TEST(DumpTest, WideTextEscapesAndReadsBack) {
  // Each text covers one escaping class: quote and backslash, newline, other control characters,
  // non-ASCII characters, a surrogate pair with DEL, and the empty text.
  const std::wstring texts[] = {
      L"say \"hi\" \\ there",
      L"line one\nline two",
      L"tab\there, cr\r, bell\a, nul-free \x01\x1f end",
      L"caf\x00e9 \x4e2d\x6587",
      L"emoji \xd83d\xde00 and del \x7f",
      L"",
  };
  for (const std::wstring& t : texts) {
    auto label = std::make_shared<ui::LabelWidget>(t);
    const std::string dump = Dump(label);
    // The dump must be printable ASCII apart from its own line breaks. Every control or non-ASCII
    // unit in a text therefore has to become an escape.
    for (const unsigned char c : dump) {
      EXPECT_TRUE(c >= 0x20 || c == '\n') << "raw control byte in a text of " << dump;
      EXPECT_LT(c, 0x80u) << "wide texts are written as ASCII escapes";
    }
    const Json j = ParseOrFail(dump);
    ASSERT_NE(j.Find("text"), nullptr);
    // Round trip: decoding the escapes must give back exactly the original UTF-16 text.
    EXPECT_EQ(j.Find("text")->text, t);
  }
}

TEST(DumpTest, EscapeSpellings) {
  const struct {
    const wchar_t* text;
    const char* written;
  } cases[] = {
      {L"\"", "\"\\\"\""},
      {L"\\", "\"\\\\\""},
      {L"\n", "\"\\n\""},
      {L"\t", "\"\\t\""},
      {L"\x01", "\"\\u0001\""},
      {L"\x00e9", "\"\\u00e9\""},
      {L"\xd83d\xde00", "\"\\ud83d\\ude00\""},
      {L"\xFFFF", "\"\\uffff\""},
  };
  for (const auto& c : cases) {
    auto label = std::make_shared<ui::LabelWidget>(c.text);
    const std::string dump = Dump(label);
    EXPECT_NE(dump.find(std::string("\"text\": ") + c.written), std::string::npos) << dump;
  }
}

TEST(DumpTest, Utf8IdsAndGroupsKeepTheirBytes) {
  // Id and group are narrow strings already in UTF-8. Their non-ASCII bytes are copied unchanged,
  // while quote, backslash and tab are still escaped.
  auto radio = std::make_shared<ui::RadioButtonWidget>(L"r", "gr\xc3\xa9 \"q\" \\ \t");
  radio->id = "caf\xc3\xa9";
  const std::string dump = Dump(radio);
  EXPECT_NE(dump.find("\"id\": \"caf\xc3\xa9\""), std::string::npos) << dump;
  EXPECT_NE(dump.find("\"group\": \"gr\xc3\xa9 \\\"q\\\" \\\\ \\t\""), std::string::npos) << dump;
  const Json j = ParseOrFail(dump);
  // The reader's UTF-8 conversion turns the two-byte sequence back into the single unit 0xE9.
  EXPECT_EQ(j.Find("id")->text, L"caf\x00e9");
  EXPECT_EQ(j.Find("group")->text, L"gr\x00e9 \"q\" \\ \t");
}

// ---- Numbers ----

TEST(DumpTest, NumbersIgnoreTheCLocale) {
  auto slider = std::make_shared<ui::SliderWidget>(0.0f, 10.0f, 2.5f);
  Place(*slider, 0, 0, 10.5f, 3.25f);
  const std::string before = Dump(slider);
  // Two spellings of a comma-decimal locale are tried. If neither exists, the comparison runs in
  // the C locale only and the test is skipped at the end.
  const char* set = setlocale(LC_ALL, "German_Germany.1252");
  if (!set) set = setlocale(LC_ALL, "de-DE");
  const std::string during = Dump(slider);
  // The C locale is restored before the checks, so later tests run in it whatever happens here.
  setlocale(LC_ALL, "C");
  EXPECT_EQ(during, before);
  EXPECT_NE(before.find("\"value\": 2.5"), std::string::npos) << before;
  EXPECT_NE(before.find("\"size\": [10.5, 3.2]"), std::string::npos) << before;  // 3.25 ties to even
  if (!set) GTEST_SKIP() << "no comma-decimal locale here; the text was checked in the C locale only";
}

TEST(DumpTest, RoundingAndNegativeValues) {
  auto panel = std::make_shared<ui::PanelWidget>();
  Place(*panel, -3.5f, -0.4f, 2.5f, 1e6f);
  panel->opacity = 0.05f;
  const std::string dump = Dump(panel);
  // Halves round to even: -3.5 gives -4 and 2.5 gives 2. -0.4 rounds to a negative zero, written
  // as -0.
  EXPECT_NE(dump.find("\"rect\": [-4, -0, 2, 1000000]"), std::string::npos) << dump;
  // Width is 2.5 - (-3.5) = 6.0. Height is 1e6 - (-0.4), written as 1000000.4 at one decimal.
  // Opacity 0.05 rounds up to 0.1.
  EXPECT_NE(dump.find("\"size\": [6.0, 1000000.4]"), std::string::npos) << dump;
  EXPECT_NE(dump.find("\"opacity\": 0.1"), std::string::npos) << dump;
  ParseOrFail(dump);
}

// A rectangle that layout never wrote sensibly must not make the whole dump unreadable.
TEST(DumpTest, NonFiniteNumbersAreWrittenAsNull) {
  auto panel = std::make_shared<ui::PanelWidget>();
  const float inf = std::numeric_limits<float>::infinity();
  Place(*panel, std::numeric_limits<float>::quiet_NaN(), 0, inf, 5);
  const std::string dump = Dump(panel);
  // NaN and infinity become null in rect and size alike. Width is inf minus NaN, so not finite;
  // height is 5 - 0 = 5.0.
  EXPECT_NE(dump.find("\"rect\": [null, 0, null, 5]"), std::string::npos) << dump;
  EXPECT_NE(dump.find("\"size\": [null, 5.0]"), std::string::npos) << dump;
  ParseOrFail(dump);
}

// ---- Every kind ----

struct Kind {
  // One row of the kind table: the expected type name, an instance of the kind, and its
  // kind-specific member names in written order.
  const char* type;
  std::shared_ptr<ui::Widget> widget;
  std::vector<std::string> props;  // the members of its kind, in order
};

std::vector<Kind> AllKinds() {
  auto combo = std::make_shared<ui::ComboBoxWidget>(std::vector<std::wstring>{L"one", L"two"});
  combo->SetSelectedIndex(1);
  auto stack = std::make_shared<ui::StackWidget>();
  auto splitter = std::make_shared<ui::SplitterWidget>(true);
  splitter->SetRatio(0.25f);
  return {
      {"TitleBar", std::make_shared<ui::TitleBarWidget>(L"T"), {"title"}},
      {"CaptionButton", std::make_shared<ui::CaptionButtonWidget>(), {}},
      {"IconButton", std::make_shared<ui::IconButtonWidget>("", false), {}},
      {"Button", std::make_shared<ui::ButtonWidget>(L"B"), {"text"}},
      {"CheckBox", std::make_shared<ui::CheckBoxWidget>(L"C"), {"text", "checked"}},
      {"RadioButton", std::make_shared<ui::RadioButtonWidget>(L"R", "g"), {"text", "selected", "group"}},
      {"Toggle", std::make_shared<ui::ToggleWidget>(L"T"), {"text", "on"}},
      {"Slider", std::make_shared<ui::SliderWidget>(0.0f, 1.0f, 0.5f), {"value"}},
      {"ProgressBar", std::make_shared<ui::ProgressBarWidget>(0.0f, 100.0f, 40.0f), {"value"}},
      {"ComboBox", combo, {"selectedIndex", "selectedText", "open"}},
      {"NumberBox", std::make_shared<ui::NumberBoxWidget>(0.0f, 10.0f, 3.0f, 1.0f), {"value"}},
      {"TextInput", std::make_shared<ui::TextInputWidget>(L"p"), {"text"}},
      {"TextArea", std::make_shared<ui::TextAreaWidget>(L"p"), {"text"}},
      {"TabControl", std::make_shared<ui::TabControlWidget>(), {"activeIndex"}},
      {"ScrollView", std::make_shared<ui::ScrollViewWidget>(), {"scrollY"}},
      {"ImageView", std::make_shared<ui::ImageViewWidget>(), {"imageW", "imageH", "zoom", "loading"}},
      {"Dialog", std::make_shared<ui::DialogWidget>(), {"active"}},
      {"Overlay", std::make_shared<ui::OverlayWidget>(), {"active", "text"}},
      {"Splitter", splitter, {"ratio", "vertical"}},
      {"Expander", std::make_shared<ui::ExpanderWidget>(L"E"), {"expanded"}},
      {"Flyout", std::make_shared<ui::FlyoutWidget>(), {"open"}},
      {"SplitView", std::make_shared<ui::SplitViewWidget>(), {"paneOpen"}},
      {"NavItem", std::make_shared<ui::NavItemWidget>(L"N", ""), {"text", "selected"}},
      {"Grid", std::make_shared<ui::GridWidget>(), {}},
      {"Stack", stack, {"activeIndex"}},
      {"Label", std::make_shared<ui::LabelWidget>(L"L"), {"text"}},
      {"Spacer", std::make_shared<ui::SpacerWidget>(4.0f), {}},
      {"Separator", std::make_shared<ui::SeparatorWidget>(false), {}},
      {"ToolTip", std::make_shared<ui::ToolTipWidget>(), {}},
      {"Custom", std::make_shared<ui::CustomWidget>(), {}},
      {"Panel", std::make_shared<ui::PanelWidget>(), {}},
      {"VBox", std::make_shared<ui::VBoxWidget>(), {"gap"}},
      {"HBox", std::make_shared<ui::HBoxWidget>(), {"gap"}},
      {"MenuBar", std::make_shared<ui::MenuBarWidget>(), {}},
      // The two further image views are named plainly, like the base.
      {"Widget", std::make_shared<ui::ImageViewPlusWidget>(), {}},
      {"Widget", std::make_shared<ui::ImageViewGDIWidget>(), {}},
      {"Widget", std::make_shared<ui::Widget>(), {}},
  };
}

TEST(DumpTest, EveryKindHasItsNameAndMembers) {
  for (const Kind& k : AllKinds()) {
    // widgetTypeName and the dump's type member must both agree with the table.
    EXPECT_STREQ(ui::widgetTypeName(k.widget.get()), k.type);
    const Json j = ParseOrFail(Dump(k.widget));
    ASSERT_EQ(j.kind, Json::Object) << k.type;
    // The ASCII name is widened byte by byte to compare with the decoded string.
    EXPECT_EQ(j.Find("type")->text, std::wstring(k.type, k.type + strlen(k.type)));
    // Every widget's own members (some kinds start hidden, expanding or with a fixed size).
    static const std::set<std::string> common = {"type",  "id",     "rect",   "size",    "fixedW",  "fixedH",  "expanding",
                                                 "flex",  "padding", "margin", "visible", "enabled", "opacity", "children"};
    std::vector<std::string> props;
    for (const auto& m : j.members)
      if (!common.count(m.first)) props.push_back(m.first);
    // After the common members are removed, what remains must equal the kind's list in order, so
    // an extra, missing or reordered member fails.
    EXPECT_EQ(props, k.props) << k.type;
  }
}

// Checks formats inside the raw dump text. Indices are integers, floats have one decimal, booleans
// are bare true or false, and each following member sits on the next line at the same indent.
TEST(DumpTest, KindValuesAreWrittenInTheirFormats) {
  auto combo = std::make_shared<ui::ComboBoxWidget>(std::vector<std::wstring>{L"one", L"two"});
  combo->SetSelectedIndex(1);
  auto splitter = std::make_shared<ui::SplitterWidget>(true);
  splitter->SetRatio(0.25f);
  auto check = std::make_shared<ui::CheckBoxWidget>(L"c");
  check->SetCheckedImmediate(true);
  auto hbox = std::make_shared<ui::HBoxWidget>();
  hbox->gap = 12;
  const struct {
    std::shared_ptr<ui::Widget> widget;
    const char* line;
  } cases[] = {
      {combo, "\"selectedIndex\": 1,\n  \"selectedText\": \"two\",\n  \"open\": false"},
      {splitter, "\"ratio\": 0.2,\n  \"vertical\": true"},  // 0.25f: exactly a tie, to even
      {check, "\"checked\": true"},
      {hbox, "\"gap\": 12.0"},
  };
  for (const auto& c : cases) {
    const std::string dump = Dump(c.widget);
    EXPECT_NE(dump.find(c.line), std::string::npos) << dump;
  }
}

TEST(DumpTest, ChildrenAreListedInTreeOrderAtEveryDepth) {
  auto root = std::make_shared<ui::VBoxWidget>();
  auto row = std::make_shared<ui::HBoxWidget>();
  root->AddChild(std::make_shared<ui::LabelWidget>(L"first"));
  root->AddChild(row);
  row->AddChild(std::make_shared<ui::ButtonWidget>(L"a \"b\""));
  row->AddChild(std::make_shared<ui::CheckBoxWidget>(L"c\\d"));
  root->AddChild(std::make_shared<ui::LabelWidget>(L"last"));
  const Json j = ParseOrFail(Dump(root));
  const Json* kids = j.Find("children");
  ASSERT_NE(kids, nullptr);
  ASSERT_EQ(kids->items.size(), 3u);
  EXPECT_EQ(kids->items[0].Find("text")->text, L"first");
  EXPECT_EQ(kids->items[2].Find("text")->text, L"last");
  const Json* inner = kids->items[1].Find("children");
  ASSERT_NE(inner, nullptr);
  ASSERT_EQ(inner->items.size(), 2u);
  EXPECT_EQ(inner->items[0].Find("text")->text, L"a \"b\"");
  EXPECT_EQ(inner->items[1].Find("text")->text, L"c\\d");
  // children is always the last member of its object, after the kind's own members.
  EXPECT_EQ(j.Keys().back(), "children");
}

// ---- Text metrics need a renderer ----

class DumpMetricsTest : public apitest::ApiWindowTest {};

TEST_F(DumpMetricsTest, TextMetricsOnlyWithARendererAndAPositiveWidth) {
  auto label = std::make_shared<ui::LabelWidget>(L"A fairly long label text to measure");
  Place(*label, 0, 0, 60, 20);
  label->padding = ui::Insets{5, 0, 5, 0};
  auto narrow = std::make_shared<ui::ButtonWidget>(L"Go");
  Place(*narrow, 0, 0, 20, 20);
  auto toggle = std::make_shared<ui::ToggleWidget>(L"");  // empty text: no metrics
  Place(*toggle, 0, 0, 100, 20);
  Show();  // for the window's renderer; the widgets stay outside its tree, where layout would move them
  ui::Renderer* r = win->GetRenderer();

  // Without a renderer, none of the three metric members appears.
  const Json plain = ParseOrFail(ui::DebugDumpTree(label.get(), nullptr, 0));
  EXPECT_EQ(plain.Find("textWidth"), nullptr);
  EXPECT_EQ(plain.Find("availWidth"), nullptr);
  EXPECT_EQ(plain.Find("lines"), nullptr);

  const Json measured = ParseOrFail(ui::DebugDumpTree(label.get(), r, 0));
  ASSERT_NE(measured.Find("textWidth"), nullptr);
  const double width = measured.Find("textWidth")->number;
  EXPECT_GT(width, 100);
  // availWidth is the 60-wide rect less the padding of 5 on each of the two sides set above, 50,
  // written at one decimal.
  EXPECT_EQ(measured.Find("availWidth")->numberText, "50.0");
  ASSERT_NE(measured.Find("lines"), nullptr);
  // lines is textWidth over availWidth, rounded up. A width of 120 gives int(169.99 / 50) = 3.
  EXPECT_EQ(measured.Find("lines")->number, double(int((width + 49.99) / 50)));
  EXPECT_EQ(measured.Keys().back(), "lines");

  const Json button = ParseOrFail(ui::DebugDumpTree(narrow.get(), r, 0));
  // availWidth is still written here, negative, but lines needs a positive width and is left out.
  EXPECT_EQ(button.Find("availWidth")->numberText, "-4.0");
  EXPECT_EQ(button.Find("lines"), nullptr);

  const Json empty = ParseOrFail(ui::DebugDumpTree(toggle.get(), r, 0));
  // An empty text gets no metrics, even with a renderer.
  EXPECT_EQ(empty.Find("textWidth"), nullptr);
}

// The shown size of a tiled image, exchanged at a quarter turn.
TEST_F(DumpMetricsTest, ImageViewReportsItsShownSize) {
  auto view = std::make_shared<ui::ImageViewWidget>();
  root->AddChild(view);
  Show();
  // Tiling needs the window's renderer, which exists only after Show.
  view->SetTiled(3000, 2000, 256, *win->GetRenderer());
  view->SetRotation(90);
  view->SetZoom(0.25f);
  view->SetLoading(true);
  const std::string dump = ui::DebugDumpTree(view.get(), nullptr, 0);
  // The tiled 3000 by 2000 image is reported as 2000 by 3000 after the quarter turn. Zoom 0.25 is
  // written as 0.2, the tie going to even.
  EXPECT_NE(dump.find("\"imageW\": 2000,\n  \"imageH\": 3000,\n  \"zoom\": 0.2,\n  \"loading\": true"),
            std::string::npos)
      << dump;
  view->SetLoading(false);
}

}  // namespace
