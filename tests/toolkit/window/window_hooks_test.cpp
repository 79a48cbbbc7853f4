// What a toolkit window does for the particular kinds of controls, driven through its real message
// paths (presses, moves, keys, characters, the wheel, the 16 ms animation timer, focus loss) and
// checked on the controls' own state: text editing and its caret timer, keys on check boxes,
// toggles, sliders and radio buttons, drop-down lists, flyouts, scroll bars, splitters, the dialog
// that sees keys first, animated controls stepped with the test clock, and the cursor.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/toolkit/widgets/text_edit_support.h"
#include "tests/toolkit/window/window_test_access.h"
#include "toolkit/api/ui_api.h"
#include "toolkit/widgets/animation.h"
#include "toolkit/widgets/check_box.h"
#include "toolkit/widgets/combo_box.h"
#include "toolkit/widgets/custom_widget.h"
#include "toolkit/widgets/dialog.h"
#include "toolkit/widgets/expander.h"
#include "toolkit/widgets/flyout.h"
#include "toolkit/widgets/layouts.h"
#include "toolkit/widgets/menu_bar.h"
#include "toolkit/widgets/number_box.h"
#include "toolkit/widgets/progress_bar.h"
#include "toolkit/widgets/radio_button.h"
#include "toolkit/widgets/scroll_view.h"
#include "toolkit/widgets/slider.h"
#include "toolkit/widgets/split_view.h"
#include "toolkit/widgets/splitter.h"
#include "toolkit/widgets/text_area.h"
#include "toolkit/widgets/text_editing.h"
#include "toolkit/widgets/text_input.h"
#include "toolkit/widgets/title_bar.h"
#include "toolkit/widgets/toggle.h"
#include "toolkit/widgets/widget.h"
#include "toolkit/window/ui_context.h"
#include "toolkit/window/ui_window.h"

namespace {

using Access = ui::UiWindowTestAccess;
constexpr UINT_PTR kCaretTimer = 0xCA11, kAnimTimer = 0xCA12;

// Records what reaches it, so a press or key taken earlier shows as nothing here.
class Probe : public ui::Widget {
 public:
  bool OnMouseDown(const ui::MouseEvent&) override {
    ++downs;
    return true;
  }
  bool OnMouseWheel(const ui::MouseEvent&) override {
    ++wheels;
    return true;
  }
  bool OnKeyDown(int vk) override {
    keys.push_back(vk);
    return true;
  }
  int downs = 0;
  int wheels = 0;
  std::vector<int> keys;
};

template <class T>
std::shared_ptr<T> Place(const std::shared_ptr<ui::Widget>& parent, std::shared_ptr<T> child, float x, float y,
                         float w, float h) {
  child->absolute = true;
  child->anchorLeft = x;
  child->anchorTop = y;
  child->width = w;
  child->height = h;
  parent->AddChild(child);
  return child;
}

template <class T>
std::shared_ptr<T> Place(const std::shared_ptr<ui::Widget>& parent, float x, float y, float w, float h) {
  return Place(parent, std::make_shared<T>(), x, y, w, h);
}

uint64_t g_now = 1000;
uint64_t TestClock() { return g_now; }

class WindowHooksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ctx->Init());
    ui::SetAnimationTickSource(&TestClock);
    root = std::make_shared<ui::Widget>();
    auto window = std::make_unique<ui::UiWindowImpl>();
    ASSERT_TRUE(window->Create(L"hooks", 400, 300, {.x = 50, .y = 50, .borderless = true, .noLayered = true}));
    w = window.get();
    w->id = ctx->RegisterWindow(std::move(window));
    hwnd = w->Handle();
  }
  void TearDown() override {
    if (GetCapture()) ReleaseCapture();
    ui::SetAnimationTickSource(nullptr);
    ctx->Shutdown();
    MSG msg;
    while (PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
  }
  void Show() {
    w->SetRoot(root);
    w->PrepareRT();
    w->ShowImmediate();
  }
  static LPARAM Pt(float x, float y) { return MAKELPARAM(int(x), int(y)); }
  void Down(float x, float y) { SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, Pt(x, y)); }
  void Up(float x, float y) { SendMessageW(hwnd, WM_LBUTTONUP, 0, Pt(x, y)); }
  void Move(float x, float y, bool held = false) {
    SendMessageW(hwnd, WM_MOUSEMOVE, held ? MK_LBUTTON : 0, Pt(x, y));
  }
  void Click(float x, float y) {
    Down(x, y);
    Up(x, y);
  }
  void Key(int vk) { SendMessageW(hwnd, WM_KEYDOWN, WPARAM(vk), 0); }
  void Type(const std::wstring& text) {
    for (wchar_t c : text) SendMessageW(hwnd, WM_CHAR, WPARAM(c), 0);
  }
  void Wheel(float x, float y, int delta) {
    POINT p{int(x), int(y)};
    ClientToScreen(hwnd, &p);
    SendMessageW(hwnd, WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(short(delta))), MAKELPARAM(p.x, p.y));
  }
  // One tick of the widget-animation timer, 16 ms after the last.
  void Tick() {
    g_now += 16;
    SendMessageW(hwnd, WM_TIMER, kAnimTimer, 0);
  }
  // Paints now, as the message loop would after an invalidation.
  void Paint() { RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW); }
  HCURSOR CursorForClient() {
    SetCursor(nullptr);
    SendMessageW(hwnd, WM_SETCURSOR, WPARAM(hwnd), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    return GetCursor();
  }
  static HCURSOR System(LPCWSTR id) { return LoadCursorW(nullptr, id); }

  ui::Context* ctx = ui::GetContext();
  std::shared_ptr<ui::Widget> root;
  ui::UiWindowImpl* w = nullptr;
  HWND hwnd = nullptr;
};

