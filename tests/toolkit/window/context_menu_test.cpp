// ui::ContextMenu in real popup windows shown by a real toolkit window: metrics, the popup's
// window, hover and submenus driven by mouse messages to the popups, choosing an item (one
// WM_APP+100 to the owner, the whole cascade closed), the automation's index paths, closing by
// itself, a picture of an open menu, and the failure paths: a submenu outliving the menu that
// opened it, a popup that cannot be created, a class name taken by someone else, an owner that
// goes away, a menu placed at the screen's edges.
//
// Menus close themselves when another window is active or a click lands elsewhere; with no
// window manager under Xvfb that is not under the test's control, so auto-close is off except in
// the tests about it.
//
// Set TALVO_TEST_PNG_DIR to a folder to keep the picture of the menu as a PNG file.
#include "toolkit/window/context_menu.h"

#include <windows.h>
#include <wincodec.h>
#include <wrl/client.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/mouse_input.h"
#include "tests/support/pump.h"
#include "tests/support/system_input.h"
#include "tests/support/toolkit_window.h"
#include "toolkit/render/theme.h"
#include "toolkit/widgets/widget.h"
#include "toolkit/window/ui_context.h"
#include "toolkit/window/ui_window.h"

namespace ui {

class ContextMenuTestAccess {
 public:
  static bool& ClassRegistered() { return ContextMenu::popupClassRegistered_; }
  static Renderer& PopupRenderer(ContextMenu& m) { return m.renderer; }
  static void Paint(ContextMenu& m) { m.PaintPopup(); }
};

}  // namespace ui

namespace {

using Access = ui::ContextMenuTestAccess;
using Microsoft::WRL::ComPtr;
using MenuPtr = std::shared_ptr<ui::ContextMenu>;

constexpr UINT kMenuChosen = WM_APP + 100;
constexpr char kIcon[] = R"(<svg viewBox="0 0 24 24"><path d="M4 4h16v16H4z"/></svg>)";

MenuPtr NewMenu() { return std::make_shared<ui::ContextMenu>(); }

RECT WindowRect(HWND h) {
  RECT r{};
  GetWindowRect(h, &r);
  return r;
}

std::wstring ClassOf(HWND h) {
  wchar_t name[64] = {};
  GetClassNameW(h, name, 64);
  return name;
}

// The popup's frame, drawn by its own renderer and paint path into a bitmap instead of the swap
// chain (whose buffer after Present may hold an older frame). Pixels are B, G, R, A premultiplied.
struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> px;
  std::array<int, 4> At(int x, int y) const {
    const uint8_t* p = &px[(size_t(y) * width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
  }
};

bool Capture(ui::ContextMenu& menu, Picture& out) {
  ID2D1DeviceContext* dc = Access::PopupRenderer(menu).RT();
  RECT client{};
  if (!dc || !GetClientRect(menu.PopupWindow(), &client)) return false;
  const D2D1_SIZE_U size = D2D1::SizeU(UINT32(client.right), UINT32(client.bottom));
  const auto format = D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED);
  ComPtr<ID2D1Bitmap1> target, cpu;
  const auto targetProps = D2D1::BitmapProperties1(D2D1_BITMAP_OPTIONS_TARGET, format);
  const auto cpuProps =
      D2D1::BitmapProperties1(D2D1_BITMAP_OPTIONS_CPU_READ | D2D1_BITMAP_OPTIONS_CANNOT_DRAW, format);
  if (FAILED(dc->CreateBitmap(size, nullptr, 0, targetProps, &target)) ||
      FAILED(dc->CreateBitmap(size, nullptr, 0, cpuProps, &cpu)))
    return false;
  ComPtr<ID2D1Image> old;
  dc->GetTarget(&old);
  dc->SetTarget(target.Get());
  Access::Paint(menu);
  dc->SetTarget(old.Get());
  const D2D1_POINT_2U origin{0, 0};
  const D2D1_RECT_U all{0, 0, size.width, size.height};
  D2D1_MAPPED_RECT mapped{};
  if (FAILED(cpu->CopyFromBitmap(&origin, target.Get(), &all)) || FAILED(cpu->Map(D2D1_MAP_OPTIONS_READ, &mapped)))
    return false;
  out.width = int(size.width);
  out.height = int(size.height);
  out.px.resize(size_t(out.width) * out.height * 4);
  for (int y = 0; y < out.height; ++y)
    memcpy(&out.px[size_t(y) * out.width * 4], mapped.bits + size_t(y) * mapped.pitch, size_t(out.width) * 4);
  cpu->Unmap();
  return true;
}

void SavePng(const Picture& pic, const std::wstring& path) {
  IWICImagingFactory* wic = ui::GetContext()->WICFactory();
  ComPtr<IWICStream> stream;
  ComPtr<IWICBitmapEncoder> encoder;
  ComPtr<IWICBitmapFrameEncode> frame;
  WICPixelFormatGUID format = GUID_WICPixelFormat32bppPBGRA;
  if (FAILED(wic->CreateStream(&stream)) || FAILED(stream->InitializeFromFilename(path.c_str(), GENERIC_WRITE)) ||
      FAILED(wic->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder)) ||
      FAILED(encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache)) ||
      FAILED(encoder->CreateNewFrame(&frame, nullptr)) || FAILED(frame->Initialize(nullptr)) ||
      FAILED(frame->SetSize(UINT(pic.width), UINT(pic.height))) || FAILED(frame->SetPixelFormat(&format)))
    return;
  frame->WritePixels(UINT(pic.height), UINT(pic.width * 4), UINT(pic.px.size()), const_cast<uint8_t*>(pic.px.data()));
  frame->Commit();
  encoder->Commit();
}

