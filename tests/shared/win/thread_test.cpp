// win::Thread and win::start_detached: every thread started runs its function, also one started
// the moment a thread let go has returned from its own (where a detached std::thread could lose
// the next one), and the callable goes with its thread.
#include "shared/win/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <exception>
#include <memory>
#include <stdexcept>
#include <utility>

namespace {

// Waits for `done`, for at most a minute: a bound for a thread that never ran, not a wait.
template <typename Done>
bool wait_for(Done done) {
  const ULONGLONG start = GetTickCount64();
  while (!done()) {
    if (GetTickCount64() - start > 60000) return false;
    Sleep(0);
  }
  return true;
}

TEST(WinThread, EveryThreadLetGoRunsItsFunctionEvenWhenStartedAsTheLastOneEnds) {
  // Each thread is started as soon as the one before has returned from its function, while that
  // one is still on its way out: the moment that matters. Both ways of letting go, in turn.
  std::atomic<int> ran{0};
  for (int i = 0; i < 2000; ++i) {
    SCOPED_TRACE(i);
    if (i % 2 == 0) {
      ASSERT_TRUE(win::start_detached([&ran] { ran.fetch_add(1); }));
      ASSERT_TRUE(wait_for([&] { return ran.load() == i + 1; })) << "the thread never ran its function";
    } else {
      win::Thread thread([&ran] { ran.fetch_add(1); });
      ASSERT_TRUE(thread.joinable());
      ASSERT_TRUE(wait_for([&] { return ran.load() == i + 1; })) << "the thread never ran its function";
      thread.detach();
      EXPECT_FALSE(thread.joinable());
    }
  }
}

TEST(WinThread, JoinWaitsForTheFunctionAndTheCallableGoesWithItsThread) {
  auto held = std::make_shared<int>(7);
  std::atomic<bool> release{false};
  std::atomic<int> seen{0};
  win::Thread thread([held, &release, &seen] {
    while (!release.load()) Sleep(1);
    seen.store(*held);
  });
  EXPECT_EQ(held.use_count(), 2);  // the thread's callable holds its own copy

  win::Thread moved(std::move(thread));
  EXPECT_FALSE(thread.joinable());
  ASSERT_TRUE(moved.joinable());
  release.store(true);
  moved.join();
  EXPECT_FALSE(moved.joinable());
  EXPECT_EQ(seen.load(), 7);
  EXPECT_EQ(held.use_count(), 1);  // gone with the thread, before the join returned

  // Let go, the callable still goes once its thread is done with it.
  auto letGo = std::make_shared<int>(1);
  std::weak_ptr<int> watch = letGo;
  ASSERT_TRUE(win::start_detached([p = std::move(letGo)] {}));
  EXPECT_TRUE(wait_for([&] { return watch.expired(); }));
}

// The death test's child ends through this with its own code, so the test tells an end through
// std::terminate from a crash of the C runtime's thread start.
[[noreturn]] void exit_from_terminate() { _exit(42); }

TEST(WinThreadDeathTest, AnExceptionLeavingTheFunctionEndsTheProgramThroughTerminate) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const bool letGo : {false, true}) {
    SCOPED_TRACE(letGo);
    EXPECT_EXIT(
        {
          std::set_terminate(&exit_from_terminate);
          if (letGo) {
            win::start_detached([] { throw std::runtime_error("lost"); });
            Sleep(60000);  // a bound, not a wait: the thread ends the program long before
            _exit(1);
          }
          win::Thread thread([] { throw std::runtime_error("lost"); });
          thread.join();
        },
        testing::ExitedWithCode(42), "");
  }
}

}  // namespace