// ---- Text editing and the caret timer ----

TEST_F(WindowHooksTest, TypingGoesIntoThePressedTextInputAndFocusMovesEditing) {
  auto input = Place(root, std::make_shared<ui::TextInputWidget>(L"name"), 20, 20, 200, 32);
  auto area = Place(root, std::make_shared<ui::TextAreaWidget>(L"notes"), 20, 80, 200, 100);
  std::wstring reported;
  input->onText = [&](const std::wstring& t) { reported = t; };
  Show();
  EXPECT_FALSE(Access::CaretTimerOn(*w));

  Click(30, 30);
  EXPECT_TRUE(input->focused);
  EXPECT_TRUE(input->editing);
  EXPECT_TRUE(Access::CaretTimerOn(*w));
  Type(L"ab\bc");
  EXPECT_EQ(input->Text(), L"ac");
  EXPECT_EQ(reported, L"ac");

  // Focus given by the window (not by a press) starts editing too, and takes it from the input.
  w->SetFocus(area.get());
  EXPECT_FALSE(input->editing);
  EXPECT_TRUE(area->editing);
  Type(L"x");
  EXPECT_EQ(area->Text(), L"x");
  EXPECT_EQ(input->Text(), L"ac");

  // A press on nothing focusable ends editing, and with it the caret timer.
  Click(350, 250);
  EXPECT_FALSE(area->editing);
  EXPECT_FALSE(Access::CaretTimerOn(*w));
  Type(L"y");
  EXPECT_EQ(area->Text(), L"x");
}

// An editor focused in a window opens the clipboard with that window, which then owns what it
// copies (with no window, Windows makes no one the owner and may refuse the data).
TEST_F(WindowHooksTest, FocusedEditorsCopyWithTheirWindowAsClipboardOwner) {
  auto input = Place(root, std::make_shared<ui::TextInputWidget>(L""), 20, 20, 200, 32);
  auto area = Place(root, std::make_shared<ui::TextAreaWidget>(L""), 20, 80, 200, 100);
  Show();
  texttest::ClipboardLock lock;
  for (ui::Widget* editor : {static_cast<ui::Widget*>(input.get()), static_cast<ui::Widget*>(area.get())}) {
    w->SetFocus(editor);
    Type(L"copy me");
    {
      texttest::Ctrl ctrl;
      Key('A');
      Key('C');
    }
    EXPECT_EQ(GetClipboardOwner(), hwnd);
    EXPECT_EQ(ui::ReadClipboardText(), L"copy me");
    ASSERT_TRUE(OpenClipboard(nullptr));  // someone else takes the clipboard over
    EmptyClipboard();
    CloseClipboard();
  }
  EXPECT_EQ(input->clipboardOwner, hwnd);
  EXPECT_EQ(area->clipboardOwner, hwnd);
}

