// The command pipe "\\.\pipe\talvo_view_cmd": a server thread that takes one UTF-8 text per
// connection from outside tools (at most 2047 bytes, cut at a NUL, at most 519 UTF-16 units) and
// hands it to the UI thread through one shared 520-unit buffer, posting WM_IPC_COMMAND; a newer
// text replaces one not yet taken. Nothing is ever written back.
//
// The pipe admits only local clients of the user the viewer runs as. Its waits (for a client, for
// the message) are overlapped and also wait on a stop event, so command_pipe_stop ends the thread
// promptly whether or not a client is connected, writing or silent.
//
// Threads: command_pipe_start, _stop, _join and command_pipe_take run on the UI thread; the pipe
// thread owns the pipe handles and touches only the command buffer (under its lock) and posts.
#pragma once

#include <windows.h>

#include <cstddef>

#include "shared/win/unique_handle.h"

inline constexpr wchar_t kCommandPipeName[] = L"\\\\.\\pipe\\talvo_view_cmd";
inline constexpr size_t kCommandUnits = 520;  // 519 units and a terminator

// Sets the run flag and starts the pipe thread, which posts to `window`.
void command_pipe_start(HWND window);
// Clears the run flag and wakes the thread; it ends without taking another text. Any time.
void command_pipe_stop();
// Stops the thread if needed and waits for it (after the message loop).
void command_pipe_join();

// Copies the waiting text into `out` (kCommandUnits) and empties the buffer; false when there is
// none (a second WM_IPC_COMMAND for a text already taken).
bool command_pipe_take(wchar_t* out);
// Puts a text into the buffer as the pipe thread does (false when it does not fit); for tests and
// the thread itself.
bool command_pipe_put(const wchar_t* text);

// Waits on an instance of the pipe for one client (ConnectNamedPipe, overlapped on ov's event and
// the stop event); false when stopping (*stopping set) or on a failure. A client that connected,
// or even wrote and closed, before the call counts as connected. The thread's own step; for tests.
bool command_pipe_accept(HANDLE pipe, OVERLAPPED& ov, bool* stopping);

// The pipe's security: full access for the current user alone, nobody else; empty when it cannot
// be built.
win::UniqueLocal<PSECURITY_DESCRIPTOR> command_pipe_security();
