// Threads that may be let go: `win::Thread` owns one started on the system's own thread call and
// is joined or detached as a std::thread is; `win::start_detached` starts one nobody waits for.
//
// Why not std::thread for these: the MinGW thread library (winpthreads) gives a detached thread's
// record back to its pool as soon as the thread's function has returned, while the ending thread's
// exit (its thread-detach callback) still writes to that record. A thread started in that moment
// is handed the same record, the exit clears it, and the new thread ends without ever running its
// function: a cache write never lands, a decode never starts. Under load this hits a few starts in
// a thousand. A std::thread that is always joined never meets it and stays one.
//
// Header-only, so every module (talvo-view-thumb included) can use it without linking ours.
#pragma once

#include <windows.h>
#include <process.h>

#include <atomic>
#include <exception>
#include <new>
#include <type_traits>
#include <utility>

#include "shared/win/unique_handle.h"

namespace win {

namespace thread_detail {

inline std::atomic<bool> g_refuse_starts{false};

// noexcept: an exception leaving the callable ends the program through std::terminate, as it
// does for a std::thread, instead of unwinding into the C runtime's thread start.
template <typename Fn>
unsigned __stdcall run(void* box) noexcept {
  Fn* fn = static_cast<Fn*>(box);
  (*fn)();
  delete fn;
  return 0;
}

// The thread's handle, or null when no thread could be had (the callable is then destroyed here,
// on the caller's thread).
template <typename F>
HANDLE start(F&& fn) {
  using Fn = std::decay_t<F>;
  if (g_refuse_starts.load()) return nullptr;
  Fn* box = new (std::nothrow) Fn(std::forward<F>(fn));
  if (!box) return nullptr;
  // _beginthreadex rather than CreateThread: the C runtime sets the thread up for itself.
  const uintptr_t thread = _beginthreadex(nullptr, 0, &run<Fn>, box, 0, nullptr);
  if (!thread) {
    delete box;
    return nullptr;
  }
  return reinterpret_cast<HANDLE>(thread);
}

}  // namespace thread_detail

// Tests: while set, every start here finds no thread to be had, so the callers' ways out of that
// can be tried.
inline void set_thread_starts_refused(bool refused) { thread_detail::g_refuse_starts.store(refused); }

class Thread {
 public:
  Thread() = default;
  // Starts `fn` on a thread of its own; not joinable when the system had no thread to give.
  template <typename F, typename = std::enable_if_t<!std::is_same_v<std::decay_t<F>, Thread>>>
  explicit Thread(F&& fn) : handle_(thread_detail::start(std::forward<F>(fn))) {}
  // As with std::thread, a thread still owned when its owner goes or is assigned over is the
  // caller's fault, and ends the program rather than leaving a thread nobody answers for.
  ~Thread() {
    if (handle_) std::terminate();
  }
  Thread(Thread&&) noexcept = default;
  Thread& operator=(Thread&& other) noexcept {
    if (handle_) std::terminate();
    handle_ = std::move(other.handle_);
    return *this;
  }

  bool joinable() const { return bool(handle_); }
  void join() {
    if (!handle_) return;
    WaitForSingleObject(handle_.get(), INFINITE);
    handle_.reset();
  }
  // The thread runs on; its handle goes.
  void detach() { handle_.reset(); }

 private:
  UniqueHandle handle_;
};

// Starts `fn` on a thread nobody joins; false (and `fn` destroyed on this thread) when none could
// be had.
template <typename F>
bool start_detached(F&& fn) {
  return bool(UniqueHandle(thread_detail::start(std::forward<F>(fn))));
}

}  // namespace win