TEST_F(WindowHooksTest, LosingKeyboardFocusEndsEditingAndKeyFocusUntilTheNextPress) {
  auto input = Place(root, std::make_shared<ui::TextInputWidget>(L""), 20, 20, 200, 32);
  auto custom = Place<ui::CustomWidget>(root, 20, 100, 100, 100);
  Show();
  Click(30, 30);
  ASSERT_TRUE(input->editing);
  SendMessageW(hwnd, WM_KILLFOCUS, 0, 0);
  EXPECT_FALSE(input->editing);
  EXPECT_TRUE(input->focused);  // the focused widget stays focused
  EXPECT_FALSE(Access::CaretTimerOn(*w));
  Type(L"q");
  EXPECT_EQ(input->Text(), L"");
  SendMessageW(hwnd, WM_SETFOCUS, 0, 0);
  EXPECT_FALSE(input->editing);  // regaining the focus restores nothing

  // A custom widget's key focus keeps the caret timer (its periodic repaint) running the same way.
  Click(50, 150);
  EXPECT_TRUE(custom->keyFocus);
  EXPECT_TRUE(Access::CaretTimerOn(*w));
  SendMessageW(hwnd, WM_TIMER, kCaretTimer, 0);
  EXPECT_TRUE(Access::CaretTimerOn(*w));
  SendMessageW(hwnd, WM_KILLFOCUS, 0, 0);
  EXPECT_FALSE(custom->keyFocus);
  EXPECT_FALSE(Access::CaretTimerOn(*w));
}

TEST_F(WindowHooksTest, PressElsewhereCommitsAnEditingNumberBox) {
  auto box = Place(root, std::make_shared<ui::NumberBoxWidget>(0.0f, 100.0f, 5.0f, 1.0f), 20, 20, 120, 32);
  auto other = Place<Probe>(root, 200, 20, 100, 100);
  std::vector<float> values;
  box->onValue = [&](float v) { values.push_back(v); };
  Show();
  Click(40, 36);  // the text part: editing with the value's text pending
  ASSERT_TRUE(box->editing);
  ASSERT_TRUE(box->textEdited);
  EXPECT_TRUE(Access::CaretTimerOn(*w));  // its caret blinks only while the window repaints
  Type(L"2");
  EXPECT_EQ(box->Value(), 5);

  Click(250, 50);
  EXPECT_FALSE(box->editing);
  EXPECT_FLOAT_EQ(box->Value(), 52);
  EXPECT_EQ(values, std::vector<float>{52});
  EXPECT_EQ(other->downs, 1);  // the press goes on to its own receiver
  EXPECT_FALSE(Access::CaretTimerOn(*w));
}

TEST_F(WindowHooksTest, CommitThatReplacesTheTreeLeavesThePressWithNoReceiver) {
  auto box = Place(root, std::make_shared<ui::NumberBoxWidget>(0.0f, 100.0f, 5.0f, 1.0f), 20, 20, 120, 32);
  Place<Probe>(root, 200, 20, 100, 100);  // held by the tree alone
  auto fresh = std::make_shared<ui::Widget>();
  box->onValue = [&](float) {
    const auto old = root;
    w->SetRoot(fresh);
    root.reset();
    old->RemoveChild(old->Children().back().get());  // the widget under the press goes away
  };
  Show();
  Click(40, 36);
  Type(L"7");
  Click(250, 50);  // commits 57, whose callback frees the widget the press was aimed at
  EXPECT_FLOAT_EQ(box->Value(), 57);
  EXPECT_EQ(w->Root(), fresh);
  EXPECT_EQ(Access::PressedWidget(*w), nullptr);
}

// ---- Keys on controls ----