// Counts pixels of a row band that differ from the background by more than `tolerance`.
int InkIn(const Picture& pic, int x0, int y0, int x1, int y1, std::array<int, 4> bg, int tolerance = 40) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const auto p = pic.At(x, y);
      if (std::abs(p[0] - bg[0]) + std::abs(p[1] - bg[1]) + std::abs(p[2] - bg[2]) > tolerance) ++n;
    }
  return n;
}

// ---- Metrics: no window needed ----

TEST(ContextMenuMetrics, WidthHeightAndColumnsFollowTheCharacterCounts) {
  ui::Renderer parser;
  ASSERT_TRUE(parser.Init());
  struct Case {
    const char* name;
    void (*fill)(ui::ContextMenu&, ui::Renderer*);
    float width, height;
    bool icon;
  };
  const Case cases[] = {
      {"empty", [](ui::ContextMenu&, ui::Renderer*) {}, 180, 8, false},
      {"separators only",
       [](ui::ContextMenu& m, ui::Renderer*) {
         m.AddSeparator();
         m.AddSeparator();
       },
       180, 26, false},
      {"40-unit label", [](ui::ContextMenu& m, ui::Renderer*) { m.AddItem(1, std::wstring(40, L'x')); }, 336, 40,
       false},
      // 32 icon column + 7.5 x 40 + (24 + 6.5 x 6) shortcut + 20 submenu mark + 24
      {"icon, shortcut and submenu",
       [](ui::ContextMenu& m, ui::Renderer* r) {
         m.AddItemEx(1, std::wstring(40, L'x'), L"Ctrl+O", kIcon, r);
         m.AddSeparator();
         m.AddSubmenu(L"More", NewMenu());
       },
       32 + 300 + 63 + 20 + 24, 8 + 32 + 9 + 32, true},
      {"icon that does not parse, or no renderer",
       [](ui::ContextMenu& m, ui::Renderer* r) {
         m.AddItemEx(1, std::wstring(40, L'x'), L"", "<svg>nothing</svg>", r);
         m.AddItemEx(2, L"b", L"", kIcon, nullptr);
       },
       336, 72, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui::ContextMenu m;
    c.fill(m, &parser);
    EXPECT_FLOAT_EQ(m.MenuWidth(), c.width);
    EXPECT_FLOAT_EQ(m.MenuHeight(), c.height);
    EXPECT_EQ(m.HasAnyIcon(), c.icon);
  }
}

TEST(ContextMenuMetrics, RowsHitTestWithSeparatorsAndMargins) {
  ui::ContextMenu m;
  m.AddItem(1, L"a");
  m.AddSeparator();
  m.AddItem(2, L"b");
  EXPECT_FLOAT_EQ(m.ItemRect(0).top, 4);
  EXPECT_FLOAT_EQ(m.ItemRect(1).top, 36);
  EXPECT_FLOAT_EQ(m.ItemRect(2).top, 45);
  EXPECT_FLOAT_EQ(m.ItemRect(2).bottom, 77);
  const struct {
    float x, y;
    int row;
  } hits[] = {{10, 3.9f, -1}, {10, 4, 0},   {10, 35.9f, 0}, {10, 36, 1},    {10, 45, 2},
              {10, 76.9f, 2}, {10, 77, -1}, {179.9f, 50, 2}, {180, 50, -1}, {-0.1f, 50, -1}};
  for (const auto& h : hits) EXPECT_EQ(m.HitTest(h.x, h.y), h.row) << h.x << "," << h.y;
  EXPECT_TRUE(m.Contains(10, 80.9f));
  EXPECT_FALSE(m.Contains(10, 81));

  // Ids and flags as the automation reads them.
  m.SetEnabled(0, false);  // the separator's id
  EXPECT_EQ(m.ItemIdAt(1), -1);
  EXPECT_FALSE(m.ItemEnabled(1));
  EXPECT_TRUE(m.ItemIsSeparator(1));
  EXPECT_FALSE(m.ItemIsSeparator(5));
  EXPECT_EQ(m.FindIndexById(0), -1);
  EXPECT_EQ(m.FindIndexById(2), 2);
  m.SetEnabled(2, false);
  EXPECT_FALSE(m.ItemEnabled(2));
}

// ---- With windows ----

class ContextMenuTest : public testsupport::ToolkitWindowTest {
 protected:
  void SetUp() override {
    ToolkitWindowTest::SetUp();
    ui::ContextMenu::SetAutoClose(false);
    WindowOptions options;
    options.title = L"owner";
    options.width = 500;
    options.height = 400;
    options.x = options.y = 60;
    ASSERT_TRUE(Open(options));
    owner = hwnd;
    Show();
    w->onMenu = [this](int id) { chosen.push_back(id); };
  }
  void TearDown() override {
    ui::ContextMenu::SetAutoClose(true);
    ToolkitWindowTest::TearDown();
  }
  // Delivers what is queued, WM_APP+100 to the owner included; bounded, never waits.
  void Pump() { testsupport::PumpOnce(nullptr, 500); }
  // Mouse messages in DIPs of the menu (96 DPI here).
  static void Move(const ui::ContextMenu& m, float x, float y) {
    testsupport::SendMove(m.PopupWindow(), int(x), int(y));
  }
  static void Release(const ui::ContextMenu& m, float x, float y) {
    testsupport::SendClick(m.PopupWindow(), int(x), int(y));
  }
  static float RowMid(const ui::ContextMenu& m, int row) {
    const D2D_RECT_F r = m.ItemRect(row);
    return (r.top + r.bottom) / 2;
  }
  // File: Open (10, icon, shortcut) | separator | Print (11, disabled) | Export > | Quit (12).
  // Export: PNG (20) | Recent >.   Recent: a.png (30) | b.png (31).
  void BuildCascade() {
    top = NewMenu();
    top->AddItemEx(10, L"Open", L"Ctrl+O", kIcon, w->GetRenderer());
    top->AddSeparator();
    top->AddItem(11, L"Print");
    top->SetEnabled(11, false);
    exportMenu = NewMenu();
    top->AddSubmenu(L"Export", exportMenu);
    top->AddItem(12, L"Quit");
    exportMenu->AddItem(20, L"PNG");
    recent = NewMenu();
    exportMenu->AddSubmenu(L"Recent", recent);
    recent->AddItem(30, L"a.png");
    recent->AddItem(31, L"b.png");
  }
  // Opens File at a client point of the owner, then Export and Recent by hovering their rows.
  void OpenCascade() {
    w->ShowMenu(top, 20, 20);
    ASSERT_TRUE(top->IsVisible());
    Move(*top, 30, RowMid(*top, 3));
    ASSERT_TRUE(exportMenu->IsVisible());
    Move(*exportMenu, 30, RowMid(*exportMenu, 1));
    ASSERT_TRUE(recent->IsVisible());
  }

  HWND owner = nullptr;
  std::vector<int> chosen;
  MenuPtr top, exportMenu, recent;
};

TEST_F(ContextMenuTest, OpensAsANonActivatingTopmostPopupOwnedByTheWindow) {
  BuildCascade();
  w->ShowMenu(top, 20, 20);
  const HWND popup = top->PopupWindow();
  ASSERT_TRUE(IsWindow(popup));
  EXPECT_TRUE(top->IsVisible());
  EXPECT_EQ(w->ActiveMenu(), top);
  EXPECT_EQ(ClassOf(popup), L"UiBexa_MenuPopup");
  EXPECT_TRUE(IsWindowVisible(popup));
  const LONG_PTR ex = GetWindowLongPtrW(popup, GWL_EXSTYLE);
  EXPECT_EQ(ex & (WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW | WS_EX_TOPMOST),
            WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW | WS_EX_TOPMOST);
  EXPECT_EQ(GetWindow(popup, GW_OWNER), owner);
  EXPECT_EQ(top->OwnerWindow(), owner);
  EXPECT_NE(GetForegroundWindow(), popup);

  POINT corner{20, 20};
  ClientToScreen(owner, &corner);
  const RECT r = WindowRect(popup);
  EXPECT_EQ(r.left, corner.x);
  EXPECT_EQ(r.top, corner.y);
  EXPECT_EQ(r.right - r.left, int(top->MenuWidth()));
  EXPECT_EQ(r.bottom - r.top, int(top->MenuHeight()));
  RECT client{};
  GetClientRect(popup, &client);
  EXPECT_EQ(client.right, r.right - r.left);  // borderless: the client area is the whole window
  EXPECT_EQ(client.bottom, r.bottom - r.top);
  EXPECT_EQ(top->HoverIndex(), -1);
  EXPECT_EQ(top->ClickedItemId(), -1);

  // A move or resize of the owner closes it, as does a press in the owner.
  SendMessageW(owner, WM_ENTERSIZEMOVE, 0, 0);
  EXPECT_FALSE(top->IsVisible());
  EXPECT_FALSE(IsWindow(popup));
  EXPECT_EQ(w->ActiveMenu(), nullptr);
  w->ShowMenu(top, 20, 20);
  const HWND second = top->PopupWindow();
  EXPECT_NE(KillTimer(second, 1), FALSE);  // the self-closing timer ran
  testsupport::SendDown(owner, 300, 300);
  EXPECT_FALSE(top->IsVisible());
  EXPECT_FALSE(IsWindow(second));
  Pump();
  EXPECT_TRUE(chosen.empty());
}

TEST_F(ContextMenuTest, HoverOpensSubmenusBesideTheRowAndAChoiceClosesTheWholeCascade) {
  BuildCascade();
  OpenCascade();
  const RECT topRect = WindowRect(top->PopupWindow());
  const RECT exportRect = WindowRect(exportMenu->PopupWindow());
  const RECT recentRect = WindowRect(recent->PopupWindow());
  EXPECT_EQ(exportRect.left, topRect.right);
  EXPECT_EQ(exportRect.top, topRect.top + int(top->ItemRect(3).top));
  EXPECT_EQ(recentRect.left, exportRect.right);
  EXPECT_EQ(recentRect.top, exportRect.top + int(exportMenu->ItemRect(1).top));
  EXPECT_EQ(top->OpenSubmenuIndex(), 3);
  EXPECT_EQ(exportMenu->OpenSubmenuIndex(), 1);
  EXPECT_EQ(recent->ParentMenu(), exportMenu);
  EXPECT_EQ(exportMenu->ParentMenu(), top);
  EXPECT_EQ(top->ParentMenu(), nullptr);
  // Submenus are owned by the top menu's owner, so their choice goes to the same window.
  EXPECT_EQ(GetWindow(recent->PopupWindow(), GW_OWNER), owner);
  const HWND popups[] = {top->PopupWindow(), exportMenu->PopupWindow(), recent->PopupWindow()};

  Release(*recent, 30, RowMid(*recent, 1));
  Pump();
  EXPECT_EQ(chosen, std::vector<int>{31});
  for (const auto& m : {top, exportMenu, recent}) EXPECT_FALSE(m->IsVisible());
  for (HWND p : popups) EXPECT_FALSE(IsWindow(p));
  EXPECT_EQ(recent->ClickedItemId(), 31);  // still readable after the close
  EXPECT_EQ(w->ActiveMenu(), nullptr);
  EXPECT_EQ(recent->ParentMenu(), nullptr);

  // Shown again, everything starts afresh.
  OpenCascade();
  EXPECT_EQ(recent->ClickedItemId(), -1);
  Release(*top, 30, RowMid(*top, 0));
  Pump();
  EXPECT_EQ(chosen, (std::vector<int>{31, 10}));
  for (const auto& m : {top, exportMenu, recent}) EXPECT_FALSE(m->IsVisible());
}

TEST_F(ContextMenuTest, HoverRulesForSeparatorsPlainAndDisabledRows) {
  BuildCascade();
  w->ShowMenu(top, 20, 20);
  Move(*top, 30, RowMid(*top, 0));
  EXPECT_EQ(top->HoverIndex(), 0);
  Move(*top, 30, RowMid(*top, 3));
  ASSERT_TRUE(exportMenu->IsVisible());
  const HWND exportPopup = exportMenu->PopupWindow();
  Move(*top, 30, RowMid(*top, 1));  // a separator: the submenu stays open
  EXPECT_EQ(top->HoverIndex(), 1);
  Move(*top, 30, 2);  // the top margin: likewise
  EXPECT_EQ(top->HoverIndex(), -1);
  EXPECT_EQ(exportMenu->PopupWindow(), exportPopup);
  Move(*top, 30, RowMid(*top, 3));  // the same row again opens nothing new
  EXPECT_EQ(exportMenu->PopupWindow(), exportPopup);
  Move(*top, 30, RowMid(*top, 2));  // a disabled plain row closes it
  EXPECT_FALSE(exportMenu->IsVisible());
  EXPECT_FALSE(IsWindow(exportPopup));
  EXPECT_EQ(top->OpenSubmenuIndex(), -1);

  Move(*top, 30, RowMid(*top, 3));
  ASSERT_TRUE(exportMenu->IsVisible());
  top->SetEnabled(-1, false);  // the submenu row, while its submenu is open
  Move(*top, 30, RowMid(*top, 3));
  EXPECT_FALSE(exportMenu->IsVisible());
  EXPECT_EQ(top->OpenSubmenuIndex(), -1);
  Move(*top, 30, RowMid(*top, 3));
  EXPECT_FALSE(exportMenu->IsVisible());

  SendMessageW(top->PopupWindow(), WM_MOUSELEAVE, 0, 0);
  EXPECT_EQ(top->HoverIndex(), -1);
  EXPECT_TRUE(top->IsVisible());
}

TEST_F(ContextMenuTest, ReleasesThatChooseNothingLeaveTheMenuOpen) {
  BuildCascade();
  w->ShowMenu(top, 20, 20);
  const struct {
    const char* what;
    float y;
  } misses[] = {{"separator", RowMid(*top, 1)},
                {"disabled item", RowMid(*top, 2)},
                {"submenu item", RowMid(*top, 3)},
                {"top margin", 2},
                {"bottom margin", top->MenuHeight() - 2}};
  for (const auto& miss : misses) {
    SCOPED_TRACE(miss.what);
    Release(*top, 30, miss.y);
    Pump();
    EXPECT_TRUE(top->IsVisible());
    EXPECT_TRUE(chosen.empty());
    EXPECT_EQ(top->ClickedItemId(), -1);
  }

  // An empty menu can be shown and every click in it does nothing.
  auto empty = NewMenu();
  w->ShowMenu(empty, 10, 10);
  ASSERT_TRUE(empty->IsVisible());
  Release(*empty, 10, 4);
  Pump();
  EXPECT_TRUE(empty->IsVisible());
  EXPECT_TRUE(chosen.empty());
}

// Menus take no keys and never take the keyboard: a click that chooses nothing leaves the owner
// active, and Escape there closes the open cascade before the window's key callback sees a key.
// Clicks and keys go through the system's queue, where activation is decided.
TEST_F(ContextMenuTest, EscapeInTheOwnerClosesTheOpenCascadeFirst) {
  std::vector<int> keys;
  w->onKey = [&keys](int vk) { keys.push_back(vk); };
  SetForegroundWindow(owner);
  ASSERT_TRUE(testsupport::PumpUntil([this] { return GetActiveWindow() == owner; }));
  BuildCascade();
  OpenCascade();
  const HWND popup = top->PopupWindow();
  testsupport::SystemClick(testsupport::ScreenPointOf(popup, 30, int(RowMid(*top, 1))));  // the separator
  testsupport::PumpFor(100);  // a while for the click to change something, which it may not
  EXPECT_EQ(GetActiveWindow(), owner);
  ASSERT_TRUE(top->IsVisible());

  testsupport::SystemKey(VK_ESCAPE);
  EXPECT_TRUE(testsupport::PumpUntil([this] { return !top->IsVisible(); }));
  for (const auto& m : {top, exportMenu, recent}) EXPECT_FALSE(m->IsVisible());
  EXPECT_EQ(w->ActiveMenu(), nullptr);
  EXPECT_TRUE(keys.empty());
  testsupport::SystemKey(VK_ESCAPE);
  EXPECT_TRUE(testsupport::PumpUntil([&keys] { return !keys.empty(); }));
  EXPECT_EQ(keys, std::vector<int>{VK_ESCAPE});
  Pump();
  EXPECT_TRUE(chosen.empty());
}

TEST_F(ContextMenuTest, IndexPathsWalkClosedSubmenusAndRefuseBadSteps) {
  BuildCascade();
  w->ShowMenu(top, 20, 20);
  const int p3[] = {3}, p31[] = {3, 1}, p311[] = {3, 1, 1}, p30[] = {3, 0}, p35[] = {3, 5}, p0[] = {0}, p1[] = {1};
  struct Count {
    const int* path;
    int depth, want;
  };
  for (const Count& c : {Count{p3, 0, 5}, Count{p3, 1, 2}, Count{p31, 2, 2}, Count{nullptr, 0, -1},
                         Count{p0, 1, -1}, Count{p1, 1, -1}, Count{p35, 2, -1}}) {
    EXPECT_EQ(top->ItemCountAtPath(c.path, c.depth), c.want) << "depth " << c.depth;
  }
  struct Id {
    const int* path;
    int length, want;
  };
  for (const Id& c : {Id{p311, 3, 31}, Id{p30, 2, 20}, Id{p1, 1, -1}, Id{p35, 2, -1}, Id{p3, 1, -1},
                      Id{p0, 0, -1}, Id{nullptr, 2, -1}}) {
    EXPECT_EQ(top->ItemIdAtPath(c.path, c.length), c.want) << "length " << c.length;
  }
  EXPECT_TRUE(top->HasSubmenuAtPath(p3, 1));
  EXPECT_TRUE(top->HasSubmenuAtPath(p31, 2));
  EXPECT_FALSE(top->HasSubmenuAtPath(p30, 2));
  EXPECT_FALSE(top->HasSubmenuAtPath(p3, 0));
  top->SetEnabled(-1, false);  // a path through a disabled submenu row leads nowhere
  EXPECT_FALSE(top->HasSubmenuAtPath(p31, 2));
  EXPECT_EQ(top->ItemCountAtPath(p3, 1), -1);
  EXPECT_EQ(top->ItemIdAtPath(p311, 3), -1);
  EXPECT_FALSE(top->SimulateClickPath(p311, 3));
  top->SetEnabled(-1, true);
  EXPECT_TRUE(top->IsVisible());  // the walks need no open submenu and open none
  EXPECT_FALSE(exportMenu->IsVisible());
  Pump();
  EXPECT_TRUE(chosen.empty());
}

TEST_F(ContextMenuTest, SimulatedClicksPostTheIdOnceAndClose) {
  BuildCascade();
  w->ShowMenu(top, 20, 20);
  for (int refused : {1, 2, 5, -1}) EXPECT_FALSE(top->SimulateClickIndex(refused)) << refused;
  const int bad1[] = {3, 0, 0}, bad2[] = {2}, bad3[] = {3, 9};
  EXPECT_FALSE(top->SimulateClickPath(nullptr, 1));
  EXPECT_FALSE(top->SimulateClickPath(bad2, 0));
  EXPECT_FALSE(top->SimulateClickPath(bad1, 3));  // PNG has no submenu
  EXPECT_FALSE(top->SimulateClickPath(bad2, 1));  // disabled
  EXPECT_FALSE(top->SimulateClickPath(bad3, 2));  // out of range
  Pump();
  EXPECT_TRUE(chosen.empty());
  EXPECT_TRUE(top->IsVisible());

  // A submenu row may be chosen: the menu posts its id, -1, and closes, but the window delivers
  // no negative id to the program.
  EXPECT_TRUE(top->SimulateClickIndex(3));
  Pump();
  EXPECT_TRUE(chosen.empty());
  EXPECT_FALSE(top->IsVisible());
  EXPECT_EQ(w->ActiveMenu(), nullptr);

  // A path to an item three levels down, with the cascade open: one post, three popups gone.
  OpenCascade();
  const HWND popups[] = {top->PopupWindow(), exportMenu->PopupWindow(), recent->PopupWindow()};
  const int deep[] = {3, 1, 0};
  EXPECT_TRUE(top->SimulateClickPath(deep, 3));
  Pump();
  EXPECT_EQ(chosen, (std::vector<int>{30}));
  EXPECT_EQ(recent->ClickedItemId(), 30);
  for (HWND p : popups) EXPECT_FALSE(IsWindow(p));
  for (const auto& m : {top, exportMenu, recent}) EXPECT_FALSE(m->IsVisible());

  // The same through the window's active menu, by id, as the automation does it.
  w->ShowMenu(top, 20, 20);
  const auto active = w->ActiveMenu();
  ASSERT_EQ(active, top);
  EXPECT_TRUE(active->SimulateClickIndex(active->FindIndexById(12)));
  Pump();
  EXPECT_EQ(chosen.back(), 12);
  EXPECT_EQ(w->ActiveMenu(), nullptr);
}

TEST_F(ContextMenuTest, PictureShowsRowsIconShortcutMarkSeparatorAndHover) {
  theme::SetMode(theme::Light);
  BuildCascade();
  w->ShowMenu(top, 20, 20);
  Move(*top, 30, RowMid(*top, 0));
  Picture pic;
  ASSERT_TRUE(Capture(*top, pic));
  if (const char* dir = std::getenv("TALVO_TEST_PNG_DIR")) {
    std::string d(dir);
    SavePng(pic, std::wstring(d.begin(), d.end()) + L"\\context_menu.png");
  }
  const int W = int(top->MenuWidth());
  ASSERT_EQ(pic.width, W);
  ASSERT_EQ(pic.height, int(top->MenuHeight()));
  const D2D1_COLOR_F bgf = theme::kToolbarBg();
  const auto bg = pic.At(W - 2, 1);
  EXPECT_NEAR(bg[2], bgf.r * 255, 2);
  EXPECT_NEAR(bg[1], bgf.g * 255, 2);
  EXPECT_NEAR(bg[0], bgf.b * 255, 2);

  const auto row = [&](int i) { return top->ItemRect(i); };
  const auto band = [&](int i, int x0, int x1) {
    return InkIn(pic, x0, int(row(i).top) + 2, x1, int(row(i).bottom) - 2, bg);
  };
  // Hover: a faint shade inside the row, none in the 4-DIP gutter.
  const auto hovered = pic.At(W - 8, int(RowMid(*top, 0)));
  EXPECT_LT(hovered[1], bg[1] - 6);
  EXPECT_NEAR(pic.At(2, int(RowMid(*top, 0)))[1], bg[1], 2);
  EXPECT_NEAR(pic.At(W - 8, int(RowMid(*top, 4)))[1], bg[1], 2);
  // Labels start after the 32-DIP icon column since one row has an icon.
  EXPECT_GT(band(0, 36, 90), 20);
  EXPECT_GT(band(4, 36, 90), 20);
  EXPECT_EQ(InkIn(pic, 4, int(row(4).top) + 2, 34, int(row(4).bottom) - 2, bg), 0);
  // The icon sits in its column on its own row only.
  EXPECT_GT(InkIn(pic, 12, int(row(0).top) + 8, 28, int(row(0).top) + 24, bg), 40);
  EXPECT_EQ(InkIn(pic, 12, int(row(3).top) + 8, 28, int(row(3).top) + 24, bg), 0);
  // Shortcut text right-aligned in its column; the submenu mark only on the submenu row.
  EXPECT_GT(band(0, W - 84, W - 12), 10);
  EXPECT_EQ(band(4, W - 84, W - 12), 0);
  EXPECT_GT(band(3, W - 20, W - 6), 3);
  EXPECT_EQ(band(4, W - 20, W - 6), 0);
  // Disabled text is paler than enabled text.
  EXPECT_LT(InkIn(pic, 36, int(row(2).top) + 2, 90, int(row(2).bottom) - 2, bg, 200),
            InkIn(pic, 36, int(row(4).top) + 2, 90, int(row(4).bottom) - 2, bg, 200));
  // The separator: one line between 8 and W - 8.
  const int lineY = int(row(1).top + 4);
  EXPECT_GT(InkIn(pic, 8, lineY, W - 8, lineY + 2, bg, 8), (W - 16) / 2);
  EXPECT_EQ(InkIn(pic, 0, lineY, 7, lineY + 2, bg, 8), 0);

  top->SetBgColor(D2D1::ColorF(0.8f, 0.1f, 0.1f, 1));
  ASSERT_TRUE(Capture(*top, pic));
  const auto custom = pic.At(W - 2, 1);
  EXPECT_NEAR(custom[2], 204, 2);
  EXPECT_NEAR(custom[1], 26, 2);
}

TEST_F(ContextMenuTest, ClosesItselfWhenAnotherWindowComesToTheFront) {
  BuildCascade();
  const HWND other = CreateWindowExW(0, L"STATIC", L"other", WS_POPUP | WS_VISIBLE, 700, 500, 100, 100, nullptr,
                                     nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_TRUE(other);
  OpenCascade();
  SetForegroundWindow(owner);
  if (GetForegroundWindow() != owner) {
    DestroyWindow(other);
    GTEST_SKIP() << "the foreground window cannot be set here";
  }
  ui::ContextMenu::SetAutoClose(true);
  const auto tick = [](const MenuPtr& m) { SendMessageW(m->PopupWindow(), WM_TIMER, 1, 0); };
  for (const auto& m : {recent, exportMenu, top}) tick(m);
  for (const auto& m : {top, exportMenu, recent}) EXPECT_TRUE(m->IsVisible());  // the owner is in front

  SetForegroundWindow(other);
  ASSERT_EQ(GetForegroundWindow(), other);
  ui::ContextMenu::SetAutoClose(false);
  for (const auto& m : {recent, exportMenu, top}) tick(m);
  for (const auto& m : {top, exportMenu, recent}) EXPECT_TRUE(m->IsVisible());  // switched off

  ui::ContextMenu::SetAutoClose(true);
  tick(recent);  // the deepest closes alone and its parent forgets it
  EXPECT_FALSE(recent->IsVisible());
  EXPECT_TRUE(exportMenu->IsVisible());
  EXPECT_EQ(exportMenu->OpenSubmenuIndex(), -1);
  tick(top);
  EXPECT_FALSE(top->IsVisible());
  EXPECT_FALSE(exportMenu->IsVisible());
  Pump();
  EXPECT_TRUE(chosen.empty());
  DestroyWindow(other);
}

TEST_F(ContextMenuTest, LeftButtonHeldInsideTheCascadeKeepsItAndOutsideClosesIt) {
  BuildCascade();
  OpenCascade();
  const auto button = [](DWORD flag) {
    INPUT in{};
    in.type = INPUT_MOUSE;
    in.mi.dwFlags = flag;
    SendInput(1, &in, sizeof(in));
  };
  const RECT inner = WindowRect(recent->PopupWindow());
  SetCursorPos(inner.left + 5, inner.top + 5);
  button(MOUSEEVENTF_LEFTDOWN);
  if (!(GetAsyncKeyState(VK_LBUTTON) & 0x8000)) {
    button(MOUSEEVENTF_LEFTUP);
    GTEST_SKIP() << "injected button state is not visible here";
  }
  ui::ContextMenu::SetAutoClose(true);
  for (const auto& m : {top, exportMenu, recent}) SendMessageW(m->PopupWindow(), WM_TIMER, 1, 0);
  for (const auto& m : {top, exportMenu, recent}) EXPECT_TRUE(m->IsVisible());

  RECT ownerRect = WindowRect(owner);
  SetCursorPos(ownerRect.right - 5, ownerRect.bottom - 5);  // on the owner, clear of every popup
  SendMessageW(top->PopupWindow(), WM_TIMER, 1, 0);
  for (const auto& m : {top, exportMenu, recent}) EXPECT_FALSE(m->IsVisible());
  button(MOUSEEVENTF_LEFTUP);
  Pump();
  EXPECT_TRUE(chosen.empty());
}

// ---- Failure paths ----

TEST_F(ContextMenuTest, SubmenuOutlivesTheMenuThatOpenedIt) {
  auto sub = NewMenu();
  sub->AddItem(50, L"kept");
  sub->AddItem(51, L"also kept");
  auto parent = NewMenu();
  parent->AddSubmenu(L"Sub", sub);
  parent->ShowPopup(owner, 100, 100);
  Move(*parent, 30, RowMid(*parent, 0));
  ASSERT_TRUE(sub->IsVisible());
  ASSERT_EQ(sub->ParentMenu(), parent);
  const HWND subPopup = sub->PopupWindow();
  const HWND parentPopup = parent->PopupWindow();

  parent.reset();  // the last holder lets go while both are open
  EXPECT_FALSE(IsWindow(parentPopup));
  EXPECT_FALSE(IsWindow(subPopup));
  EXPECT_FALSE(sub->IsVisible());
  EXPECT_EQ(sub->ParentMenu(), nullptr);

  // Shown on its own now: the self-closing check and a choice walk up from it, and must find
  // nothing above (freed memory is overwritten in this program, so a stale walk would crash).
  w->ShowMenu(sub, 30, 30);
  ASSERT_TRUE(sub->IsVisible());
  EXPECT_EQ(sub->ParentMenu(), nullptr);
  SetForegroundWindow(owner);
  ui::ContextMenu::SetAutoClose(true);
  SendMessageW(sub->PopupWindow(), WM_TIMER, 1, 0);
  ui::ContextMenu::SetAutoClose(false);
  Release(*sub, 30, RowMid(*sub, 1));
  Pump();
  EXPECT_EQ(chosen, std::vector<int>{51});
  EXPECT_FALSE(sub->IsVisible());
}

TEST_F(ContextMenuTest, SharedSubmenuFollowsTheMenuThatOpenedItLast) {
  auto shared = NewMenu();
  shared->AddItem(60, L"shared");
  auto a = NewMenu();
  auto b = NewMenu();
  a->AddSubmenu(L"From A", shared);
  b->AddSubmenu(L"From B", shared);
  w->ShowMenu(a, 10, 10);
  Move(*a, 30, RowMid(*a, 0));
  const HWND underA = shared->PopupWindow();
  ASSERT_TRUE(IsWindow(underA));

  b->ShowPopup(owner, 600, 100);
  Move(*b, 30, RowMid(*b, 0));
  EXPECT_EQ(shared->ParentMenu(), b);
  EXPECT_FALSE(IsWindow(underA));  // one popup per menu, never two
  EXPECT_EQ(a->OpenSubmenuIndex(), -1);
  EXPECT_EQ(b->OpenSubmenuIndex(), 0);
  a->Close();  // A no longer names it: closing A leaves it open under B
  EXPECT_TRUE(shared->IsVisible());

  b.reset();
  EXPECT_FALSE(shared->IsVisible());
  w->ShowMenu(a, 10, 10);
  Move(*a, 30, RowMid(*a, 0));
  ASSERT_EQ(shared->ParentMenu(), a);
  Release(*shared, 30, RowMid(*shared, 0));
  Pump();
  EXPECT_EQ(chosen, std::vector<int>{60});
  EXPECT_FALSE(a->IsVisible());
}

TEST_F(ContextMenuTest, MenuThatContainsItselfOpensNoCycle) {
  auto loop = NewMenu();
  loop->AddSubmenu(L"Again", loop);
  loop->ShowPopup(owner, 50, 50);
  Move(*loop, 30, RowMid(*loop, 0));
  EXPECT_TRUE(loop->IsVisible());
  EXPECT_EQ(loop->OpenSubmenuIndex(), -1);
  loop->Close();
}

TEST_F(ContextMenuTest, PlacedInsideTheWorkAreaOfItsMonitor) {
  BuildCascade();
  const auto workAt = [](int x, int y) {
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    GetMonitorInfoW(MonitorFromPoint(POINT{x, y}, MONITOR_DEFAULTTONEAREST), &info);
    return info.rcWork;
  };
  const int w0 = int(top->MenuWidth()), h0 = int(top->MenuHeight());
  const RECT work = workAt(0, 0);
  const struct {
    int x, y;
    LONG left, top;
  } cases[] = {{100, 120, 100, 120},
               {5000, 5000, work.right - w0, work.bottom - h0},
               {-300, -200, work.left, work.top},
               {int(work.right) - 10, 50, work.right - w0, 50}};
  for (const auto& c : cases) {
    top->ShowPopup(owner, c.x, c.y);
    const RECT r = WindowRect(top->PopupWindow());
    EXPECT_EQ(r.left, c.left) << c.x << "," << c.y;
    EXPECT_EQ(r.top, c.top) << c.x << "," << c.y;
    top->Close();
  }
}

// Wine keeps the monitors' work areas to the display driver, so there this only runs on Windows.
TEST_F(ContextMenuTest, WorkAreaSmallerThanTheScreenIsKeptClear) {
  BuildCascade();
  RECT saved{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &saved, 0);
  RECT smaller{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN) - 48};  // a taskbar, say
  SystemParametersInfoW(SPI_SETWORKAREA, 0, &smaller, 0);
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &info);
  const bool taken = info.rcWork.bottom == smaller.bottom;
  if (taken) {
    top->ShowPopup(owner, 10, 5000);
    EXPECT_EQ(WindowRect(top->PopupWindow()).bottom, smaller.bottom);
    top->Close();
  }
  SystemParametersInfoW(SPI_SETWORKAREA, 0, &saved, 0);
  if (!taken) GTEST_SKIP() << "the work area cannot be changed here";
}

