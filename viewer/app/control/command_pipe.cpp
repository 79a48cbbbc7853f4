#include "viewer/app/control/command_pipe.h"

#include <sddl.h>

#include <atomic>
#include <cwchar>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "viewer/app/main/main_wnd_proc.h"

namespace {

constexpr DWORD kMaxMessage = 2047;

std::mutex g_buffer_lock;
wchar_t g_buffer[kCommandUnits] = L"";

std::atomic<bool> g_run{false};
std::thread g_thread;
win::UniqueHandle g_stop_event;  // manual reset; owned by the UI thread, outlives the thread

// Waits for the overlapped operation or the stop event. True when the operation completed
// (successfully or not: *ok and *error tell); false when stopping, with the operation cancelled.
bool wait_io(HANDLE pipe, OVERLAPPED& ov, DWORD* bytes, bool* ok, DWORD* error) {
  HANDLE events[2] = {ov.hEvent, g_stop_event.get()};
  const DWORD waited = WaitForMultipleObjects(2, events, FALSE, INFINITE);
  if (waited != WAIT_OBJECT_0) {
    CancelIo(pipe);
    DWORD ignored = 0;
    GetOverlappedResult(pipe, &ov, &ignored, TRUE);
    return false;
  }
  *ok = GetOverlappedResult(pipe, &ov, bytes, FALSE) != FALSE;
  *error = *ok ? 0 : GetLastError();
  return true;
}

// Reads one message; 0 bytes when it failed, was empty or was longer than kMaxMessage.
DWORD read_message(HANDLE pipe, OVERLAPPED& ov, char* buffer, bool* stopping) {
  ResetEvent(ov.hEvent);
  DWORD bytes = 0;
  if (ReadFile(pipe, buffer, kMaxMessage, &bytes, &ov)) return bytes;
  if (GetLastError() != ERROR_IO_PENDING) return 0;  // ERROR_MORE_DATA: too long, dropped whole
  bool ok = false;
  DWORD error = 0;
  if (!wait_io(pipe, ov, &bytes, &ok, &error)) {
    *stopping = true;
    return 0;
  }
  return ok ? bytes : 0;
}

// The text up to its first NUL, as UTF-16; dropped when it does not fit kCommandUnits.
void hand_over(const char* bytes, HWND window) {
  wchar_t text[kCommandUnits];
  // 1 unit is the terminator alone: a message that began with a NUL carries no command.
  if (MultiByteToWideChar(CP_UTF8, 0, bytes, -1, text, int(kCommandUnits)) <= 1) return;
  if (command_pipe_put(text)) PostMessageW(window, WM_IPC_COMMAND, 0, 0);
}

HANDLE create_instance(SECURITY_ATTRIBUTES* sa) {
  return CreateNamedPipeW(kCommandPipeName, PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
                          PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 0,
                          4096, 100, sa);
}

void command_pipe_thread(HWND window) {
  win::UniqueLocal<PSECURITY_DESCRIPTOR> descriptor = command_pipe_security();
  if (!descriptor) return;
  SECURITY_ATTRIBUTES sa{sizeof(sa), descriptor.get(), FALSE};
  win::UniqueHandle io_event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!io_event) return;
  while (g_run.load()) {
    win::UniqueHandle pipe(create_instance(&sa));
    // Another viewer holds the name (or the name cannot be made): this viewer takes no commands.
    if (!pipe) return;
    OVERLAPPED ov{};
    ov.hEvent = io_event.get();
    bool stopping = false;
    if (command_pipe_accept(pipe.get(), ov, &stopping)) {
      char message[kMaxMessage + 1] = {};
      const DWORD n = read_message(pipe.get(), ov, message, &stopping);
      if (n > 0 && !stopping) {
        message[n] = '\0';
        hand_over(message, window);
      }
    }
    DisconnectNamedPipe(pipe.get());
    if (stopping) return;
  }
}

}  // namespace

bool command_pipe_accept(HANDLE pipe, OVERLAPPED& ov, bool* stopping) {
  ResetEvent(ov.hEvent);
  if (ConnectNamedPipe(pipe, &ov)) return true;
  const DWORD error = GetLastError();
  // A client may connect between the instance's creation and this call, and even write its
  // message and close before it (ERROR_NO_DATA): the message is still in the pipe to be read.
  if (error == ERROR_PIPE_CONNECTED || error == ERROR_NO_DATA) return true;
  if (error != ERROR_IO_PENDING) return false;
  DWORD bytes = 0, io_error = 0;
  bool ok = false;
  if (!wait_io(pipe, ov, &bytes, &ok, &io_error)) {
    *stopping = true;
    return false;
  }
  return ok;
}

bool command_pipe_put(const wchar_t* text) {
  if (!text) return false;
  const size_t n = wcslen(text);
  if (n >= kCommandUnits) return false;
  std::lock_guard<std::mutex> lock(g_buffer_lock);
  wmemcpy(g_buffer, text, n + 1);
  return true;
}

bool command_pipe_take(wchar_t* out) {
  std::lock_guard<std::mutex> lock(g_buffer_lock);
  wmemcpy(out, g_buffer, kCommandUnits);
  out[kCommandUnits - 1] = L'\0';
  g_buffer[0] = L'\0';
  return out[0] != L'\0';
}

void command_pipe_start(HWND window) {
  if (g_thread.joinable()) return;
  if (!g_stop_event) g_stop_event.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!g_stop_event) return;
  ResetEvent(g_stop_event.get());
  g_run.store(true);
  g_thread = std::thread(command_pipe_thread, window);
}

void command_pipe_stop() {
  g_run.store(false);
  if (g_stop_event) SetEvent(g_stop_event.get());
}

void command_pipe_join() {
  command_pipe_stop();
  if (g_thread.joinable()) g_thread.join();
}

win::UniqueLocal<PSECURITY_DESCRIPTOR> command_pipe_security() {
  win::UniqueLocal<PSECURITY_DESCRIPTOR> descriptor;
  win::UniqueHandle token;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.put())) return descriptor;
  DWORD size = 0;
  GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
  if (size == 0) return descriptor;
  std::unique_ptr<BYTE[]> user(new (std::nothrow) BYTE[size]);
  if (!user || !GetTokenInformation(token.get(), TokenUser, user.get(), size, &size)) return descriptor;
  win::UniqueLocal<wchar_t*> sid;
  if (!ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(user.get())->User.Sid, sid.put())) return descriptor;
  // A protected DACL with one entry: the user gets everything, nobody else anything.
  const std::wstring sddl = L"D:P(A;;GA;;;" + std::wstring(sid.get()) + L")";
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, descriptor.put(), nullptr)) {
    descriptor.reset();
  }
  return descriptor;
}
