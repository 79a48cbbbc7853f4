// The known attribute names, the unknown-attribute warnings with their suggestions and the edit
// distance behind them. Runs on Windows and natively.
#include <gtest/gtest.h>

#include <string>

#include "toolkit/markup/markup_attributes.h"
#include "toolkit/markup/markup_parser.h"

namespace ui {
namespace {

TEST(MarkupAttributes, EditDistance) {
  struct Case {
    const char* a;
    const char* b;
    int distance;
  };
  const Case cases[] = {
      {"", "", 0},           {"", "width", 5},        {"width", "", 5},       {"width", "width", 0},
      {"widht", "width", 2}, {"widt", "width", 1},    {"wiidth", "width", 1}, {"kitten", "sitting", 3},
      {"Width", "width", 1}, {"flaw", "lawn", 2},     {"abc", "cba", 2},      {"\xC3\xA9", "e", 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EditDistance(c.a, c.b), c.distance) << c.a << " / " << c.b;
    EXPECT_EQ(EditDistance(c.b, c.a), c.distance) << c.b << " / " << c.a;
  }
  // Long names cost time in proportion to their length, not memory in proportion to its square.
  const std::string longName(1u << 20, 'w');
  EXPECT_EQ(EditDistance(longName, "width"), (1 << 20) - 1);
}

TEST(MarkupAttributes, Suggestions) {
  struct Case {
    const char* name;
    const char* suggestion;
  };
  const Case cases[] = {
      {"widht", "width"},
      {"heigth", "height"},
      {"txt", "text"},
      {"onclick", "onClick"},
      {"bgcolor", "bgColor"},
      {"maxwidth", "maxWidth"},
      // Equally near names: the first in the list wins ("min" comes before "max" and "mode").
      {"mix", "min"},
      // "tex" is two edits from "flex" and one from "text": the nearer wins though it comes later.
      {"tex", "text"},
      {"zzzzzz", ""},
      {"backgroundColor", ""},
      {"", "id"},
  };
  for (const Case& c : cases) EXPECT_EQ(SuggestAttribute(c.name), c.suggestion) << c.name;
  EXPECT_EQ(SuggestAttribute(std::string(1u << 20, 'x')), "");
}

TEST(MarkupAttributes, KnownNames) {
  for (std::string_view name : KnownAttributes()) EXPECT_TRUE(IsKnownAttribute(name)) << name;
  for (const char* name : {"class", "style", "src", "hit-transparent", "rotation", "id"}) {
    EXPECT_TRUE(IsKnownAttribute(name)) << name;
  }
  for (const char* name : {"Width", "model", "onclick", "", "widht"}) EXPECT_FALSE(IsKnownAttribute(name)) << name;
}

TEST(MarkupAttributes, WarningsForUnknownNames) {
  UiNode node;
  node.line = 7;
  const std::map<std::string, std::string> attrs = {
      {"widht", "10"}, {"text", "x"}, {"class", "a"}, {"style", "b"}, {"src", "c"}, {"zzzzzz", "1"}, {"Bold", "1"}};
  std::string error;
  ValidateAttributes(node, attrs, error);
  // Names in ascending byte order: upper case before lower case.
  EXPECT_EQ(error,
            "line 7: warning: unknown attribute 'Bold', did you mean 'bold'?\n"
            "line 7: warning: unknown attribute 'widht', did you mean 'width'?\n"
            "line 7: warning: unknown attribute 'zzzzzz'");

  std::string appended = "line 1: warning: unknown attribute 'q', did you mean 'id'?";
  UiNode other;
  other.line = 12;
  ValidateAttributes(other, {{"colour", "1,0,0"}}, appended);
  EXPECT_EQ(appended,
            "line 1: warning: unknown attribute 'q', did you mean 'id'?\n"
            "line 12: warning: unknown attribute 'colour'");

  std::string clean;
  ValidateAttributes(other, {{"id", "a"}, {"onClick", "go"}, {"class", "x"}}, clean);
  EXPECT_EQ(clean, "");
}

TEST(MarkupAttributes, WarningsUseTheLineOfTheParsedElement) {
  UiDocument doc;
  std::string error;
  ASSERT_TRUE(ParseUiMarkup("<ui>\n<VBox>\n\n  <Label widht=\"80\"\n text=\"a\"/>\n</VBox></ui>", doc, error));
  const UiNode& label = doc.root.children.at(0);
  ValidateAttributes(label, label.attrs, error);
  EXPECT_EQ(error, "line 4: warning: unknown attribute 'widht', did you mean 'width'?");
}

}  // namespace
}  // namespace ui
