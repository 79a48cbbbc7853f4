// The pipe thread in this process, posting to a window of the test: one text per connection,
// over-long and over-wide messages dropped whole, a NUL cutting the text, a newer text replacing
// one not taken, a silent client not holding up the stop, a client that came and went before the
// server waited, and the pipe's security (the current user alone). Shares the pipe name with every
// viewer, so it runs under the "viewer_pipe" lock.
#include <gtest/gtest.h>
#include <windows.h>
#include <aclapi.h>

#include <string>

#include "tests/viewer/app/control/pipe_client.h"
#include "viewer/app/control/command_pipe.h"
#include "viewer/app/main/main_wnd_proc.h"

namespace {

class CommandPipeTest : public testing::Test {
 protected:
  void SetUp() override {
    window_ = CreateWindowExW(0, L"STATIC", L"pipe test", 0, 0, 0, 10, 10, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(window_, nullptr);
    wchar_t drain[kCommandUnits];
    command_pipe_take(drain);
    command_pipe_start(window_);
    ASSERT_TRUE(viewertest::wait_for_next_instance());
  }
  void TearDown() override {
    command_pipe_join();
    DestroyWindow(window_);
  }

  // Waits for WM_IPC_COMMAND and takes the text; "<none>" when nothing came within `ms`.
  std::wstring Next(DWORD ms = 30000) {
    const DWORD end = GetTickCount() + ms;
    MSG msg;
    while (GetTickCount() < end) {
      if (PeekMessageW(&msg, window_, WM_IPC_COMMAND, WM_IPC_COMMAND, PM_REMOVE)) {
        wchar_t text[kCommandUnits];
        return command_pipe_take(text) ? text : L"<empty>";
      }
      Sleep(5);
    }
    return L"<none>";
  }

  HWND window_ = nullptr;
};

TEST_F(CommandPipeTest, EachConnectionHandsOneTextOver) {
  ASSERT_TRUE(viewertest::send_bytes("next"));
  EXPECT_EQ(Next(), L"next");
  ASSERT_TRUE(viewertest::send_bytes("open:C:\\\xE5\x9B\xBE\\a b.png\r\n"));
  EXPECT_EQ(Next(), L"open:C:\\\x56fe\\a b.png\r\n");
  // A second WM_IPC_COMMAND for a text already taken finds nothing.
  wchar_t text[kCommandUnits];
  EXPECT_FALSE(command_pipe_take(text));
}

TEST_F(CommandPipeTest, OverLongOverWideAndEmptyMessagesAreDroppedWhole) {
  ASSERT_TRUE(viewertest::send_bytes("zoom:2" + std::string(2042, ' ')));  // 2048 bytes
  ASSERT_TRUE(viewertest::wait_for_next_instance());
  ASSERT_TRUE(viewertest::send_bytes("zoom:3" + std::string(514, ' ')));  // 520 units with the terminator
  ASSERT_TRUE(viewertest::wait_for_next_instance());
  ASSERT_TRUE(viewertest::send_bytes(std::string("\0quit", 5)));  // empty once cut at the NUL
  ASSERT_TRUE(viewertest::wait_for_next_instance());
  EXPECT_EQ(Next(300), L"<none>");  // a while for a text that may not come

  ASSERT_TRUE(viewertest::send_bytes("zoom:4" + std::string(2041, ' ')));  // 2047 bytes but 2047 units
  ASSERT_TRUE(viewertest::wait_for_next_instance());
  ASSERT_TRUE(viewertest::send_bytes("zoom:5" + std::string(513, ' ')));  // 519 units: the most that fits
  EXPECT_EQ(Next(), L"zoom:5" + std::wstring(513, L' '));
}

TEST_F(CommandPipeTest, ANulEndsTheTextAndANewerTextReplacesAnUntakenOne) {
  ASSERT_TRUE(viewertest::send_bytes(std::string("ne\0xt", 5)));
  ASSERT_TRUE(viewertest::wait_for_next_instance());
  ASSERT_TRUE(viewertest::send_bytes("prev"));
  ASSERT_TRUE(viewertest::wait_for_next_instance());
  EXPECT_EQ(Next(), L"prev");
  // "ne" never runs: the second message finds the buffer already emptied.
  EXPECT_EQ(Next(), L"<empty>");
}

TEST_F(CommandPipeTest, OnlyTheFirstMessageOfAConnectionIsRead) {
  win::UniqueHandle h = viewertest::connect_pipe();
  ASSERT_TRUE(h);
  DWORD written = 0;
  WriteFile(h.get(), "next", 4, &written, nullptr);
  WriteFile(h.get(), "quit", 4, &written, nullptr);
  h.reset();
  EXPECT_EQ(Next(), L"next");
  EXPECT_EQ(Next(300), L"<none>");  // a while for a text that may not come
}

TEST_F(CommandPipeTest, ASilentClientDoesNotHoldUpTheStop) {
  win::UniqueHandle h = viewertest::connect_pipe();
  ASSERT_TRUE(h);
  Sleep(100);  // the thread now waits for the message
  const DWORD t0 = GetTickCount();
  command_pipe_join();
  EXPECT_LT(GetTickCount() - t0, 5000u);
  h.reset();
  // Stopped: nobody serves the name any more.
  EXPECT_FALSE(WaitNamedPipeW(viewertest::kPipeName, 200));
}

TEST_F(CommandPipeTest, StopsPromptlyWithoutAClient) {
  const DWORD t0 = GetTickCount();
  command_pipe_join();
  EXPECT_LT(GetTickCount() - t0, 5000u);
}

// A client can connect between the server's creating an instance and its waiting for a client,
// and even write its command and close in that moment: the command must still be read.
TEST(CommandPipeAccept, AClientThatCameBeforeTheWaitIsTakenEvenWhenItHasGone) {
  const wchar_t* name = L"\\\\.\\pipe\\talvo_view_accept_test";
  for (const bool closedFirst : {false, true}) {
    SCOPED_TRACE(closedFirst ? "client wrote and closed" : "client still connected");
    const win::UniqueHandle pipe(CreateNamedPipeW(name, PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED,
                                                  PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT, 1, 0, 4096,
                                                  100, nullptr));
    ASSERT_TRUE(pipe);
    win::UniqueHandle client(CreateFileW(name, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(client);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(client.get(), "open:x", 6, &written, nullptr));
    if (closedFirst) client.reset();

    const win::UniqueHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    OVERLAPPED ov{};
    ov.hEvent = event.get();
    bool stopping = false;
    EXPECT_TRUE(command_pipe_accept(pipe.get(), ov, &stopping));
    EXPECT_FALSE(stopping);
    char text[16] = {};
    DWORD got = 0;
    if (!ReadFile(pipe.get(), text, sizeof text - 1, &got, &ov)) {
      ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING));
      ASSERT_TRUE(GetOverlappedResult(pipe.get(), &ov, &got, TRUE));
    }
    EXPECT_STREQ(text, "open:x");
    DisconnectNamedPipe(pipe.get());
  }
}

TEST(CommandPipeSecurity, OnlyTheCurrentUserIsAllowed) {
  win::UniqueLocal<PSECURITY_DESCRIPTOR> sd = command_pipe_security();
  ASSERT_TRUE(sd);
  BOOL present = FALSE, defaulted = FALSE;
  PACL dacl = nullptr;
  ASSERT_TRUE(GetSecurityDescriptorDacl(sd.get(), &present, &dacl, &defaulted));
  ASSERT_TRUE(present);
  ASSERT_NE(dacl, nullptr);  // a null DACL would let everyone in
  ASSERT_EQ(dacl->AceCount, 1);
  ACCESS_ALLOWED_ACE* ace = nullptr;
  ASSERT_TRUE(GetAce(dacl, 0, reinterpret_cast<void**>(&ace)));
  EXPECT_EQ(ace->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);

  win::UniqueHandle token;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.put()));
  BYTE buffer[256];
  DWORD size = 0;
  ASSERT_TRUE(GetTokenInformation(token.get(), TokenUser, buffer, sizeof(buffer), &size));
  EXPECT_TRUE(EqualSid(reinterpret_cast<PSID>(&ace->SidStart), reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid));
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  ASSERT_TRUE(GetSecurityDescriptorControl(sd.get(), &control, &revision));
  EXPECT_TRUE(control & SE_DACL_PROTECTED);
}

}  // namespace