TEST_F(WindowHooksTest, SpaceFlipsAFocusedCheckBoxOrToggleAndEnterClicks) {
  auto check = Place(root, std::make_shared<ui::CheckBoxWidget>(L"Check"), 20, 20, 150, 32);
  auto toggle = Place(root, std::make_shared<ui::ToggleWidget>(L"Toggle"), 20, 60, 150, 32);
  std::vector<int> unhandled;
  w->onKey = [&](int vk) { unhandled.push_back(vk); };
  Show();
  struct Case {
    ui::Widget* widget;
    std::function<bool()> state;
  } cases[] = {{check.get(), [&] { return check->Checked(); }}, {toggle.get(), [&] { return toggle->On(); }}};
  for (const Case& c : cases) {
    std::vector<bool> reported;
    int clicks = 0;
    c.widget->onToggle = [&](bool on) { reported.push_back(on); };
    c.widget->onClick = [&] { ++clicks; };
    w->SetFocus(c.widget);
    Key(VK_SPACE);
    EXPECT_TRUE(c.state());
    EXPECT_TRUE(Access::AnimTimerOn(*w));
    Key(VK_SPACE);
    EXPECT_FALSE(c.state());
    EXPECT_EQ(reported, (std::vector<bool>{true, false}));
    EXPECT_EQ(clicks, 0);  // Space flips, it does not click
    Key(VK_RETURN);
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(c.state());
    c.widget->onToggle = nullptr;
    c.widget->onClick = nullptr;
  }
  EXPECT_TRUE(unhandled.empty());
}

TEST_F(WindowHooksTest, ArrowsStepAFocusedSliderByOneUnitOfItsRange) {
  struct Case {
    float min, max, value;
    int vk;
    float want;
  } cases[] = {
      {0, 1, 0.5f, VK_LEFT, 0},     // clamped, not 0.49
      {0, 10, 3, VK_RIGHT, 4},      //
      {0, 10, 10, VK_RIGHT, 10},    // at the end already
      {-5, 5, 0, VK_LEFT, -1},      //
  };
  Show();
  for (const Case& c : cases) {
    auto slider = Place(root, std::make_shared<ui::SliderWidget>(c.min, c.max, c.value), 20, 20, 200, 32);
    w->LayoutRoot();
    std::vector<float> reported;
    slider->onValue = [&](float v) { reported.push_back(v); };
    w->SetFocus(slider.get());
    Key(c.vk);
    EXPECT_FLOAT_EQ(slider->Value(), c.want) << c.min << ".." << c.max << " from " << c.value;
    EXPECT_EQ(reported, std::vector<float>{c.want});
    w->ClearFocus();
    w->ForgetWidget(slider.get());
    root->RemoveChild(slider.get());
  }
}

TEST_F(WindowHooksTest, UpAndDownMoveThroughTheRadioGroupWrappingAndFocusing) {
  auto a = Place(root, std::make_shared<ui::RadioButtonWidget>(L"A", "g"), 20, 20, 150, 32);
  auto stranger = Place(root, std::make_shared<ui::RadioButtonWidget>(L"S", "other"), 20, 60, 150, 32);
  auto b = Place(root, std::make_shared<ui::RadioButtonWidget>(L"B", "g"), 20, 100, 150, 32);
  auto c = Place(root, std::make_shared<ui::RadioButtonWidget>(L"C", "g"), 20, 140, 150, 32);
  stranger->SetSelectedImmediate(true);
  c->SetSelectedImmediate(true);
  std::vector<std::string> toggled;
  for (auto& [radio, name] : {std::pair{a, "A"}, std::pair{b, "B"}, std::pair{c, "C"}})
    radio->onToggle = [&toggled, name = std::string(name)](bool on) { toggled.push_back(name + (on ? "+" : "-")); };
  Show();

  w->SetFocus(c.get());
  Key(VK_DOWN);  // the last of the group wraps to the first
  EXPECT_TRUE(a->Selected());
  EXPECT_TRUE(a->focused);
  EXPECT_FALSE(c->Selected());
  EXPECT_TRUE(stranger->Selected());  // another group is left alone
  EXPECT_TRUE(Access::AnimTimerOn(*w));
  Key(VK_UP);  // and back
  EXPECT_TRUE(c->Selected());
  EXPECT_TRUE(c->focused);
  Key(VK_UP);
  EXPECT_TRUE(b->Selected());
  EXPECT_FALSE(a->Selected());
  EXPECT_EQ(toggled, (std::vector<std::string>{"A+", "C+", "B+"}));
  EXPECT_TRUE(stranger->Selected());
}

