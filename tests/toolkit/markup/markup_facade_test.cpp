// The facade ui::UiMarkup: loading from strings and files, failures that keep the previous tree,
// Reload, lists and bound values across builds, size-query rebuilds, language tables with
// ApplyLanguage and Tr, FindById, and a built tree living on in a real window after its facade
// is gone (clicks through the window's own input path, a screenshot of the result).
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "tests/support/mouse_input.h"
#include "tests/support/screenshots.h"
#include "tests/support/toolkit_window.h"
#include "tests/toolkit/markup/markup_test_support.h"
#include "toolkit/render/theme.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/check_box.h"
#include "toolkit/widgets/label.h"
#include "toolkit/widgets/layouts.h"
#include "toolkit/widgets/nav_item.h"
#include "toolkit/widgets/radio_button.h"
#include "toolkit/widgets/title_bar.h"
#include "toolkit/widgets/toggle.h"
#include "toolkit/window/ui_context.h"
#include "toolkit/window/ui_window.h"

namespace ui {
namespace {

using markuptest::Doc;
using markuptest::Shape;

// Starts from an empty facade, where there is no root, lookups give null and Reload fails with its
// own message because nothing has been loaded. Each later failing load must report its line and
// leave Root on the first tree that was built.
TEST(MarkupFacade, FailedParseKeepsThePreviousTree) {
  UiMarkup m;
  EXPECT_EQ(m.Root(), nullptr);
  EXPECT_EQ(m.FindById("x"), nullptr);
  EXPECT_FALSE(m.Reload());
  EXPECT_EQ(m.Error(), "no source to reload");
  ASSERT_TRUE(m.LoadStringW(Doc("<VBox id=\"x\" bg=\"1\"/>")));
  // An unknown attribute is only a warning: the load still succeeds, and Error carries the text
  // with a suggested name.
  EXPECT_EQ(m.Error(), "line 1: warning: unknown attribute 'bg', did you mean 'id'?");
  const std::shared_ptr<Widget> first = m.Root();
  EXPECT_FALSE(m.LoadStringW("<ui>\n<VBox>\n</HBox></ui>"));
  EXPECT_EQ(m.Error(), "line 3: mismatched close tag: expected </VBox>, got </HBox>");
  EXPECT_EQ(m.Root(), first);
  EXPECT_FALSE(m.LoadStringW("\xEF\xBB\xBF<ui><VBox/></ui>"));
  EXPECT_EQ(m.Error(), "line 1: expected '<ui>'");
  EXPECT_EQ(m.Root(), first);
}

// Reload reads the file from disk again, so a changed element under the same id shows up. A failed
// LoadFile leaves both the tree and the remembered path alone.
TEST(MarkupFacade, FilesLoadWithoutTheirByteOrderMarkAndReloadReadsThemAgain) {
  testsupport::TempDir dir;
  const std::wstring path = markuptest::WriteText(dir, L"w.ui", "\xEF\xBB\xBF<ui><Label id=\"a\" text=\"one\"/></ui>");
  UiMarkup m;
  ASSERT_TRUE(m.LoadFile(path)) << m.Error();
  EXPECT_EQ(m.FindByIdAs<LabelWidget>("a")->Text(), L"one");
  markuptest::WriteText(dir, L"w.ui", "<ui><Button id=\"a\" text=\"two\"/></ui>");
  ASSERT_TRUE(m.Reload());
  // The id "a" now names a Button, so asking for a Label under it gives null rather than a widget
  // of the wrong type.
  EXPECT_EQ(m.FindByIdAs<LabelWidget>("a"), nullptr);
  EXPECT_EQ(m.FindByIdAs<ButtonWidget>("a")->Text(), L"two");
  const std::shared_ptr<Widget> kept = m.Root();
  EXPECT_FALSE(m.LoadFile(dir.Path() + L"\\missing.ui"));
  EXPECT_EQ(m.Error(), "cannot open file");
  EXPECT_EQ(m.Root(), kept);
  ASSERT_TRUE(m.Reload());  // still the file loaded last
  EXPECT_NE(m.FindByIdAs<ButtonWidget>("a"), nullptr);
}

// Duplicate ids resolve in pre-order, so the nested "deep" label wins over its later sibling even
// though it sits deeper in the tree.
TEST(MarkupFacade, FindByIdIsPreOrderAndTyped) {
  UiMarkup m;
  ASSERT_TRUE(m.LoadStringW(Doc("<VBox id=\"root\"><HBox><Label id=\"dup\" text=\"deep\"/></HBox>"
                                "<Label id=\"dup\" text=\"later\"/></VBox>")));
  EXPECT_EQ(m.FindById("root"), m.Root().get());
  EXPECT_EQ(m.FindByIdAs<LabelWidget>("dup")->Text(), L"deep");
  // Every "dup" is a Label, so a typed lookup for a Button gives null.
  EXPECT_EQ(m.FindByIdAs<ButtonWidget>("dup"), nullptr);
  EXPECT_EQ(m.FindById("none"), nullptr);
}

TEST(MarkupFacade, SizeQueriesRebuildOnResize) {
  UiMarkup m;
  // The queries cover both bounds. At 600 the maxWidth rule applies, so the bound is inclusive. At
  // 601 by 300 neither query holds. At 800 by 500 both minimum bounds of the second query hold. At
  // 800 by 499 minHeight fails, so gap falls back to the base 2.
  ASSERT_TRUE(m.LoadStringW(Doc("<HBox id=\"row\" class=\"row\"><Label id=\"l\" text=\"{t}\"/></HBox>",
                                ".row { gap: 2; } @media (maxWidth: 600px) { .row { gap: 9; } } "
                                "@media (minWidth: 601, minHeight: 500) { .row { gap: 20; } }")));
  EXPECT_EQ(m.FindByIdAs<HBoxWidget>("row")->gap, 2);
  // The value is bound before any resize, so the loop shows what a rebuild does to it.
  m.SetText("t", L"bound");
  const struct {
    float w, h, gap;
  } sizes[] = {{600, 300, 9}, {599.5f, 900, 9}, {601, 300, 2}, {800, 500, 20}, {800, 499, 2}};
  for (const auto& s : sizes) {
    m.OnResize(s.w, s.h);
    EXPECT_EQ(m.FindByIdAs<HBoxWidget>("row")->gap, s.gap) << s.w << " x " << s.h;
  }
  EXPECT_EQ(m.FindByIdAs<LabelWidget>("l")->Text(), L"{t}");  // bound values are not re-sent
  // A later SetText reaches the label in the rebuilt tree, so named bindings follow each new
  // build.
  m.SetText("t", L"again");
  EXPECT_EQ(m.FindByIdAs<LabelWidget>("l")->Text(), L"again");

  UiMarkup plain;
  ASSERT_TRUE(plain.LoadStringW(Doc("<VBox/>")));
  // Root pointer identity is how the test tells whether a rebuild happened.
  const std::shared_ptr<Widget> kept = plain.Root();
  plain.OnResize(100, 100);  // no size queries: nothing is rebuilt
  EXPECT_EQ(plain.Root(), kept);
}

// Values starting with "@" stay literal until a table is applied. ApplyLanguage then sets the
// title, text and tooltip of each widget kind listed. A key the table lacks shows as the key
// without its "@".
TEST(MarkupFacade, LanguageTablesTranslateTheTree) {
  UiMarkup m;
  ASSERT_TRUE(m.LoadStringW(Doc(
      "<VBox><TitleBar id=\"tb\" title=\"@win.title\"/><Label id=\"l\" text=\"@greet\" tooltip=\"@tip\"/>"
      "<Button id=\"b\" text=\"@ok\"/><CheckBox id=\"c\" text=\"@ok\"/><Toggle id=\"t\" text=\"@ok\"/>"
      "<RadioButton id=\"r\" text=\"@ok\"/><NavItem id=\"n\" text=\"@ok\"/><Label id=\"m\" text=\"@missing.key\"/>"
      "</VBox>")));
  EXPECT_EQ(m.FindByIdAs<LabelWidget>("l")->Text(), L"@greet");
  // Lines starting with '#' are skipped, and spaces around '=' are trimmed, so "greet = Hello"
  // maps to "Hello".
  ASSERT_TRUE(m.LoadLanguageString("# English\ngreet = Hello\ntip=Tip\nok=OK\nwin.title = Viewer\n"));
  m.ApplyLanguage();
  EXPECT_EQ(m.FindByIdAs<TitleBarWidget>("tb")->Title(), L"Viewer");
  EXPECT_EQ(m.FindByIdAs<LabelWidget>("l")->Text(), L"Hello");
  EXPECT_EQ(m.FindById("l")->tooltip, L"Tip");
  EXPECT_EQ(m.FindByIdAs<ButtonWidget>("b")->Text(), L"OK");
  EXPECT_EQ(m.FindByIdAs<CheckBoxWidget>("c")->Text(), L"OK");
  EXPECT_EQ(m.FindByIdAs<ToggleWidget>("t")->Text(), L"OK");
  EXPECT_EQ(m.FindByIdAs<RadioButtonWidget>("r")->Text(), L"OK");
  EXPECT_EQ(m.FindByIdAs<NavItemWidget>("n")->Text(), L"OK");
  EXPECT_EQ(m.FindByIdAs<LabelWidget>("m")->Text(), L"missing.key");
  EXPECT_EQ(m.Tr("greet"), L"Hello");
  // Tr returns the key itself when the table has no entry for it.
  EXPECT_EQ(m.Tr("nope"), L"nope");

  // Switching languages: a new table replaces the old one whole.
  ASSERT_TRUE(m.LoadLanguageString("greet=Hallo\n"));
  m.ApplyLanguage();
  EXPECT_EQ(m.FindByIdAs<LabelWidget>("l")->Text(), L"Hallo");
  // The new table has no "ok", so the button falls back to its bare key; entries from the old
  // table do not carry over.
  EXPECT_EQ(m.FindByIdAs<ButtonWidget>("b")->Text(), L"ok");

  EXPECT_FALSE(m.LoadLanguage(L"C:\\no\\such\\lang.txt"));
  EXPECT_EQ(m.Error(), "cannot open language file");
  // A language file that cannot be opened leaves the current table in place.
  EXPECT_EQ(m.Tr("greet"), L"Hallo");
  testsupport::TempDir dir;
  // The file's byte order mark and its CR LF ending are both dropped, so the value is "Servus" and
  // not "Servus\r".
  ASSERT_TRUE(m.LoadLanguage(markuptest::WriteText(dir, L"de.txt", "\xEF\xBB\xBFgreet=Servus\r\n")));
  EXPECT_EQ(m.Tr("greet"), L"Servus");
}

// A real window around a built tree, driven through its own message paths.
class MarkupWindowTest : public testsupport::ToolkitWindowTest {
 protected:
  // Each test gets a fresh 320 by 200 window at (30, 30); if it cannot be opened, the test stops
  // here.
  void SetUp() override {
    ToolkitWindowTest::SetUp();
    WindowOptions options;
    options.title = L"markup";
    options.width = 320;
    options.height = 200;
    options.x = options.y = 30;
    ASSERT_TRUE(Open(options));
  }
  void Show(const std::shared_ptr<Widget>& tree) {
    testsupport::ShowToolkitWindow(w, tree);
    // Layout runs right after the tree is shown, so widget rects are valid before any click or
    // measurement.
    w->LayoutRoot();
  }
  // At the left end of the widget, where a check box has its box.
  void Click(const Widget* target) {
    // Rects are in unscaled units, and SendClick wants window pixels. With left 10, top 10, bottom
    // 40 and scale 1.5, x is 30 and y is int(37.5), which is 37.
    const int x = int((target->rect.left + 10) * w->DpiScale());
    const int y = int((target->rect.top + target->rect.bottom) / 2 * w->DpiScale());
    testsupport::SendClick(hwnd, x, y);
  }
};

// Handlers are bound by name. "early" is registered before the load, "late" and "changed" after
// it, and all three still fire once the UiMarkup is destroyed.
TEST_F(MarkupWindowTest, TreeOutlivesItsFacadeAndStillReachesHandlers) {
  auto clicks = std::make_shared<int>(0);
  auto toggles = std::make_shared<int>(0);
  std::shared_ptr<Widget> root;
  // These raw pointers stay valid after the scope closes only because root keeps the tree alive.
  Widget *early = nullptr, *late = nullptr, *box = nullptr;
  {
    auto m = std::make_unique<UiMarkup>();
    m->SetHandler("early", [clicks] { ++*clicks; });
    ASSERT_TRUE(m->LoadStringW(Doc("<VBox padding=\"10\" gap=\"10\"><Button id=\"e\" text=\"Early\" height=\"30\" "
                                   "onClick=\"early\"/><Button id=\"l\" text=\"Late\" height=\"30\" onClick=\"late\"/>"
                                   "<CheckBox id=\"c\" text=\"Check\" height=\"30\" onChanged=\"changed\"/></VBox>")));
    m->SetHandler("late", [clicks] { *clicks += 10; });
    m->SetHandler("changed", [toggles](bool) { ++*toggles; });
    root = m->Root();
    early = m->FindById("e");
    late = m->FindById("l");
    box = m->FindById("c");
  }  // the facade is gone; the window keeps the tree
  Show(root);
  // If layout gave the button no height, the clicks would miss; the dump shows the laid-out tree
  // when that happens.
  ASSERT_GT(early->rect.bottom - early->rect.top, 20) << markuptest::Dump(root.get());
  Click(early);
  Click(late);
  Click(box);
  // Early adds 1 and late adds 10, so 11 means each button handler ran exactly once.
  EXPECT_EQ(*clicks, 11);
  EXPECT_EQ(*toggles, 1);
  EXPECT_TRUE(static_cast<CheckBoxWidget*>(box)->Checked());
}

TEST_F(MarkupWindowTest, ScreenshotShowsTheBuiltColoursAndSizes) {
  // Light mode is fixed so the screenshot colours do not depend on the theme left over from
  // earlier tests.
  theme::SetMode(theme::Light);
  UiMarkup m;
  ASSERT_TRUE(m.LoadStringW(Doc(
      "<VBox id=\"root\" bgColor=\"1,1,1\" padding=\"10\" gap=\"6\">"
      "<HBox class=\"bar\"><Panel id=\"red\" width=\"60\" height=\"40\" bgColor=\"1,0,0\"/>"
      "<Panel id=\"blue\" class=\"sq\" bgColor=\"0,0,1\"/></HBox>"
      "<Label id=\"title\" text=\"@hello\" fontSize=\"20\" bold=\"true\"/>"
      "<Button text=\"OK\" type=\"primary\" width=\"80\"/></VBox>",
      ".sq { width: 40; height: 40; } .bar { gap: 20; height: 40; }")))
      << m.Error();
  // The table is loaded after the build and applied to the existing tree; its return value is not
  // checked here.
  m.LoadLanguageString("hello=Markup window");
  m.ApplyLanguage();
  Show(m.Root());
  UpdateWindow(w->Handle());
  Widget* red = m.FindById("red");
  Widget* blue = m.FindById("blue");
  EXPECT_FLOAT_EQ(red->rect.left, 10);
  EXPECT_FLOAT_EQ(red->rect.right - red->rect.left, 60);
  EXPECT_FLOAT_EQ(blue->rect.left, 90);  // 10 + 60 + the class rule's gap of 20
  // Blue has no size attributes, so its 40 comes from the ".sq" class rule.
  EXPECT_FLOAT_EQ(blue->rect.bottom - blue->rect.top, 40);

  testsupport::TempDir dir;
  std::wstring shot = testsupport::RequestedScreenshotPath(L"markup_window.png");
  // When no screenshot path is requested, the image goes into the temporary directory.
  if (shot.empty()) shot = dir.Path() + L"\\markup.png";
  ASSERT_EQ(w->Screenshot(shot.c_str()), 0);
  const std::string dump = markuptest::Dump(m.Root().get());
  // The dump confirms that the translated text reached the label in the tree that was drawn.
  EXPECT_NE(dump.find("\"text\": \"Markup window\""), std::string::npos) << dump;
}

}  // namespace
}  // namespace ui
