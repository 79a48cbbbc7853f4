// The settings pages' rules that need no window: the cache-limit entry a limit selects.
#include <gtest/gtest.h>

#include "viewer/app/windows/settings_pages.h"

namespace {

TEST(SettingsCacheLimit, SelectsEqualElseLastSmallerElseFirst) {
  const struct {
    uint64_t gib;
    int index;
  } cases[] = {{1, 0}, {2, 0}, {3, 0}, {5, 1}, {7, 1}, {10, 2}, {12, 2}};
  for (const auto& c : cases) EXPECT_EQ(cache_limit_index(c.gib << 30), c.index) << c.gib;
}

}  // namespace
