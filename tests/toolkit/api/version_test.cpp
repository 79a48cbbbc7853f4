/*
 * Checks that ui_bexa_version, its build number and its dotted string report the constants of
 * version/bexa_version.h, and that each out-pointer of ui_bexa_version may be null on its own.
 */
#include <gtest/gtest.h>

#include <string>

#include "toolkit/api/ui_api.h"
#include "version/bexa_version.h"

TEST(BexaVersionTest, ReportsTheVersionTheBuildWasMadeWith) {
  // -1 starts each out value, so a value left unwritten fails its comparison.
  int major = -1, minor = -1, patch = -1;
  ui_bexa_version(&major, &minor, &patch);
  EXPECT_EQ(major, ui::kBexaVersionMajor);
  EXPECT_EQ(minor, ui::kBexaVersionMinor);
  EXPECT_EQ(patch, ui::kBexaVersionPatch);
  EXPECT_EQ(ui_bexa_version_build(), ui::kBexaVersionBuild);
  // The text is the four numbers, dotted.
  const std::string dotted = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch) +
                             "." + std::to_string(ui_bexa_version_build());
  EXPECT_EQ(ui_bexa_version_string(), dotted);
  ui_bexa_version(nullptr, nullptr, nullptr);  // null pointers are skipped
  minor = -1;
  ui_bexa_version(nullptr, &minor, nullptr);
  EXPECT_EQ(minor, ui::kBexaVersionMinor);
}
