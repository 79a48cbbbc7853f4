#include <gtest/gtest.h>

#include <cstring>

#include "toolkit/api/ui_api.h"

TEST(BexaVersionTest, ReportsOneThreeZeroBuildFour) {
  int major = -1, minor = -1, patch = -1;
  ui_bexa_version(&major, &minor, &patch);
  EXPECT_EQ(major, 1);
  EXPECT_EQ(minor, 3);
  EXPECT_EQ(patch, 0);
  EXPECT_EQ(ui_bexa_version_build(), 4);
  EXPECT_STREQ(ui_bexa_version_string(), "1.3.0.4");
  ui_bexa_version(nullptr, nullptr, nullptr);  // null pointers are skipped
  ui_bexa_version(nullptr, &minor, nullptr);
  EXPECT_EQ(minor, 3);
}
