// The markup facade as the viewer uses it: from a separate program that links bexa-ui.dll, with
// the facade's inline members (constructor, destructor, Root, Hints, Error, FindByIdAs) compiled
// here and everything else called across the DLL boundary. The tree is put into a window through
// the flat interface and clicked after the facade that built it is gone.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/toolkit/api/api_window_fixture.h"
#include "toolkit/api/ui_api.h"
#include "toolkit/markup/ui_markup.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/label.h"
#include "toolkit/widgets/layouts.h"
#include "toolkit/widgets/slider.h"

namespace {

const char kDocument[] =
    "<ui version=\"1\" width=\"300\" height=\"200\" resizable=\"true\" title=\"@title\">\n"
    "<style>.big { fontSize: 22; }</style>\n"
    "<VBox id=\"root\" padding=\"10\" gap=\"8\">\n"
    "  <Label id=\"greet\" class=\"big\" text=\"@greet\" height=\"30\"/>\n"
    "  <Label id=\"bound\" text=\"{name}\" height=\"20\"/>\n"
    "  <Button id=\"ok\" text=\"OK\" height=\"30\" onClick=\"ok\" colr=\"1\"/>\n"
    "  <Slider id=\"s\" onChanged=\"slid\" height=\"24\"/>\n"
    "</VBox>\n</ui>";

TEST(MarkupDll, FacadeBuildsAndTranslatesAcrossTheBoundary) {
  ui::UiMarkup m;
  float slid = -1;
  m.SetHandler("slid", [&](float v) { slid = v; });
  ASSERT_TRUE(m.LoadStringW(kDocument)) << m.Error();
  EXPECT_EQ(m.Error(), "line 6: warning: unknown attribute 'colr', did you mean 'cols'?");
  EXPECT_EQ(m.Hints().width, 300);
  EXPECT_EQ(m.Hints().title, "@title");
  ASSERT_NE(m.Root(), nullptr);
  ui::LabelWidget* greet = m.FindByIdAs<ui::LabelWidget>("greet");
  ASSERT_NE(greet, nullptr);
  EXPECT_EQ(m.FindByIdAs<ui::ButtonWidget>("greet"), nullptr);
  EXPECT_EQ(greet->fontSize, 22);
  m.LoadLanguageString("greet = Hello\ntitle = Viewer\n");
  m.ApplyLanguage();
  EXPECT_EQ(greet->Text(), L"Hello");
  EXPECT_EQ(m.Tr("title"), L"Viewer");
  m.SetText("name", L"Ann");
  EXPECT_EQ(m.FindByIdAs<ui::LabelWidget>("bound")->Text(), L"Ann");
  m.FindById("s")->onValue(42);
  EXPECT_EQ(slid, 42);
  EXPECT_FALSE(m.LoadStringW("<ui><VBox></ui>"));
  EXPECT_EQ(m.Error(), "line 1: mismatched close tag: expected </VBox>, got </ui>");
  EXPECT_NE(m.FindById("greet"), nullptr);  // the earlier tree stays
}

class MarkupDllWindow : public apitest::ApiWindowTest {};

TEST_F(MarkupDllWindow, TreeKeepsWorkingAfterItsFacadeIsDestroyed) {
  auto clicks = std::make_shared<int>(0);
  uint64_t okHandle = 0;
  {
    auto m = std::make_unique<ui::UiMarkup>();
    m->SetHandler("ok", [clicks] { ++*clicks; });
    ASSERT_TRUE(m->LoadStringW(kDocument));
    m->LoadLanguageString("greet=Through the DLL");
    m->ApplyLanguage();
    std::shared_ptr<ui::Widget> tree = m->Root();
    tree->expand = true;
    root->AddChild(tree);
    // As the viewer does: a handle that does not own the markup's widget.
    okHandle = ctx->handles.Insert(std::shared_ptr<ui::Widget>(m->FindById("ok"), [](ui::Widget*) {}));
  }
  Show();
  ASSERT_EQ(ui_debug_click(win->id, okHandle), 0);
  ASSERT_EQ(ui_debug_click(win->id, okHandle), 0);
  EXPECT_EQ(*clicks, 2);
  char* dump = ui_debug_dump_tree(win->id);
  ASSERT_NE(dump, nullptr);
  const std::string text = dump;
  ui_debug_free(dump);
  EXPECT_NE(text.find("\"text\": \"Through the DLL\""), std::string::npos) << text;
  EXPECT_NE(text.find("\"id\": \"ok\""), std::string::npos) << text;
  const apitest::Picture pic = Capture();
  ASSERT_GT(pic.width, 0);
}

}  // namespace