// ---- Drop-down lists ----

TEST_F(WindowHooksTest, ComboListTakesPressesTracksThePointerAndClosesOnEscape) {
  // Something under the list, which must see no press that the list takes.
  auto under = Place<Probe>(root, 0, 60, 400, 240);
  auto combo = Place(root, std::make_shared<ui::ComboBoxWidget>(std::vector<std::wstring>{L"a", L"b", L"c", L"d"}),
                     20, 20, 150, 32);
  std::vector<int> picked;
  combo->onSelectionChanged = [&](int i) { picked.push_back(i); };
  std::vector<int> unhandled;
  w->onKey = [&](int vk) { unhandled.push_back(vk); };
  Show();

  Click(40, 36);
  ASSERT_TRUE(combo->IsOpen());
  const D2D_RECT_F list = combo->DropdownRect();
  ASSERT_FLOAT_EQ(list.top, 54);  // below the box
  // The list follows the pointer outside the box.
  Move(60, list.top + 2.5f * combo->ItemHeight());
  EXPECT_EQ(combo->hoverIndex, 2);

  Click(60, list.top + 2.5f * combo->ItemHeight());  // the third row
  EXPECT_EQ(combo->SelectedIndex(), 2);
  EXPECT_EQ(picked, std::vector<int>{2});
  EXPECT_FALSE(combo->IsOpen());
  EXPECT_EQ(under->downs, 0);

  // A press elsewhere closes the list and is then handled normally.
  Click(40, 36);
  ASSERT_TRUE(combo->IsOpen());
  Click(300, 250);
  EXPECT_FALSE(combo->IsOpen());
  EXPECT_EQ(under->downs, 1);
  EXPECT_EQ(picked, std::vector<int>{2});

  // A press on the box of an open list only closes it.
  Click(40, 36);
  Click(40, 36);
  EXPECT_FALSE(combo->IsOpen());

  // Escape on the focused open box closes it and goes no further.
  Click(40, 36);
  ASSERT_TRUE(combo->IsOpen());
  ASSERT_TRUE(combo->focused);
  Key(VK_ESCAPE);
  EXPECT_FALSE(combo->IsOpen());
  EXPECT_TRUE(unhandled.empty());
  Key(VK_ESCAPE);  // closed: Escape goes on to the window's key callback
  EXPECT_EQ(unhandled, std::vector<int>{VK_ESCAPE});
  EXPECT_EQ(picked, std::vector<int>{2});
}

// ---- Flyouts ----

TEST_F(WindowHooksTest, OpenFlyoutTakesPressesInsideForItsContentAndClosesOnOnesOutside) {
  auto anchor = Place<Probe>(root, 20, 20, 80, 30);
  auto below = Place<Probe>(root, 0, 200, 400, 100);
  auto flyout = std::make_shared<ui::FlyoutWidget>();
  root->AddChild(flyout);
  auto content = std::make_shared<ui::Widget>();
  content->width = 120;
  content->height = 60;
  auto button = Place<Probe>(content, 0, 0, 120, 60);
  int closed = 0;
  flyout->SetContent(content);
  flyout->onClosed = [&] { ++closed; };
  Show();
  flyout->Show(anchor.get());
  w->LayoutRoot();
  const D2D1_RECT_F box = button->rect;
  ASSERT_GT(box.right, box.left);
  const float cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;

  Down(cx, cy);
  EXPECT_EQ(Access::PressedWidget(*w), flyout.get());
  EXPECT_EQ(button->downs, 1);
  Up(cx, cy);
  EXPECT_TRUE(flyout->IsOpen());

  Click(200, 250);  // outside: closes the flyout, and the press stops there
  EXPECT_FALSE(flyout->IsOpen());
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(below->downs, 0);
  Click(200, 250);
  EXPECT_EQ(below->downs, 1);
}

// ---- Scroll views and the wheel ----

