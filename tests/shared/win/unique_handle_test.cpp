// win::Unique: every handle it takes is closed exactly once, whichever way ownership moves, and
// the kernel kind treats both of the system's failure values as "none".
#include "shared/win/unique_handle.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/support/fixtures.h"

namespace {

// Records what it closes; a closer with state, as the window DC's is.
struct RecordingCloser {
  using pointer = int*;
  std::vector<int*>* closed = nullptr;
  bool close(int* h) const {
    closed->push_back(h);
    return *h >= 0;  // a negative "handle" is one the system refuses
  }
};
using Owner = win::Unique<RecordingCloser>;

TEST(UniqueHandle, ClosesEachHandleOnceWhicheverWayOwnershipMoves) {
  int a = 1, b = 2, c = 3, d = 4;
  std::vector<int*> closed;
  const RecordingCloser closer{&closed};
  {
    Owner first(&a, closer);
    Owner second(std::move(first));  // moved: only `second` holds a
    EXPECT_FALSE(first);
    EXPECT_EQ(second.get(), &a);
    Owner third(&b, closer);
    third = std::move(second);  // b goes now, a moves on
    EXPECT_EQ(closed, std::vector<int*>{&b});
    third.reset(&c);  // a goes
    EXPECT_EQ(closed, (std::vector<int*>{&b, &a}));
    int* given = third.release();  // c is the caller's now: never closed here
    EXPECT_EQ(given, &c);
    EXPECT_FALSE(third);
    Owner fourth(&d, closer);
    *fourth.put() = &c;  // d goes before the slot is handed out
    EXPECT_EQ(closed, (std::vector<int*>{&b, &a, &d}));
  }
  // Leaving the scope closes what is still held (c, through `fourth`), and nothing twice.
  EXPECT_EQ(closed, (std::vector<int*>{&b, &a, &d, &c}));
}

TEST(UniqueHandle, CloseReportsWhatTheSystemSaid) {
  int good = 1, refused = -1;
  std::vector<int*> closed;
  Owner owner(&good, RecordingCloser{&closed});
  EXPECT_TRUE(owner.close());
  EXPECT_TRUE(owner.close());  // nothing held: nothing to fail
  owner.reset(&refused);
  EXPECT_FALSE(owner.close());
  EXPECT_EQ(closed, (std::vector<int*>{&good, &refused}));
}

TEST(UniqueHandle, KernelFailureValuesMeanNone) {
  testsupport::TempDir dir;
  const std::wstring missing = dir.Path() + L"\\missing.bin";
  win::UniqueHandle file(CreateFileW(missing.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  EXPECT_FALSE(file);
  EXPECT_EQ(file.get(), nullptr);  // INVALID_HANDLE_VALUE is not kept
  EXPECT_TRUE(file.close());
  win::UniqueHandle token;
  *token.put() = INVALID_HANDLE_VALUE;  // as an out-parameter may leave it
  EXPECT_FALSE(token);
  WIN32_FIND_DATAW found;
  const win::UniqueFind find(FindFirstFileW((dir.Path() + L"\\*.none").c_str(), &found));
  EXPECT_FALSE(find);
}

TEST(UniqueHandle, AnExclusiveFileIsFreeAgainOnceItsOwnerGoes) {
  testsupport::TempDir dir;
  const std::wstring path = dir.Write(L"held.bin", std::vector<uint8_t>{1, 2, 3});
  auto open_exclusive = [&] {
    return win::UniqueHandle(CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  };
  win::UniqueHandle held = open_exclusive();
  ASSERT_TRUE(held);
  EXPECT_FALSE(open_exclusive()) << "sharing nothing, the file cannot be opened twice";
  win::UniqueHandle moved = std::move(held);
  EXPECT_FALSE(open_exclusive()) << "a move hands the handle on, it does not close it";
  moved = win::UniqueHandle();
  EXPECT_TRUE(open_exclusive());
}

}  // namespace