TEST_F(ContextMenuTest, APopupThatCannotBeCreatedLeavesTheMenuClosed) {
  BuildCascade();
  const HWND gone = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                    GetModuleHandleW(nullptr), nullptr);
  DestroyWindow(gone);
  EXPECT_FALSE(top->ShowPopup(gone, 10, 10));  // an owner that no longer exists
  EXPECT_FALSE(top->IsVisible());
  EXPECT_EQ(top->PopupWindow(), nullptr);
  top->Close();

  w->ShowMenu(top, 20, 20);  // and it opens normally afterwards
  EXPECT_TRUE(top->IsVisible());
  EXPECT_EQ(w->ActiveMenu(), top);
}

TEST_F(ContextMenuTest, ClassRegistrationIsRetriedAfterAFailure) {
  BuildCascade();
  const HINSTANCE program = GetModuleHandleW(nullptr);
  // Start from an unregistered class, then let someone else hold the name for a while.
  UnregisterClassW(L"UiBexa_MenuPopup", program);
  Access::ClassRegistered() = false;
  WNDCLASSEXW squatter{};
  squatter.cbSize = sizeof(squatter);
  squatter.lpfnWndProc = DefWindowProcW;
  squatter.hInstance = program;
  squatter.lpszClassName = L"UiBexa_MenuPopup";
  ASSERT_NE(RegisterClassExW(&squatter), 0);

  w->ShowMenu(top, 20, 20);
  EXPECT_FALSE(top->IsVisible());
  EXPECT_EQ(top->PopupWindow(), nullptr);
  EXPECT_FALSE(Access::ClassRegistered());
  EXPECT_EQ(w->ActiveMenu(), nullptr) << "the window keeps no menu that never opened";

  ASSERT_TRUE(UnregisterClassW(L"UiBexa_MenuPopup", program));
  w->ShowMenu(top, 20, 20);
  ASSERT_TRUE(top->IsVisible());
  EXPECT_TRUE(Access::ClassRegistered());
  Move(*top, 30, RowMid(*top, 4));  // the menu's own window procedure answers
  EXPECT_EQ(top->HoverIndex(), 4);
}

TEST_F(ContextMenuTest, OwnerOrMenuGoingAwayTakesThePopupsWithIt) {
  BuildCascade();
  const HWND plainOwner = CreateWindowExW(0, L"STATIC", L"owner", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr,
                                          nullptr, GetModuleHandleW(nullptr), nullptr);
  top->ShowPopup(plainOwner, 100, 100);
  Move(*top, 30, RowMid(*top, 3));
  ASSERT_TRUE(exportMenu->IsVisible());
  DestroyWindow(plainOwner);  // the system destroys the owned popups with it
  EXPECT_FALSE(top->IsVisible());
  EXPECT_FALSE(exportMenu->IsVisible());
  EXPECT_EQ(top->PopupWindow(), nullptr);
  EXPECT_EQ(exportMenu->PopupWindow(), nullptr);
  top->Close();

  auto lone = NewMenu();
  lone->AddItem(1, L"one");
  lone->ShowPopup(owner, 100, 100);
  const HWND popup = lone->PopupWindow();
  ASSERT_TRUE(IsWindow(popup));
  lone.reset();
  EXPECT_FALSE(IsWindow(popup));
}

}  // namespace