class ScrollHooksTest : public WindowHooksTest {
 protected:
  void Build() {
    view = Place<ui::ScrollViewWidget>(root, 0, 0, 300, 200);
    auto content = std::make_shared<ui::Widget>();
    label = Place<Probe>(content, 0, 0, 300, 1000);  // fills the width, right edge included
    area = Place(content, std::make_shared<ui::TextAreaWidget>(L""), 10, 20, 200, 100);
    view->SetContent(content);
    Show();
    ASSERT_TRUE(view->NeedsScrollbar());
  }
  std::shared_ptr<ui::ScrollViewWidget> view;
  std::shared_ptr<Probe> label;
  std::shared_ptr<ui::TextAreaWidget> area;
};

TEST_F(ScrollHooksTest, WheelScrollsTheViewOverItsContentButATextAreaWithAScrollbarFirst) {
  Build();
  const float areaTop = area->rect.top;
  Wheel(250, 150, -120);  // over the label, which is not a wheel receiver
  EXPECT_FLOAT_EQ(view->ScrollY(), 36);
  EXPECT_FLOAT_EQ(area->rect.top, areaTop - 36);  // laid out again
  EXPECT_EQ(label->wheels, 0);

  Wheel(50, 40, -120);  // over the text area without a scrollbar: the view scrolls
  EXPECT_FLOAT_EQ(view->ScrollY(), 72);

  view->SetScrollY(0);
  view->DoLayout();
  area->SetText(L"1\n2\n3\n4\n5\n6\n7\n8\n9\n10");
  ASSERT_TRUE(area->NeedsScrollbar());
  Wheel(50, 40, -120);
  EXPECT_GT(area->scrollY, 0);
  EXPECT_FLOAT_EQ(view->ScrollY(), 0);

  area->visible = false;  // a hidden text area is passed over
  Wheel(50, 40, -120);
  EXPECT_FLOAT_EQ(view->ScrollY(), 36);
}

TEST_F(ScrollHooksTest, PressOnTheScrollbarStripGoesToTheViewAndItsThumbDragsWithCapture) {
  Build();
  Move(295, 10);  // the strip, tracked even though the label is the widget under the pointer
  EXPECT_TRUE(view->thumbHover);
  Down(290, 10);  // right − 10, over content
  EXPECT_EQ(label->downs, 0);
  EXPECT_EQ(Access::PressedWidget(*w), view.get());
  EXPECT_TRUE(view->thumbDragging);
  EXPECT_EQ(GetCapture(), hwnd);
  Move(290, 50, true);  // 40 down the 160-DIP track: 40 × 800 / 160 of content
  EXPECT_FLOAT_EQ(view->ScrollY(), 200);
  Up(290, 50);
  EXPECT_FALSE(view->thumbDragging);
  EXPECT_EQ(GetCapture(), nullptr);

  Click(289, 10);  // just left of the strip: the content's
  EXPECT_EQ(label->downs, 1);
}

// ---- Splitters ----

TEST_F(WindowHooksTest, SplitterBarDragsWithCaptureAndShowsTheSizingCursor) {
  auto split = Place(root, std::make_shared<ui::SplitterWidget>(false), 0, 0, 405, 300);
  auto left = std::make_shared<Probe>();
  auto right = std::make_shared<Probe>();
  split->AddChild(left);
  split->AddChild(right);
  split->SetRatio(0.5f);
  Show();
  ASSERT_FLOAT_EQ(left->rect.right, 200);  // bar from 200 to 205

  Down(202, 100);
  EXPECT_TRUE(split->IsDragging());
  EXPECT_EQ(Access::PressedWidget(*w), split.get());
  EXPECT_EQ(left->downs + right->downs, 0);
  EXPECT_EQ(GetCapture(), hwnd);
  EXPECT_EQ(CursorForClient(), System(IDC_SIZEWE));  // while dragging, wherever the pointer is
  Move(102, 100, true);
  EXPECT_NEAR(split->Ratio(), 0.25f, 1e-5);
  EXPECT_FLOAT_EQ(left->rect.right, 100);
  Up(102, 100);
  EXPECT_FALSE(split->IsDragging());
  EXPECT_EQ(GetCapture(), nullptr);

  Click(300, 100);  // off the bar: the pane's
  EXPECT_EQ(right->downs, 1);
}

