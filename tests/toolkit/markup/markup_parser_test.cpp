// The markup parser: document model, line-numbered failures, entities, style text and size
// queries, and the limits that keep hostile documents harmless. Runs on Windows and natively.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "toolkit/markup/markup_parser.h"

namespace ui {
namespace {

// Holds the three results of one ParseUiMarkup call, so each case can check the return flag, the
// document and the message together.
struct Parsed {
  bool ok = false;
  UiDocument doc;
  std::string error;
};

// Starts from a default document and an empty message. The parser fills both through its reference
// parameters, and the return value becomes ok.
Parsed Parse(const std::string& text) {
  Parsed p;
  p.ok = ParseUiMarkup(text, p.doc, p.error);
  return p;
}

// A document whose root element carries one attribute with the given raw value.
std::string WithValue(const std::string& raw) { return "<ui><Label text=\"" + raw + "\"/></ui>"; }

TEST(MarkupParser, ReadsWholeDocument) {
  const std::string text =
      "<ui version=\"2\" width=\"640\" height='480' resizable=\"true\" tabNavigation=\"1\" title=\"@app.title\">\n"
      "  <style>\n"
      "    .key   { fontSize: 12; width: 80; }\n"
      "  </style>\n"
      "  <!-- the window -->\n"
      "  <VBox id=\"main\" gap=\"4\">\n"
      "    some text that is dropped\n"
      "    <Label text=\"Hello\" class=\"key\"/>\n"
      "    <HBox>\n"
      "      <Button text=\"OK\"></Button>\n"
      "    </HBox>\n"
      "  </VBox>\n"
      "</ui>\n";
  // Single-quoted height, a comment and loose text between elements must all pass without error.
  const Parsed p = Parse(text);
  ASSERT_TRUE(p.ok) << p.error;
  EXPECT_EQ(p.error, "");
  EXPECT_EQ(p.doc.version, 2);
  EXPECT_EQ(p.doc.hints.width, 640);
  EXPECT_EQ(p.doc.hints.height, 480);
  // Both hints are ints rather than bools; "true" and "1" each read as 1 here.
  EXPECT_EQ(p.doc.hints.resizable, 1);
  EXPECT_EQ(p.doc.hints.tabNavigation, 1);
  EXPECT_EQ(p.doc.hints.title, "@app.title");

  // The rule's trailing ';' adds no empty property, and the spaces after ".key" are trimmed from
  // the selector.
  ASSERT_EQ(p.doc.styles.size(), 1u);
  EXPECT_EQ(p.doc.styles[0].selector, ".key");
  // props is a std::map, so the expected pairs compare by key order, not by the order they were
  // written.
  EXPECT_EQ(p.doc.styles[0].props, (std::map<std::string, std::string>{{"fontSize", "12"}, {"width", "80"}}));
  EXPECT_TRUE(p.doc.media.empty());

  const UiNode& root = p.doc.root;
  EXPECT_EQ(root.type, "VBox");
  EXPECT_EQ(root.line, 6);
  // attrs is a map as well; the order in the tag does not matter.
  EXPECT_EQ(root.attrs, (std::map<std::string, std::string>{{"gap", "4"}, {"id", "main"}}));
  // The stray text line yields no node, so only Label and HBox are children.
  ASSERT_EQ(root.children.size(), 2u);
  EXPECT_EQ(root.children[0].type, "Label");
  EXPECT_EQ(root.children[0].line, 8);
  EXPECT_EQ(root.children[0].attrs.at("text"), "Hello");
  EXPECT_TRUE(root.children[0].children.empty());
  EXPECT_EQ(root.children[1].type, "HBox");
  EXPECT_EQ(root.children[1].line, 9);
  ASSERT_EQ(root.children[1].children.size(), 1u);
  EXPECT_EQ(root.children[1].children[0].type, "Button");
  EXPECT_EQ(root.children[1].children[0].line, 10);
}

// -1 in resizable or tabNavigation means the attribute was absent. A present value that is not
// exactly "true" or "1" gives 0, so "yes" and "TRUE" both read as 0. Numbers skip leading spaces,
// ignore a trailing unit, keep a sign and stop at a '.', so "3.9" gives version 3.
TEST(MarkupParser, HintsDefaultsAndOddValues) {
  struct Case {
    const char* uiAttrs;
    int version, width, height, resizable, tabNavigation;
  };
  // In the "99999999999" case, the height overflows an int and so falls back to 0 exactly as a
  // non-number does.
  const Case cases[] = {
      {"", 1, 0, 0, -1, -1},
      {" resizable=\"yes\" tabNavigation=\"false\"", 1, 0, 0, 0, 0},
      {" resizable=\"1\" tabNavigation=\"true\"", 1, 0, 0, 1, 1},
      {" resizable=\"TRUE\"", 1, 0, 0, 0, -1},
      {" width=\" 600px\" height=\"-20\"", 1, 600, -20, -1, -1},
      // Values that are no whole number, or do not fit an int, keep the defaults.
      {" version=\"x\" width=\"px600\" height=\"99999999999\"", 1, 0, 0, -1, -1},
      {" version=\"3.9\" width=\"+12\"", 3, 12, 0, -1, -1},
      {" unknown=\"ignored\"", 1, 0, 0, -1, -1},
  };
  // A single Panel inside <ui> keeps every case a valid document, so only the hints differ.
  for (const Case& c : cases) {
    const Parsed p = Parse(std::string("<ui") + c.uiAttrs + "><Panel/></ui>");
    ASSERT_TRUE(p.ok) << c.uiAttrs << ": " << p.error;
    EXPECT_EQ(p.doc.version, c.version) << c.uiAttrs;
    EXPECT_EQ(p.doc.hints.width, c.width) << c.uiAttrs;
    EXPECT_EQ(p.doc.hints.height, c.height) << c.uiAttrs;
    EXPECT_EQ(p.doc.hints.resizable, c.resizable) << c.uiAttrs;
    EXPECT_EQ(p.doc.hints.tabNavigation, c.tabNavigation) << c.uiAttrs;
  }
}

// Each message is "line N: " plus a text, where N is 1 plus the line feeds before the point of
// failure. A UTF-8 byte order mark is not skipped, so the text does not start with '<'. A comment
// before <ui> is read as an element with an empty name, which the message shows as "<>".
TEST(MarkupParser, FailuresCarryLineAndMessage) {
  struct Case {
    const char* text;
    const char* error;
  };
  // Other notes on the cases. "<ui/>" is rejected. The second root widget is reported on its own
  // line. An unclosed element is reported at the line where the input ends.
  const Case cases[] = {
      {"", "line 1: expected '<ui>'"},
      {"  \n  hello", "line 2: expected '<ui>'"},
      {"\xEF\xBB\xBF<ui><Panel/></ui>", "line 1: expected '<ui>'"},
      {"<!-- first --><ui><Panel/></ui>", "line 1: root element must be <ui>, got <>"},
      {"<window><Panel/></window>", "line 1: root element must be <ui>, got <window>"},
      {"<ui\n =\"1\"><Panel/></ui>", "line 2: expected attribute name"},
      {"<ui width\n\n\"1\"><Panel/></ui>", "line 3: expected '=' after attribute 'width'"},
      {"<ui width=1><Panel/></ui>", "line 1: expected '\"' after 'width='"},
      {"<ui/>", "line 1: expected '>' after <ui>"},
      {"<ui>\n</ui>", "line 2: no root widget element found inside <ui>"},
      {"<ui>", "line 1: no root widget element found inside <ui>"},
      {"<ui>\n<Panel/>\n<Panel/>\n</ui>", "line 3: only one root widget element allowed inside <ui>"},
      {"<ui>\n  text\n<Panel/></ui>", "line 2: expected '<'"},
      {"<ui><Panel/></window>", "line 1: expected </ui>, got </window>"},
      {"<ui>< Panel/></ui>", "line 1: expected element name after '<'"},
      {"<ui><Panel\n  a=\"1\" ?></Panel></ui>", "line 2: expected attribute name"},
      {"<ui><Panel a=\"1\" / ></Panel></ui>", "line 1: expected '>' or '/>' for <Panel>"},
      {"<ui><Panel>\n<Label>\n</Panel>\n</ui>", "line 3: mismatched close tag: expected </Label>, got </Panel>"},
      {"<ui><Panel>\n  <Label/>\n", "line 3: unclosed element <Panel>"},
      {"<ui><Panel><!-- never closed </Panel></ui>", "line 1: unclosed element <Panel>"},
      {"<ui><style/><Panel/></ui>", "line 1: expected '>' after <style>"},
      {"<ui><style a=b></style><Panel/></ui>", "line 1: expected '\"' after 'a='"},
      // A line feed inside an attribute value counts.
      {"<ui>\n<Panel a=\"x\ny\"\n\n b></Panel></ui>", "line 5: expected '=' after attribute 'b'"},
      // A closing tag of the style block with a space inside is not one: the rest is style text.
      {"<ui><style>.a { x: 1 }</style ><Panel/></ui>", "line 1: no root widget element found inside <ui>"},
  };
  // Every case must fail, and the whole message is compared, line number included.
  for (const Case& c : cases) {
    const Parsed p = Parse(c.text);
    EXPECT_FALSE(p.ok) << c.text;
    EXPECT_EQ(p.error, c.error) << c.text;
  }
}

// On success the old text in the error argument is replaced by "", and on failure by the new
// message; it is never appended to.
TEST(MarkupParser, ErrorTextIsClearedFirst) {
  UiDocument doc;
  std::string error = "old message";
  EXPECT_TRUE(ParseUiMarkup("<ui><Panel/></ui>", doc, error));
  EXPECT_EQ(error, "");
  UiDocument doc2;
  error = "old message";
  EXPECT_FALSE(ParseUiMarkup("<ui></ui>", doc2, error));
  EXPECT_EQ(error, "line 1: no root widget element found inside <ui>");
}

TEST(MarkupParser, ClosingTagsAreLenient) {
  // A missing ">" of a closing tag still ends the element; a missing </ui> is accepted; nothing
  // after </ui> is read.
  struct Case {
    // The input for one case; each one must parse.
    const char* text;
    // Expected child count of the Panel root: 0 where Panel self-closes, 1 where it holds a Label.
    size_t rootChildren;
  };
  // Spaces before '>' in "</Panel >" and "</ui  >" are accepted. The style block's closing tag
  // behaves differently, as the failure cases show.
  const Case cases[] = {
      {"<ui><Panel><Label></Label</Panel></ui>", 1},
      {"<ui><Panel><Label/></Panel ></ui  >", 1},
      {"<ui><Panel><Label/></Panel>", 1},
      {"<ui><Panel/></ui> this would be <<< an error", 0},
      {"<ui><Panel/></ui><Panel/><Panel/>", 0},
      {"<ui><Panel/></ui", 0},
  };
  for (const Case& c : cases) {
    const Parsed p = Parse(c.text);
    ASSERT_TRUE(p.ok) << c.text << ": " << p.error;
    EXPECT_EQ(p.doc.root.type, "Panel") << c.text;
    EXPECT_EQ(p.doc.root.children.size(), c.rootChildren) << c.text;
  }
}

// Values can use either quote, and the other quote kind is then literal. Whitespace around '=' is
// allowed, and a line feed inside a value is kept. A repeated name keeps its last value. Named and
// numeric references (decimal, or hex with x or X) decode to UTF-8. Code points 65, 0xE9, 0x7FF
// and 0x800 cover the one-, two- and three-byte forms. Code points above 0xFFFF, and numbers that
// overflow, vanish. Unknown names, a lone '&' and references with no ';' or no digits stay
// literal.
TEST(MarkupParser, AttributeValues) {
  struct Case {
    const char* attrs;
    const char* name;
    std::string value;
  };
  // "&#65abc;" reads the digits up to 'a' and drops the rest up to ';'. In "&&amp;" the first '&'
  // stays literal and the second starts the reference.
  const Case cases[] = {
      {"text='say \"hi\"'", "text", "say \"hi\""},
      {"text=\"it's\"", "text", "it's"},
      {"text = \t'spaced'", "text", "spaced"},
      {"text=\"two\nlines\"", "text", "two\nlines"},
      {"text=\"\"", "text", ""},
      {"text=\"first\" text=\"last\"", "text", "last"},
      {"data-x.y_z=\"1\"", "data-x.y_z", "1"},
      {"a=\"&lt;&gt;&amp;&apos;&quot;\"", "a", "<>&'\""},
      {"a=\"&#x4E2D;\"", "a", "\xE4\xB8\xAD"},
      {"a=\"&#X4e2d;&#20013;\"", "a", "\xE4\xB8\xAD\xE4\xB8\xAD"},
      {"a=\"&#65;&#xe9;&#x7FF;&#x800;\"", "a", "A\xC3\xA9\xDF\xBF\xE0\xA0\x80"},
      {"a=\"[&#x1F600;]\"", "a", "[]"},
      {"a=\"[&#99999999999999999999999;]\"", "a", "[]"},
      {"a=\"&#65abc;\"", "a", "A"},
      {"a=\"&nbsp;\"", "a", "&nbsp;"},
      {"a=\"fish & chips\"", "a", "fish & chips"},
      {"a=\"a & b &amp; c\"", "a", "a & b & c"},
      {"a=\"&&amp;\"", "a", "&&"},
      {"a=\"&amp\"", "a", "&amp"},
      {"a=\"&#;&#x;&#q;\"", "a", "&#;&#x;&#q;"},
      {"a=\"&lt\"", "a", "&lt"},
      // Neither a NUL byte nor a lone surrogate may reach the text; both read as U+FFFD.
      {"a=\"[&#0;]\"", "a", "[\xEF\xBF\xBD]"},
      {"a=\"[&#x0000;]\"", "a", "[\xEF\xBF\xBD]"},
      {"a=\"[&#xD800;]\"", "a", "[\xEF\xBF\xBD]"},
      {"a=\"[&#xDFFF;&#55296;]\"", "a", "[\xEF\xBF\xBD\xEF\xBF\xBD]"},
      {"a=\"&#xD7FF;&#xE000;\"", "a", "\xED\x9F\xBF\xEE\x80\x80"},
  };
  // The attributes are placed on a Panel that is itself the root, so the checks read
  // p.doc.root.attrs.
  for (const Case& c : cases) {
    const Parsed p = Parse(std::string("<ui><Panel ") + c.attrs + "/></ui>");
    ASSERT_TRUE(p.ok) << c.attrs << ": " << p.error;
    ASSERT_EQ(p.doc.root.attrs.count(c.name), 1u) << c.attrs;
    EXPECT_EQ(p.doc.root.attrs.at(c.name), c.value) << c.attrs;
  }
}

TEST(MarkupParser, UnterminatedValueRunsToTheEnd) {
  const Parsed p = Parse("<ui><Panel a=\"never closed/></ui>");
  EXPECT_FALSE(p.ok);
  EXPECT_EQ(p.error, "line 1: expected '>' or '/>' for <Panel>");
}

TEST(MarkupParser, CommentsAndTextInsideElements) {
  const Parsed p = Parse(
      "<ui>\n<!-- a\ncomment -->\n<VBox>\n<!-- <Label/> -->\ntext > with < no tag\n<Label/>"
      "<style>.x { y: 1 }</style></VBox></ui>");
  ASSERT_FALSE(p.ok);
  // "< no" starts an element without a name.
  EXPECT_EQ(p.error, "line 6: expected element name after '<'");

  // Same document with the '<' and '>' removed from the text line, so it parses.
  const Parsed q = Parse(
      "<ui>\n<!-- a\ncomment -->\n<VBox>\n<!-- <Label/> -->\ntext with no tag\n<Label/>"
      "<style>.x { y: 1 }</style></VBox></ui>");
  ASSERT_TRUE(q.ok) << q.error;
  EXPECT_EQ(q.doc.root.line, 4);
  ASSERT_EQ(q.doc.root.children.size(), 2u);
  EXPECT_EQ(q.doc.root.children[0].type, "Label");
  EXPECT_EQ(q.doc.root.children[0].line, 7);
  // A style element below the top level is an ordinary element; its text is skipped.
  EXPECT_EQ(q.doc.root.children[1].type, "style");
  EXPECT_TRUE(q.doc.styles.empty());
}

// Top-level style blocks before and after the root both add to styles, in document order. The
// media attribute on a <style> element does not keep its rules out of styles. An empty block adds
// nothing, and a repeated property keeps its last value.
TEST(MarkupParser, StyleBlocksAccumulateAroundTheRoot) {
  const Parsed p = Parse(
      "<ui><style media=\"x\">.a { x: 1 }</style>\n<Panel/>\n<style>\n.b { y: 2; y: 3 }\n</style>"
      "<!-- c --><style></style></ui>");
  ASSERT_TRUE(p.ok) << p.error;
  ASSERT_EQ(p.doc.styles.size(), 2u);
  EXPECT_EQ(p.doc.styles[0].selector, ".a");
  EXPECT_EQ(p.doc.styles[1].selector, ".b");
  EXPECT_EQ(p.doc.styles[1].props, (std::map<std::string, std::string>{{"y", "3"}}));
}

TEST(MarkupParser, StyleLinesCountTowardsLaterErrors) {
  const Parsed p = Parse("<ui><style>\n.a {\n x: 1\n}\n</style>\n<Panel/><Panel/></ui>");
  EXPECT_FALSE(p.ok);
  EXPECT_EQ(p.error, "line 6: only one root widget element allowed inside <ui>");
}

// Style text inside one block, checked as the rules and queries it gives.
struct StyleCase {
  // The text placed between <style> and </style>.
  const char* css;
  // Expected plain rules, in order.
  std::vector<StyleRule> styles;
};

// The sizes are checked with ASSERT first, so the loop never indexes past got. Because this is a
// void helper, a failed ASSERT returns only from here, not from the calling test.
void ExpectRules(const std::vector<StyleRule>& got, const std::vector<StyleRule>& want, const char* css) {
  ASSERT_EQ(got.size(), want.size()) << css;
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(got[i].selector, want[i].selector) << css;
    EXPECT_EQ(got[i].props, want[i].props) << css;
  }
}

// Comments between rules are dropped. Selectors are trimmed, but their inner text is kept as
// written. Values are split on ';' only, so commas stay inside a value. A property with no name is
// dropped, and a name with no ':' gets an empty value. An unclosed block keeps what it has read.
TEST(MarkupParser, StyleRules) {
  using Props = std::map<std::string, std::string>;
  // A comment inside braces is not stripped and becomes part of the property name. After a rule
  // with an empty selector, nothing further is read, so ".b" is lost. A selector with no block
  // adds nothing, and an unclosed comment swallows the rest.
  const StyleCase cases[] = {
      {".key   { fontSize: 12; width: 80; }", {{".key", Props{{"fontSize", "12"}, {"width", "80"}}}}},
      {"/* a */ /* b */\n.a{x:1}/*c*/ .b {y : 2 ;}", {{".a", Props{{"x", "1"}}}, {".b", Props{{"y", "2"}}}}},
      {"Button:hover , .x\t{ bgColor: 1, 0, 0 ; textColor :theme.accent }",
       {{"Button:hover , .x", Props{{"bgColor", "1, 0, 0"}, {"textColor", "theme.accent"}}}}},
      {".a { x: 1; x: 2 }", {{".a", Props{{"x", "2"}}}}},
      {".a { : 1; y }", {{".a", Props{{"y", ""}}}}},
      {".a { x: 1 ", {{".a", Props{{"x", "1"}}}}},
      {".a { /* not a comment */ x: 1 }", {{".a", Props{{"/* not a comment */ x", "1"}}}}},
      {".a { x: 1 } { y: 2 } .b { z: 3 }", {{".a", Props{{"x", "1"}}}}},
      {".a { x: 1 } .b", {{".a", Props{{"x", "1"}}}}},
      {"/* unterminated .a { x: 1 }", {}},
      {"", {}},
  };
  // Without @media every rule lands in styles and media stays empty.
  for (const StyleCase& c : cases) {
    const Parsed p = Parse(std::string("<ui><style>") + c.css + "</style><Panel/></ui>");
    ASSERT_TRUE(p.ok) << c.css << ": " << p.error;
    ExpectRules(p.doc.styles, c.styles, c.css);
    EXPECT_TRUE(p.doc.media.empty()) << c.css;
  }
}

// Bounds that are not given stay at 0 for the minimums and 1e9 for the maximums. A "px" suffix is
// ignored, spaces are optional and fractions are kept. A non-number such as "wide", or a bound
// with no value such as "maxWidth", gives 0. An unknown name like "height" is ignored. A query
// with no block, or with no ')', is still added, but with no rules.
TEST(MarkupParser, SizeQueries) {
  using Props = std::map<std::string, std::string>;
  struct Case {
    const char* css;
    float minWidth, maxWidth, minHeight, maxHeight;
    std::vector<StyleRule> rules;
  };
  // In the nested case the inner "@media (minWidth: 5)" is read as a selector. Its block ends at
  // the first '}', giving the property ".a { x" = "1", and the next '}' closes the outer query.
  const Case cases[] = {
      {"@media (minWidth: 800px) { .a { x: 1 } }", 800, 1e9f, 0, 1e9f, {{".a", Props{{"x", "1"}}}}},
      {"@media(maxWidth:600, minHeight : 100 , maxHeight: 900.5){.a{x:1}.b{y:2}}", 0, 600, 100, 900.5f,
       {{".a", Props{{"x", "1"}}}, {".b", Props{{"y", "2"}}}}},
      {"@media { .a { x: 1 } }", 0, 1e9f, 0, 1e9f, {{".a", Props{{"x", "1"}}}}},
      {"@media (minWidth: 300)", 300, 1e9f, 0, 1e9f, {}},
      {"@media (minWidth: wide, height: 5, maxWidth) {}", 0, 0, 0, 1e9f, {}},
      {"@media (minWidth: 10 { .a { x: 1 } }", 10, 1e9f, 0, 1e9f, {}},
      {"@media { @media (minWidth: 5) { .a { x: 1 } } }", 0, 1e9f, 0, 1e9f,
       {{"@media (minWidth: 5)", Props{{".a { x", "1"}}}}},
      {"@media { .a { x: 1 } .b { y: 2 ", 0, 1e9f, 0, 1e9f, {{".a", Props{{"x", "1"}}}, {".b", Props{{"y", "2"}}}}},
  };
  // Each case holds exactly one query, and all its rules stay inside it, so styles is empty.
  for (const Case& c : cases) {
    const Parsed p = Parse(std::string("<ui><style>") + c.css + "</style><Panel/></ui>");
    ASSERT_TRUE(p.ok) << c.css << ": " << p.error;
    ASSERT_EQ(p.doc.media.size(), 1u) << c.css;
    const MediaQuery& q = p.doc.media[0];
    EXPECT_EQ(q.minWidth, c.minWidth) << c.css;
    EXPECT_EQ(q.maxWidth, c.maxWidth) << c.css;
    EXPECT_EQ(q.minHeight, c.minHeight) << c.css;
    EXPECT_EQ(q.maxHeight, c.maxHeight) << c.css;
    ExpectRules(q.rules, c.rules, c.css);
    EXPECT_TRUE(p.doc.styles.empty()) << c.css;
  }
}

TEST(MarkupParser, SizeQueriesAndRulesInterleave) {
  // Plain rules and queries go to two separate lists, each keeping its own order of appearance.
  const Parsed p = Parse(
      "<ui><style>.a { x: 1 } @media (maxWidth: 500) { .a { x: 2 } } .b { y: 1 }\n"
      "@media (minWidth: 501) { .a { x: 3 } }</style><Panel/></ui>");
  ASSERT_TRUE(p.ok) << p.error;
  ASSERT_EQ(p.doc.styles.size(), 2u);
  EXPECT_EQ(p.doc.styles[0].selector, ".a");
  EXPECT_EQ(p.doc.styles[1].selector, ".b");
  ASSERT_EQ(p.doc.media.size(), 2u);
  EXPECT_EQ(p.doc.media[0].maxWidth, 500.0f);
  EXPECT_EQ(p.doc.media[0].rules.at(0).props.at("x"), "2");
  EXPECT_EQ(p.doc.media[1].minWidth, 501.0f);
  EXPECT_EQ(p.doc.media[1].rules.at(0).props.at("x"), "3");
}

// A NUL byte is kept inside a value and skipped as text inside Panel. Directly inside <ui> it is
// loose text before the root, which is reported just like "text" would be.
TEST(MarkupParser, EmbeddedNulBytesAreOrdinaryBytes) {
  std::string text = "<ui><Panel a=\"x";
  text.push_back('\0');
  text += "y\">";
  text.push_back('\0');
  text += "</Panel></ui>";
  const Parsed p = Parse(text);
  ASSERT_TRUE(p.ok) << p.error;
  EXPECT_EQ(p.doc.root.attrs.at("a"), std::string("x\0y", 3));

  std::string bad = "<ui>";
  bad.push_back('\0');
  bad += "<Panel/></ui>";
  const Parsed q = Parse(bad);
  EXPECT_FALSE(q.ok);
  EXPECT_EQ(q.error, "line 1: expected '<'");
}

// kMaxMarkupDepth counts widget levels below <ui>, and a chain exactly that deep parses.
TEST(MarkupParser, NestingIsBounded) {
  // Within the limit: parses, and every level is there.
  std::string ok = "<ui>";
  for (int i = 0; i < kMaxMarkupDepth; ++i) ok += "<P>";
  for (int i = 0; i < kMaxMarkupDepth; ++i) ok += "</P>";
  ok += "</ui>";
  const Parsed p = Parse(ok);
  ASSERT_TRUE(p.ok) << p.error;
  int depth = 0;
  // Follows the first child down to the leaf, counting one per node.
  for (const UiNode* n = &p.doc.root; n; n = n->children.empty() ? nullptr : &n->children[0]) ++depth;
  EXPECT_EQ(depth, kMaxMarkupDepth);

  // One level more, and a hundred thousand levels on their own lines: a clean failure that names
  // the line of the first element too deep.
  std::string deeper = "<ui>";
  // The "<=" gives kMaxMarkupDepth + 1 levels and no closing tags, yet the depth error comes first
  // rather than an unclosed-element error.
  for (int i = 0; i <= kMaxMarkupDepth; ++i) deeper += "<P>";
  const Parsed q = Parse(deeper);
  EXPECT_FALSE(q.ok);
  EXPECT_EQ(q.error, "line 1: elements nested more than " + std::to_string(kMaxMarkupDepth) + " deep");

  std::string huge = "<ui>\n";
  for (int i = 0; i < 100000; ++i) huge += "<VBox>\n";
  const Parsed r = Parse(huge);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, "line " + std::to_string(kMaxMarkupDepth + 2) + ": elements nested more than " +
                         std::to_string(kMaxMarkupDepth) + " deep");
}

