// The test thread's message pump: a test waits for a condition while the thread's messages
// (timers, posted work, paints) run as a program's message loop would run them. WM_QUIT is never
// swallowed: a pump that meets it puts it back and stops, so the test can still see it.
#pragma once

#include <functional>

namespace testsupport {

// Dispatches the messages queued for this thread, at most `limit` of them (a window that keeps
// invalidating itself cannot hold the test), and returns how many. Meeting WM_QUIT it puts the
// quit back and stops, as ui_debug_pump does.
int PumpOnce(bool* sawQuit = nullptr, int limit = 100000);

// Dispatches messages one at a time until `done` holds (true), or until `timeoutMs` has passed or
// WM_QUIT arrived (then the answer is whatever `done` says last). `done` is asked before the
// first message and after each one: a window that animates (a toast's frame timer and its paints)
// can keep a busy machine's queue from ever emptying, and the state looked for may be gone a few
// messages after the one that brought it. The bound only keeps a state that never comes from
// hanging the test; a busy machine (CI may have two cores) can take seconds for what is at once
// here, so it is generous.
bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 30000);

// Asks `done` every `intervalMs` until it holds (true) or `timeoutMs` has passed (then the answer
// is whatever `done` says last), leaving the thread's messages alone: for what another process or
// thread brings (a file it writes, a window it shows), from a thread that has no window to serve
// or must not run its messages yet.
bool PollUntil(const std::function<bool()>& done, int timeoutMs = 30000, int intervalMs = 20);

// Pumps for `ms` milliseconds, whatever arrives, one message at a time (an animating window
// cannot keep it longer). Only for a test that checks that nothing happens meanwhile: what a test
// waits for, it waits for with PumpUntil.
void PumpFor(int ms);

// Takes one WM_QUIT off the thread's queue and gives its exit code; false when there is none.
bool TakeQuit(int* code = nullptr);

// Drops every WM_QUIT left on the queue: a window destroyed outside a shutdown may have posted
// one, and nothing after the test may find it.
void DrainQuit();

}  // namespace testsupport