TEST_F(WindowHooksTest, HoveredTextInputShowsTheIBeam) {
  auto input = Place(root, std::make_shared<ui::TextInputWidget>(L""), 20, 20, 200, 32);
  auto other = Place<Probe>(root, 20, 100, 100, 100);
  Show();
  Move(30, 30);
  EXPECT_EQ(CursorForClient(), System(IDC_IBEAM));
  Move(30, 150);
  EXPECT_EQ(CursorForClient(), System(IDC_ARROW));
}

// ---- Dialogs ----

TEST_F(WindowHooksTest, ActiveDialogAnswersEnterAndEscapeBeforeAnythingElse) {
  auto focused = Place<Probe>(root, 0, 0, 50, 50);
  focused->focusable = true;
  auto dialog = Place<ui::DialogWidget>(root, 0, 0, 400, 300);
  int shortcuts = 0;
  w->RegisterShortcut(0, VK_RETURN, [&] { ++shortcuts; });
  std::vector<int> unhandled;
  w->onKey = [&](int vk) { unhandled.push_back(vk); };
  Show();
  w->SetFocus(focused.get());
  w->activeDialog = dialog.get();
  dialog->onHidden = [&] {
    if (w->activeDialog == dialog.get()) w->activeDialog = nullptr;
  };

  struct Case {
    int vk;
    bool answer;
  } cases[] = {{VK_RETURN, true}, {VK_ESCAPE, false}};
  for (const Case& c : cases) {
    std::vector<bool> answers;
    w->activeDialog = dialog.get();
    dialog->Show(L"Title", L"Message", [&](bool ok) { answers.push_back(ok); });
    Key('A');  // any key is the dialog's while it is active
    Key(c.vk);
    EXPECT_EQ(answers, std::vector<bool>{c.answer});
    EXPECT_FALSE(dialog->IsActive());
    EXPECT_EQ(w->activeDialog, nullptr);
  }
  EXPECT_EQ(shortcuts, 0);
  EXPECT_TRUE(focused->keys.empty());
  EXPECT_TRUE(unhandled.empty());

  Key(VK_RETURN);  // no dialog: the shortcut again
  EXPECT_EQ(shortcuts, 1);
}

TEST_F(WindowHooksTest, ReplacingTheTreeForgetsItsActiveDialog) {
  auto dialog = Place<ui::DialogWidget>(root, 0, 0, 400, 300);
  Show();
  w->activeDialog = dialog.get();
  dialog->Show(L"T", L"M", nullptr);
  w->SetRoot(std::make_shared<ui::Widget>());
  EXPECT_EQ(w->activeDialog, nullptr);
  dialog.reset();
  Key(VK_RETURN);  // must not reach the freed dialog
}

// ---- Animated controls and the 16 ms timer ----

TEST_F(WindowHooksTest, ExpanderAnimatesToItsEndOnTicksAndTheTreeFollows) {
  auto column = Place<ui::VBoxWidget>(root, 0, 0, 400, 300);
  auto expander = std::make_shared<ui::ExpanderWidget>(L"More");
  auto body = std::make_shared<ui::Widget>();
  body->height = 100;
  expander->AddChild(body);
  expander->SetExpandedImmediate(false);
  column->AddChild(expander);
  auto after = std::make_shared<ui::Widget>();
  after->height = 20;
  column->AddChild(after);
  Show();
  const float closedTop = after->rect.top;
  EXPECT_FALSE(Access::AnimTimerOn(*w));

  Click(100, 20);  // the header
  ASSERT_TRUE(expander->IsExpanded());
  EXPECT_TRUE(Access::AnimTimerOn(*w));
  float last = closedTop;
  int ticks = 0;
  while (Access::AnimTimerOn(*w) && ticks < 200) {
    Tick();
    ++ticks;
    EXPECT_GE(after->rect.top, last);  // the tree is laid out again at every step
    last = after->rect.top;
  }
  EXPECT_FALSE(Access::AnimTimerOn(*w));
  EXPECT_FALSE(expander->animating);
  EXPECT_FLOAT_EQ(expander->progress, 1);
  EXPECT_GT(ticks, 2);
  EXPECT_GT(after->rect.top, closedTop + 90);
}

