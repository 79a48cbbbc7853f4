// The program-version check: a recorded version other than this program's (or none) empties the
// image cache once and records the version; an equal one changes nothing.
#include "viewer/app/main/version_check.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shared/settings/settings.h"
#include "tests/viewer/app/viewer_test_util.h"
#include "version/program_version.h"
#include "viewer/pipeline/image_cache.h"

namespace {

// This program's version as the settings hold it, and the log's arrow towards it.
const std::string kCurrent = kProgramVersion;
const std::wstring kCurrentWide(kCurrent.begin(), kCurrent.end());
std::string clearing_line(const std::string& from) {
  return "version_check: " + from + " -> " + kCurrent + ", clearing cache";
}

class VersionCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(locate_settings_file_in(settings_.Path().c_str(), nullptr));
    folder_ = settings_.Path() + L"\\cache";
    ASSERT_TRUE(CreateDirectoryW(folder_.c_str(), nullptr));
    source_ = settings_.Write(L"photo.nef", {1, 2, 3});
  }
  void TearDown() override { locate_settings_file_in(nullptr, nullptr); }

  // A cache holding one entry for source_.
  void fill(ImageCache& cache) {
    cache.setFolder(folder_);
    cache.scan();
    const std::vector<uint8_t> px(4 * 4 * 4, 0x55);
    cache.writeAsync(source_.c_str(), px.data(), 4, 4, 16, 4, 4);
    ASSERT_TRUE(cache.waitForWrites(60000));
    ASSERT_TRUE(cache.query(source_.c_str()).found);
  }
  std::wstring recorded() {
    wchar_t buffer[64];
    settings_get_string(L"app", L"version", L"<absent>", buffer, 64);
    return buffer;
  }
  std::vector<std::string> messages() {
    std::vector<std::string> out;
    for (const std::string& line : log_.Lines()) {
      const std::string m = viewertest::message_of(line);
      if (m.rfind("version_check:", 0) == 0) out.push_back(m);
    }
    return out;
  }

  testsupport::TempDir settings_;
  viewertest::LogFolder log_;
  std::wstring folder_;
  std::wstring source_;
};

TEST_F(VersionCheckTest, FirstRunClearsTheCacheOnceAndRecordsTheVersion) {
  ImageCache cache;
  fill(cache);
  version_check(cache);
  EXPECT_FALSE(cache.query(source_.c_str()).found);
  EXPECT_EQ(recorded(), kCurrentWide);
  EXPECT_EQ(messages(), (std::vector<std::string>{clearing_line("(none)"), "version_check: done"}));
  // The next start finds its own version: the new entry stays and nothing is logged.
  fill(cache);
  version_check(cache);
  EXPECT_TRUE(cache.query(source_.c_str()).found);
  EXPECT_EQ(messages().size(), 2u);
}

TEST_F(VersionCheckTest, RecordedVersionsThatDiffer) {
  struct Case {
    std::string recorded;
    bool clears;
  } cases[] = {
      {"0.0.1", true},
      // Whole and case-sensitive. (A trailing space cannot be recorded: the private-profile
      // reader trims values, so the version with a space after it reads as the version itself.)
      {kCurrent + ".1", true},
      {kCurrent.substr(0, kCurrent.rfind('.')), true},
      {"9.0", true},
      {kCurrent, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.recorded);
    settings_set_string(L"app", L"version", std::wstring(c.recorded.begin(), c.recorded.end()).c_str());
    const size_t before = messages().size();
    ImageCache cache;
    fill(cache);
    version_check(cache);
    EXPECT_EQ(cache.query(source_.c_str()).found, !c.clears);
    EXPECT_EQ(recorded(), kCurrentWide);
    const std::vector<std::string> lines = messages();
    if (c.clears) {
      ASSERT_EQ(lines.size(), before + 2);
      EXPECT_EQ(lines[before], clearing_line(c.recorded));
    } else {
      EXPECT_EQ(lines.size(), before);
    }
  }
}

TEST(Utf8ToUtf16, ConvertsAndAlwaysTerminates) {
  wchar_t buffer[8];
  utf8_to_utf16("9.0.1", buffer, 8);
  EXPECT_STREQ(buffer, L"9.0.1");
  utf8_to_utf16("\xe4\xb8\xad", buffer, 8);
  EXPECT_STREQ(buffer, L"\x4e2d");
  utf8_to_utf16("much too long a text", buffer, 8);
  EXPECT_EQ(buffer[7], 0);
  utf8_to_utf16(nullptr, buffer, 8);
  EXPECT_STREQ(buffer, L"");
}

}  // namespace
