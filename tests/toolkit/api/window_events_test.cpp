// Window events through the flat interface's callbacks: each reaches the program with the window
// id and its own user pointer, a second registration replaces the first and null removes it; and
// invoke-sync from the UI thread and from a worker.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/shell_drop.h"
#include "tests/toolkit/api/api_test_util.h"

namespace {

using namespace apitest;

using WindowEventsTest = ApiTest;

// What one registration saw: the window ids and values it was called with.
struct Seen {
  std::vector<uint64_t> windows;
  std::vector<int> ints;
  std::vector<float> floats;
  std::vector<std::wstring> texts;
};

// Records only the window id, so a test can tell which registration each close reached.
void OnClose(uint64_t window, void* user) { static_cast<Seen*>(user)->windows.push_back(window); }
// Width goes in before height, so after any number of resizes the last two entries of ints are the
// newest client size.
void OnResize(uint64_t window, int width, int height, void* user) {
  auto* s = static_cast<Seen*>(user);
  s->windows.push_back(window);
  s->ints.insert(s->ints.end(), {width, height});
}
void OnDrop(uint64_t window, const wchar_t* path, void* user) {
  auto* s = static_cast<Seen*>(user);
  s->windows.push_back(window);
  s->texts.push_back(path);
}
void OnKey(uint64_t window, int key, void* user) {
  auto* s = static_cast<Seen*>(user);
  s->windows.push_back(window);
  s->ints.push_back(key);
}
// Routes a menu item id through OnKey, so it lands in ints exactly as a key code would.
void OnMenu(uint64_t window, int item, void* user) { OnKey(window, item, user); }
// The x then y pair is appended to floats, so two clicks yield four floats in call order.
void OnRightClick(uint64_t window, float x, float y, void* user) {
  auto* s = static_cast<Seen*>(user);
  s->windows.push_back(window);
  s->floats.insert(s->floats.end(), {x, y});
}

// Window a is registered twice, so only the second Seen may hear its close; b keeps the first
// Seen, and is then destroyed through the interface, which must not fire the close callback.
TEST_F(WindowEventsTest, CloseCallbackRunsBeforeTheWindowIsDestroyed) {
  const uint64_t a = Open(), b = Open();
  Seen first, second;
  ui_window_on_close(a, &OnClose, &first);
  ui_window_on_close(a, &OnClose, &second);  // replaces
  ui_window_on_close(b, &OnClose, &first);
  const HWND ha = ui_window_hwnd(a);
  // SendMessageW runs the window procedure before returning, so the callback and the destruction
  // have both finished when the expectations below run.
  SendMessageW(ha, WM_CLOSE, 0, 0);
  EXPECT_TRUE(first.windows.empty());
  EXPECT_EQ(second.windows, std::vector<uint64_t>{a});
  EXPECT_FALSE(IsWindow(ha)) << "the callback cannot keep the window open";
  // Once the window has closed, its id no longer resolves to a handle.
  EXPECT_EQ(ui_window_hwnd(a), nullptr);

  ui_window_destroy(b);
  EXPECT_TRUE(first.windows.empty()) << "destroying does not call the close callback";
}

// Each kind of registration is made and then cleared with a null function, once with the user
// pointer still given and once with it null.
TEST_F(WindowEventsTest, NullCallbackRemovesTheRegistration) {
  const uint64_t window = Open();
  Seen seen;
  ui_window_on_key(window, &OnKey, &seen);
  ui_window_on_key(window, nullptr, &seen);
  ui_window_on_close(window, &OnClose, &seen);
  ui_window_on_close(window, nullptr, nullptr);
  const HWND h = ui_window_hwnd(window);
  // F5 is a key the window leaves unused, since the key test below sees it, so only the removed
  // registration explains its absence here.
  SendMessageW(h, WM_KEYDOWN, VK_F5, 0);
  SendMessageW(h, WM_CLOSE, 0, 0);
  EXPECT_TRUE(seen.windows.empty());
  EXPECT_FALSE(IsWindow(h));
}

TEST_F(WindowEventsTest, ResizeReportsTheClientSizeInPixels) {
  const uint64_t window = Open();
  Seen seen;
  ui_window_on_resize(window, &OnResize, &seen);
  // The 20 x 20 minimum keeps the later 300 x 150 pixel size from being raised to the window's
  // default minimum.
  ui_window_set_min_size(window, 20, 20);
  const HWND h = ui_window_hwnd(window);
  // The callback reports exactly the outer size set here, 500 x 420, so in this setup the client
  // area covers the whole window.
  SetWindowPos(h, nullptr, 0, 0, 500, 420, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  ASSERT_FALSE(seen.windows.empty());
  EXPECT_EQ(seen.windows.back(), window);
  EXPECT_EQ(seen.ints[seen.ints.size() - 2], 500);
  EXPECT_EQ(seen.ints.back(), 420);

  // At 144 DPI the scale is 1.5, so 200 x 100 DIPs become 300 x 150 pixels in the callback.
  SetWindowDpi(h, 144);
  // Earlier resize calls are dropped, so the size check below sees exactly one callback, made by
  // set_size.
  seen.ints.clear();
  ui_window_set_size(window, 200, 100);
  ASSERT_EQ(seen.ints.size(), 2u);
  EXPECT_EQ(seen.ints[0], 300) << "pixels, not DIPs";
  EXPECT_EQ(seen.ints[1], 150);
}

TEST_F(WindowEventsTest, DropReportsEveryPathInOrder) {
  const uint64_t window = Open();
  Seen seen;
  ui_window_on_drop(window, &OnDrop, &seen);
  // 3 + 240 + 6 gives a 249-character path.
  const std::wstring longPath = L"C:\\" + std::wstring(240, L'd') + L"\\x.png";
  const std::vector<std::wstring> paths = {L"C:\\pics\\one.jpg", L"D:\\\u56fe\u7247\\two.png", longPath};
  SendMessageW(ui_window_hwnd(window), WM_DROPFILES, reinterpret_cast<WPARAM>(testsupport::MakeShellDrop(paths)), 0);
  EXPECT_EQ(seen.texts, paths);
  // Each path gives its own callback, and every one carries the same window id.
  EXPECT_EQ(seen.windows, std::vector<uint64_t>(3, window));
}

// A key taken by a registered shortcut, and a key sent as WM_SYSKEYDOWN, both stay away from the
// key callback; F5 and the right arrow pass through in the order they were sent.
TEST_F(WindowEventsTest, KeyCallbackGetsOnlyKeysTheWindowLeftUnused) {
  const uint64_t window = Open();
  Seen seen;
  ui_window_on_key(window, &OnKey, &seen);
  bool shortcutRan = false;
  // Registering on the implementation object makes 'B' with modifier 0 a shortcut the window
  // consumes.
  Impl(window)->RegisterShortcut(0, 'B', [&] { shortcutRan = true; });
  const HWND h = ui_window_hwnd(window);
  SendMessageW(h, WM_KEYDOWN, VK_F5, 0);
  SendMessageW(h, WM_KEYDOWN, 'B', 0);
  SendMessageW(h, WM_SYSKEYDOWN, 'C', 0);
  SendMessageW(h, WM_KEYDOWN, VK_RIGHT, 0);
  EXPECT_TRUE(shortcutRan);
  EXPECT_EQ(seen.ints, (std::vector<int>{VK_F5, VK_RIGHT}));
  EXPECT_EQ(seen.windows, std::vector<uint64_t>(2, window));
}

TEST_F(WindowEventsTest, RightClickReportsDips) {
  const uint64_t window = Open();
  Seen seen;
  ui_window_on_right_click(window, &OnRightClick, &seen);
  const HWND h = ui_window_hwnd(window);
  // At 96 DPI, client pixels and DIPs are the same, so (30, 45) is reported unchanged.
  SendMessageW(h, WM_RBUTTONUP, 0, MAKELPARAM(30, 45));
  SetWindowDpi(h, 144);
  // At 144 DPI the same pixels are divided by 1.5 and give (20, 30).
  SendMessageW(h, WM_RBUTTONUP, 0, MAKELPARAM(30, 45));
  EXPECT_EQ(seen.floats, (std::vector<float>{30, 45, 20, 30}));
  EXPECT_EQ(seen.windows, std::vector<uint64_t>(2, window));
}

TEST_F(WindowEventsTest, MenuMessageReachesTheMenuCallbackThroughTheLoop) {
  const uint64_t a = Open(), b = Open();
  Seen seenA, seenB;
  ui_window_on_menu(a, &OnMenu, &seenA);
  ui_window_on_menu(b, &OnMenu, &seenB);
  // PostMessageW only queues the message, so nothing is delivered until PumpUntil runs the message
  // loop.
  PostMessageW(ui_window_hwnd(a), kMenuChosen, 42, 0);
  // A negative id (a submenu row's) is no command: it is not delivered.
  PostMessageW(ui_window_hwnd(b), kMenuChosen, WPARAM(INT_PTR(-3)), 0);
  // The -3 was queued ahead of 7, so if it were delivered it would show up before 7 in seenB.ints.
  PostMessageW(ui_window_hwnd(b), kMenuChosen, 7, 0);
  ASSERT_TRUE(PumpUntil([&] { return !seenA.ints.empty() && !seenB.ints.empty(); }));
  EXPECT_EQ(seenA.ints, std::vector<int>{42});
  EXPECT_EQ(seenA.windows, std::vector<uint64_t>{a});
  EXPECT_EQ(seenB.ints, std::vector<int>{7});
  EXPECT_EQ(seenB.windows, std::vector<uint64_t>{b});
}

// ---- Invoke-sync ----

struct Call {
  // Both fields are atomic because worker threads write them while the test thread reads them.
  std::atomic<DWORD> thread{0};
  std::atomic<int> runs{0};
};

// Stores the thread the function ran on and counts the runs, so a test can check both where it ran
// and whether it ran.
void Record(void* user) {
  auto* call = static_cast<Call*>(user);
  call->thread = GetCurrentThreadId();
  ++call->runs;
}

TEST_F(WindowEventsTest, InvokeSyncOnTheUiThreadRunsAtOnce) {
  const uint64_t window = Open();
  Call call;
  ui_window_invoke_sync(window, &Record, &call);
  EXPECT_EQ(call.runs, 1);
  EXPECT_EQ(call.thread, GetCurrentThreadId());
  // A null function, an id that names no window and the id 0 each run nothing, so the count stays
  // at 1.
  ui_window_invoke_sync(window, nullptr, &call);
  ui_window_invoke_sync(window + 1, &Record, &call);
  ui_window_invoke_sync(0, &Record, &call);
  EXPECT_EQ(call.runs, 1);
}

TEST_F(WindowEventsTest, InvokeSyncFromAWorkerRunsOnTheUiThreadBeforeReturning) {
  const uint64_t window = Open();
  Call call;
  std::atomic<bool> returned{false};
  std::atomic<int> runsAtReturn{-1};
  std::thread worker([&] {
    ui_window_invoke_sync(window, &Record, &call);
    runsAtReturn = call.runs.load();
    returned = true;
  });
  // The UI thread has to pump messages for the worker's call to be served, and the wait gives up
  // after 30000 ms.
  const bool done = PumpUntil([&] { return returned.load(); }, 30000);
  // Joining before ASSERT_TRUE means a failed assertion never destroys a std::thread that is still
  // joinable, which would call std::terminate.
  worker.join();
  ASSERT_TRUE(done);
  EXPECT_EQ(runsAtReturn, 1) << "returns only after fn ran";
  EXPECT_EQ(call.thread, GetCurrentThreadId()) << "fn ran on the UI thread";
}

TEST_F(WindowEventsTest, InvokeSyncFromAWorkerForAGoneWindowRunsNothing) {
  const uint64_t window = Open(), other = Open();
  ui_window_destroy(window);
  Call call;
  // Nothing is pumped here: a call that waited for the UI thread would never return.
  std::thread worker([&] {
    ui_window_invoke_sync(window, &Record, &call);
    // other + 100 names no window, and the null function on a live window is also skipped.
    ui_window_invoke_sync(other + 100, &Record, &call);
    ui_window_invoke_sync(other, nullptr, &call);
  });
  worker.join();
  EXPECT_EQ(call.runs, 0);

  // A shutdown followed by a fresh init opens a new window, so the old id can be checked against
  // the new set of windows.
  ui_shutdown();
  ASSERT_EQ(ui_init(), 0);
  const uint64_t fresh = Open();
  // join blocks without pumping, so this line returns only if the stale id is turned away without
  // waiting for the UI thread.
  std::thread late([&] { ui_window_invoke_sync(other, &Record, &call); });
  late.join();
  EXPECT_EQ(call.runs, 0) << "an id from before the shutdown names no window";
  EXPECT_NE(ui_window_hwnd(fresh), nullptr);
}

}  // namespace