TEST_F(WindowHooksTest, TicksStepToggleCheckRadioProgressAndSplitViewToTheirEnds) {
  auto toggle = Place(root, std::make_shared<ui::ToggleWidget>(L"T"), 0, 0, 100, 30);
  auto check = Place(root, std::make_shared<ui::CheckBoxWidget>(L"C"), 0, 40, 100, 30);
  auto radio = Place(root, std::make_shared<ui::RadioButtonWidget>(L"R", "g"), 0, 80, 100, 30);
  auto bar = Place(root, std::make_shared<ui::ProgressBarWidget>(0.0f, 100.0f, 0.0f), 0, 120, 100, 10);
  auto split = Place<ui::SplitViewWidget>(root, 0, 150, 400, 150);
  auto pane = std::make_shared<ui::Widget>();
  split->SetPane(pane);
  split->SetContent(std::make_shared<ui::Widget>());
  Show();
  toggle->SetOn(true);
  check->SetChecked(true);
  radio->SetSelected(true);
  bar->SetValue(50, true);
  split->SetPaneOpen(true);
  w->UpdateToggleAnimTimer();
  ASSERT_TRUE(Access::AnimTimerOn(*w));
  const float closedPane = pane->rect.right - pane->rect.left;
  for (int i = 0; i < 200 && Access::AnimTimerOn(*w); ++i) Tick();
  EXPECT_FALSE(Access::AnimTimerOn(*w));
  EXPECT_FLOAT_EQ(toggle->progress, 1);
  EXPECT_FLOAT_EQ(check->progress, 1);
  EXPECT_FLOAT_EQ(radio->progress, 1);
  EXPECT_FLOAT_EQ(bar->shownValue, 50);
  EXPECT_FLOAT_EQ(split->progress, 1);
  EXPECT_GT(pane->rect.right - pane->rect.left, closedPane);  // laid out at each step
}

TEST_F(WindowHooksTest, IndeterminateProgressBarKeepsTheTimerUntilItLeavesTheTree) {
  auto bar = Place(root, std::make_shared<ui::ProgressBarWidget>(0.0f, 100.0f, 0.0f), 0, 0, 200, 10);
  bar->SetIndeterminate(true);
  Show();
  EXPECT_TRUE(Access::AnimTimerOn(*w));
  for (int i = 0; i < 50; ++i) Tick();
  EXPECT_TRUE(Access::AnimTimerOn(*w));
  root->RemoveChild(bar.get());
  Tick();
  EXPECT_FALSE(Access::AnimTimerOn(*w));
}

TEST_F(WindowHooksTest, HoverOnASliderRunsTheTimerUntilItsDotHasEased) {
  auto slider = Place(root, std::make_shared<ui::SliderWidget>(0.0f, 1.0f, 0.5f), 20, 20, 200, 32);
  Show();
  Paint();
  EXPECT_FALSE(Access::AnimTimerOn(*w));
  Move(120, 36);  // near the thumb
  Paint();        // the dot's target follows the hover at the draw
  EXPECT_TRUE(Access::AnimTimerOn(*w));
  for (int i = 0; i < 100 && Access::AnimTimerOn(*w); ++i) {
    Tick();
    Paint();
  }
  EXPECT_FALSE(Access::AnimTimerOn(*w));
  EXPECT_NEAR(slider->thumbScale, slider->thumbTarget, 0.001f);  // close enough to stop repainting
  EXPECT_GT(slider->thumbScale, 1);

  // A press captures the mouse, so the drag goes on outside the window.
  Down(120, 36);
  EXPECT_EQ(GetCapture(), hwnd);
  Move(-50, 36, true);
  EXPECT_FLOAT_EQ(slider->Value(), 0);
  Up(-50, 36);
  EXPECT_EQ(GetCapture(), nullptr);
}

// ---- Menu bars ----

TEST_F(WindowHooksTest, SettingTheRootGivesMenuBarsTheWindowButNotInsideTitleBars) {
  auto bar = Place<ui::MenuBarWidget>(root, 0, 40, 400, 30);
  auto title = Place(root, std::make_shared<ui::TitleBarWidget>(L"T"), 0, 0, 400, 36);
  auto inTitle = std::make_shared<ui::MenuBarWidget>();
  title->AddCustomWidget(inTitle);
  Show();
  EXPECT_TRUE(bar->HasHost());
  EXPECT_FALSE(inTitle->HasHost());
}

}  // namespace
