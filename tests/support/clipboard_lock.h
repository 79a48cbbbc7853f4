// The system clipboard is one for every test program of a run: a test that puts something on it
// and reads it back holds this lock meanwhile, so a test in another program cannot empty or
// replace it in between.
#pragma once

#include <windows.h>

#include "shared/win/unique_handle.h"

namespace testsupport {

class ClipboardLock {
 public:
  // Waits at most two minutes: a holder that crashed leaves the lock abandoned, which is taken at
  // once; one that hangs is ended by the run's timeout before then.
  ClipboardLock() : mutex_(CreateMutexW(nullptr, FALSE, L"Local\\talvo-test-clipboard")) {
    if (!mutex_) return;
    const DWORD got = WaitForSingleObject(mutex_.get(), 120000);
    held_ = got == WAIT_OBJECT_0 || got == WAIT_ABANDONED;
  }
  ~ClipboardLock() {
    if (held_) ReleaseMutex(mutex_.get());
  }
  ClipboardLock(const ClipboardLock&) = delete;
  ClipboardLock& operator=(const ClipboardLock&) = delete;

 private:
  win::UniqueHandle mutex_;
  bool held_ = false;
};

}  // namespace testsupport
