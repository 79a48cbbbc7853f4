// What an outside tool does to talk to a running viewer: connect to "\\.\pipe\talvo_view_cmd"
// for writing (retrying while the server is between two instances or busy), write the whole
// command as one message, close. No answer comes back.
#pragma once

#include <windows.h>

#include <string>

#include "shared/win/unique_handle.h"

namespace viewertest {

inline constexpr wchar_t kPipeName[] = L"\\\\.\\pipe\\talvo_view_cmd";

// A connected client handle, or an empty one after `ms` of trying.
inline win::UniqueHandle connect_pipe(DWORD ms = 30000) {
  const DWORD end = GetTickCount() + ms;
  for (;;) {
    win::UniqueHandle h(CreateFileW(kPipeName, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    if (h) return h;
    if (GetTickCount() > end) return {};
    if (GetLastError() == ERROR_PIPE_BUSY) WaitNamedPipeW(kPipeName, 200);
    else Sleep(10);
  }
}

// Writes the bytes as one message; false when no connection could be made or the write failed.
inline bool send_bytes(const std::string& bytes) {
  const win::UniqueHandle h = connect_pipe();
  if (!h) return false;
  DWORD written = 0;
  const BOOL ok = WriteFile(h.get(), bytes.data(), DWORD(bytes.size()), &written, nullptr);
  return ok && written == bytes.size();
}

// The server has handed the last text over once it offers the next instance.
inline bool wait_for_next_instance(DWORD ms = 30000) {
  const DWORD end = GetTickCount() + ms;
  while (GetTickCount() < end) {
    if (WaitNamedPipeW(kPipeName, 100)) return true;
    Sleep(5);
  }
  return false;
}

}  // namespace viewertest