// n is 4 << 20 = 4,194,304 bytes.
TEST(MarkupParser, LargeInputsStayLinear) {
  // Each of these takes milliseconds when the parser reads its text once; a parser that searched
  // again from every byte would run for hours on them.
  const size_t n = 4u << 20;
  {
    // Of these n '&' bytes only the last is directly before the ';', and "&;" is no reference, so
    // the whole value stays literal.
    const Parsed p = Parse(WithValue(std::string(n, '&') + ";"));
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_EQ(p.doc.root.attrs.at("text"), std::string(n, '&') + ";");
  }
  {
    // A reference whose number never ends, and ampersands with no semicolon after them.
    const Parsed p = Parse(WithValue("[&#" + std::string(n, '7') + ";]" + std::string(n, '&')));
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_EQ(p.doc.root.attrs.at("text"), "[]" + std::string(n, '&'));
  }
  {
    // 100000 sibling elements under one VBox, each with two attributes.
    std::string text = "<ui><VBox>";
    for (size_t i = 0; i < 100000; ++i) text += "<L a='1' b=\"2\"/>\n";
    text += "</VBox></ui>";
    const Parsed p = Parse(text);
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_EQ(p.doc.root.children.size(), 100000u);
  }
  {
    // Each repetition adds one plain rule and one query, so the two lists end up the same length.
    std::string css;
    while (css.size() < n) css += "/* c */ .a { x: 1; y: 2 } @media (minWidth: 1) { .b { z: 3 } }\n";
    const Parsed p = Parse("<ui><style>" + css + "</style><Panel/></ui>");
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_EQ(p.doc.styles.size(), p.doc.media.size());
  }
  for (const std::string& tail : {std::string(n, '{'), std::string(n, '}'), std::string(n, '('),
                                  "@media (" + std::string(n, ','), std::string(n, '<'),
                                  "<!--" + std::string(n, '-'), "<P " + std::string(n, ' ')}) {
    const Parsed p = Parse("<ui><style>" + tail + "</style><Panel>" + tail);
    EXPECT_FALSE(p.ok);
    // rfind with position 0 only matches at the start, which makes this a prefix test.
    EXPECT_EQ(p.error.rfind("line 1: ", 0), 0u) << p.error;
  }
}

}  // namespace
}  // namespace ui
