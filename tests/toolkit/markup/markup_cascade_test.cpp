// The rule side of tree building without widgets: the style cascade and its precedence, state
// selectors, props and item placeholders, the text of included files, transitions and language
// tables. Runs on Windows and natively.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "toolkit/markup/markup_cascade.h"
#include "toolkit/markup/markup_language.h"
#include "toolkit/markup/markup_parser.h"
#include "toolkit/markup/markup_values.h"

namespace ui {
namespace {

// Builds a childless node from a type name and attributes; the map is moved in, so callers can
// pass a braced literal.
UiNode Node(const std::string& type, std::map<std::string, std::string> attrs = {}) {
  UiNode n;
  n.type = type;
  n.attrs = std::move(attrs);
  return n;
}

// Wraps the style text in a minimal document with one Panel so the parser accepts it, and keeps
// only the parsed rules; a parse error fails the running test but still returns whatever rules
// were read.
std::vector<StyleRule> Rules(const std::string& styleText) {
  UiDocument doc;
  std::string error;
  EXPECT_TRUE(ParseUiMarkup("<ui><style>" + styleText + "</style><Panel/></ui>", doc, error)) << error;
  return doc.styles;
}

// The "<absent>" marker lets an expectation tell a missing attribute from one set to the empty
// string.
std::string Get(const MarkupAttrs& a, const std::string& name) {
  auto it = a.find(name);
  return it == a.end() ? "<absent>" : it->second;
}

// Class and id rules override the node's own attribute, but an element-type rule only fills an
// attribute the node lacks. For example, the row's own gap of 8 loses to ".row" (4) and to "#bar"
// (2), yet survives "HBox" (8); a bare HBox takes the rule's 4.
TEST(MarkupCascade, ClassRulesBeatOwnAttributesAndElementRulesDoNot) {
  const UiNode row = Node("HBox", {{"class", "row"}, {"gap", "8"}});
  EXPECT_EQ(Get(EffectiveAttributes(row, Rules(".row { gap: 4; }"), {}), "gap"), "4");
  EXPECT_EQ(Get(EffectiveAttributes(row, Rules("HBox { gap: 4; }"), {}), "gap"), "8");
  EXPECT_EQ(Get(EffectiveAttributes(Node("HBox"), Rules("HBox { gap: 4; }"), {}), "gap"), "4");
  EXPECT_EQ(Get(EffectiveAttributes(Node("HBox", {{"id", "bar"}, {"gap", "8"}}), Rules("#bar { gap: 2; }"), {}), "gap"),
            "2");
}

// Among element rules the first one to set a property wins (fontSize 10 beats the later 20), while
// among class rules the last wins (width 3 beats 2); the class value also beats the element rule's
// width of 1.
TEST(MarkupCascade, EarliestElementRuleAndLatestClassRuleWin) {
  const UiNode label = Node("Label", {{"class", "k"}});
  const MarkupAttrs a = EffectiveAttributes(
      label, Rules("Label { fontSize: 10; width: 1; } Label { fontSize: 20; } .k { width: 2; } .k { width: 3; }"), {});
  EXPECT_EQ(Get(a, "fontSize"), "10");
  EXPECT_EQ(Get(a, "width"), "3");
}

// Ancestors are listed outermost first, so here the parent is the HBox and #sidebar sits one level
// above it.
TEST(MarkupCascade, SelectorListsAndDescendants) {
  const UiNode sidebar = Node("VBox", {{"id", "sidebar"}});
  const UiNode box = Node("HBox");
  const UiNode label = Node("Label");
  const std::vector<const UiNode*> deep = {&sidebar, &box};
  struct Case {
    const char* style;
    std::vector<const UiNode*> ancestors;
    const char* width;
  };
  const Case cases[] = {
      {"#sidebar Label { width: 5; }", deep, "5"},
      {"#sidebar   Label { width: 5; }", deep, "5"},
      {"#sidebar VBox Label { width: 5; }", deep, "<absent>"},
      {"#other Label { width: 5; }", deep, "<absent>"},
      {"#sidebar Label { width: 5; }", {}, "<absent>"},
      {"Button, Label { width: 6; }", {}, "6"},
      {" , Label , { width: 7; }", {}, "7"},
      {"Label:hover { width: 8; }", {}, "<absent>"},
      {"label { width: 9; }", {}, "<absent>"},
  };
  // A descendant selector may skip levels and tolerates repeated spaces, but "#sidebar VBox Label"
  // fails because no VBox lies below #sidebar. Empty entries in a selector list are skipped,
  // ":hover" rules are left out of the cascade, and type names are case-sensitive.
  for (const Case& c : cases) {
    EXPECT_EQ(Get(EffectiveAttributes(label, Rules(c.style), c.ancestors), "width"), c.width) << c.style;
  }
}

TEST(MarkupCascade, ClassIsOneWholeString) {
  const UiNode n = Node("Label", {{"class", "a b"}});
  EXPECT_EQ(Get(EffectiveAttributes(n, Rules(".a { width: 1; }"), {}), "width"), "<absent>");
  EXPECT_EQ(Get(EffectiveAttributes(n, Rules(".a b { width: 1; }"), {}), "width"), "<absent>");
}

TEST(MarkupCascade, InheritsOnlyWrittenTextPropertiesFromTheParent) {
  const UiNode outer = Node("VBox", {{"fontSize", "12"}, {"bold", "true"}, {"gap", "3"}});
  const UiNode inner = Node("HBox");
  const UiNode label = Node("Label");
  const MarkupAttrs direct = EffectiveAttributes(label, {}, {&outer});
  EXPECT_EQ(Get(direct, "fontSize"), "12");
  EXPECT_EQ(Get(direct, "bold"), "true");
  EXPECT_EQ(Get(direct, "gap"), "<absent>");
  // Only the last ancestor, the direct parent, is inherited from, so the inner HBox without
  // fontSize hides the outer value. Among these properties only the text ones (fontSize, bold)
  // pass down, not gap.
  EXPECT_EQ(Get(EffectiveAttributes(label, {}, {&outer, &inner}), "fontSize"), "<absent>");
  // A property the parent got from a rule is not passed on; the child's own value stays.
  EXPECT_EQ(Get(EffectiveAttributes(label, Rules("HBox { textColor: 1,0,0; }"), {&outer, &inner}), "textColor"),
            "<absent>");
  EXPECT_EQ(Get(EffectiveAttributes(Node("Label", {{"fontSize", "9"}}), {}, {&outer}), "fontSize"), "9");
  // Element rules come before inheritance.
  EXPECT_EQ(Get(EffectiveAttributes(label, Rules("Label { fontSize: 20; }"), {&outer}), "fontSize"), "20");
}

// A selector matches only when it is a single selector naming the card by class, id or type with
// exactly one state suffix equal to the given state. A bare state, a selector list, a descendant
// chain, a near-miss class or a selector with no colon all fail.
TEST(MarkupCascade, StateSelectors) {
  const UiNode card = Node("Panel", {{"class", "card"}, {"id", "c1"}});
  struct Case {
    const char* selector;
    WidgetState state;
    bool matches;
  };
  const Case cases[] = {
      {".card:hover", WidgetState::kHover, true},       {"#c1:pressed", WidgetState::kPressed, true},
      {"Panel:disabled", WidgetState::kDisabled, true}, {".card:hover", WidgetState::kPressed, false},
      {":hover", WidgetState::kHover, false},           {"VBox, Panel:hover", WidgetState::kHover, false},
      {"VBox .card:hover", WidgetState::kHover, false}, {".cards:hover", WidgetState::kHover, false},
      {"hover", WidgetState::kHover, false},
  };
  for (const Case& c : cases) EXPECT_EQ(StateSelectorMatches(c.selector, c.state, card), c.matches) << c.selector;
}

TEST(MarkupCascade, PlaceholdersReplaceWholeValuesOnly) {
  UiNode root = Node("VBox", {{"a", "{props.title}"}, {"b", "x{props.title}"}, {"c", "{props.missing}"}});
  root.children.push_back(Node("Label", {{"text", "{props.title}"}, {"d", "{props.}"}, {"e", "{props.title)"}}));
  // The empty-named prop shows that "{props.}" is rejected by its length rather than by a failed
  // lookup; "src" is never referenced.
  SubstituteProps(root, {{"title", "Hello"}, {"", "empty"}, {"src", "x.ui"}});
  EXPECT_EQ(root.attrs["a"], "Hello");
  EXPECT_EQ(root.attrs["b"], "x{props.title}");
  EXPECT_EQ(root.attrs["c"], "{props.missing}");
  EXPECT_EQ(root.children[0].attrs["text"], "Hello");
  EXPECT_EQ(root.children[0].attrs["d"], "{props.}");  // shorter than a placeholder
  EXPECT_EQ(root.children[0].attrs["e"], "Hello");      // the last byte is dropped whatever it is

  // Item substitution reads only "{item.NAME}" values; a props placeholder is left for
  // SubstituteProps, and an empty item name stays as written.
  UiNode item = Node("Label", {{"text", "{item.name}"}, {"id", "{item.}"}, {"tooltip", "{props.name}"}});
  SubstituteItem(item, {{"name", "Ann"}});
  EXPECT_EQ(item.attrs["text"], "Ann");
  EXPECT_EQ(item.attrs["id"], "{item.}");
  EXPECT_EQ(item.attrs["tooltip"], "{props.name}");
}

TEST(MarkupCascade, IncludedTextIsWrappedUnlessItMentionsUi) {
  EXPECT_EQ(IncludeMarkup("<VBox/>"), "<ui version=\"1\"><VBox/></ui>");
  EXPECT_EQ(IncludeMarkup("\xEF\xBB\xBF<VBox/>"), "<ui version=\"1\"><VBox/></ui>");
  EXPECT_EQ(IncludeMarkup("<ui><VBox/></ui>"), "<ui><VBox/></ui>");
  // The "<ui" test looks at the raw text, so a mention inside an XML comment stops the wrapping
  // and parsing then fails because the root is not <ui>.
  const std::string commented = IncludeMarkup("<!-- not a <ui here --><VBox/>");
  UiDocument doc;
  std::string error;
  EXPECT_FALSE(ParseUiMarkup(commented, doc, error));
  EXPECT_EQ(error, "line 1: root element must be <ui>, got <>");
  // The directory ends at the last separator of either kind, "/" or "\\"; with no separator it is
  // empty.
  EXPECT_EQ(DirectoryOf(L"a/b\\c.ui"), L"a/b");
  EXPECT_EQ(DirectoryOf(L"c.ui"), L"");
}

// Each comma-separated entry reads a property, then an optional duration, then an optional easing
// word. Traced from the cases: opacity is 0, posX 1, posY 2, width 3, height 4, bgColorR 5 and
// bgColorA 8. ease-in is 4, linear 0, ease-in-out 6, and 5 is the easing used when the word is
// missing or unknown. The duration defaults to 200, and a unitless number counts as milliseconds.
TEST(MarkupTransitions, EntriesWordsAndDefaults) {
  const auto two = ParseTransitions("opacity 150ms ease-in, width 300");
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[0].property, 0);
  EXPECT_FLOAT_EQ(two[0].durationMs, 150);
  EXPECT_EQ(two[0].easing, 4);
  EXPECT_EQ(two[1].property, 3);
  EXPECT_FLOAT_EQ(two[1].durationMs, 300);
  EXPECT_EQ(two[1].easing, 5);
  struct Case {
    const char* value;
    int property;
    float duration;
    int easing;
  };
  // "0.3s" yields 0.3, not 300; "ms" alone and "fast" yield 0 while the easing is still read;
  // extra words after the easing are ignored.
  const Case cases[] = {
      {"bgColorA", 8, 200, 5},       {"posY 0.3s linear", 2, 0.3f, 0}, {"height ms", 4, 0, 5},
      {"posX fast ease-in-out", 1, 0, 6}, {"bgColorR 10ms bouncy extra", 5, 10, 5},
  };
  for (const Case& c : cases) {
    const auto specs = ParseTransitions(c.value);
    ASSERT_EQ(specs.size(), 1u) << c.value;
    EXPECT_EQ(specs[0].property, c.property) << c.value;
    EXPECT_FLOAT_EQ(specs[0].durationMs, c.duration) << c.value;
    EXPECT_EQ(specs[0].easing, c.easing) << c.value;
  }
  // An unknown property drops its whole entry, while the other entries in the list are kept.
  EXPECT_TRUE(ParseTransitions("colour 100ms").empty());
  EXPECT_TRUE(ParseTransitions("").empty());
  EXPECT_EQ(ParseTransitions("spin, opacity").size(), 1u);
}

// Lines starting with # or ; are skipped, as are lines with no "=" or an empty key. The key keeps
// its leading spaces but loses its trailing ones, and the value loses its leading spaces but keeps
// its trailing ones. Lines split at the first "=", \r\n endings and a leading byte order mark on
// any line are handled, and a later duplicate key replaces the earlier one. That leaves six
// entries: " title", empty, bom, math, wide and last.
TEST(MarkupLanguage, LinesKeysAndValues) {
  LanguageTable t;
  ParseLanguageText(
      "# comment\n; another\n title = Viewer \nempty=\n=nothing\nno equals sign\r\n"
      "\xEF\xBB\xBF" "bom=yes\r\nmath = a=b\nwide = \xE4\xB8\xAD" "\nlast=one\nlast=two",
      t);
  EXPECT_EQ(t.size(), 6u);
  EXPECT_EQ(t.count(" title"), 1u);  // leading spaces of the key stay
  EXPECT_EQ(t[" title"], L"Viewer ");
  EXPECT_EQ(t["empty"], L"");
  EXPECT_EQ(t["bom"], L"yes");
  EXPECT_EQ(t["math"], L"a=b");
  EXPECT_EQ(t["wide"], L"\x4E2D");
  EXPECT_EQ(t["last"], L"two");
  // A missing key translates to itself, widened.
  EXPECT_EQ(TranslateKey(t, "bom"), L"yes");
  EXPECT_EQ(TranslateKey(t, "missing.key"), L"missing.key");
  // Parsing replaces the table rather than adding to it, so empty text clears it.
  ParseLanguageText("", t);
  EXPECT_TRUE(t.empty());
}

}  // namespace
}  // namespace ui
