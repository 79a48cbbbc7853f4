// The settings file: where set.ini is placed (data folder beside the program, else the roaming
// "TalvoView" folder seeded once, else the data folder again) and the reads and writes through it.
// An unwritable data folder is made by holding its probe file open without sharing, which fails
// the probe the way a read-only folder does, on Windows and under Wine alike.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "shared/settings/settings.h"
#include "shared/win/unique_handle.h"
#include "tests/support/fixtures.h"

namespace {

// True for a file and a folder alike, so it also shows that a folder the code should have left
// alone was never created.
bool exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// False for a missing path and for a plain file, which is what the test with "data" taken by a
// file relies on.
bool is_folder(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Reads the whole file as raw bytes, 4096 at a time. A file that cannot be opened gives an empty
// string, the same as an empty file, so the callers' searches then simply fail.
std::string read_file(const std::wstring& path) {
  std::string bytes;
  FILE* file = _wfopen(path.c_str(), L"rb");
  if (!file) return bytes;
  char chunk[4096];
  size_t n;
  while ((n = fread(chunk, 1, sizeof(chunk), file)) > 0) bytes.append(chunk, n);
  fclose(file);
  return bytes;
}

// Binary mode keeps the "\r\n" of the seeded INI text as given. True only when fwrite took every
// byte; an existing file is replaced.
bool write_file(const std::wstring& path, const std::string& text) {
  FILE* file = _wfopen(path.c_str(), L"wb");
  if (!file) return false;
  const bool ok = fwrite(text.data(), 1, text.size(), file) == text.size();
  fclose(file);
  return ok;
}

std::wstring read_string(const wchar_t* section, const wchar_t* key, unsigned size = 64) {
  std::wstring buffer(size, L'#');
  settings_get_string(section, key, L"<none>", buffer.data(), size);
  return buffer.c_str();
}

// Holds "<folder>\.writable_probe" open without sharing: probe_writable fails while it lives.
class HeldProbe {
 public:
  // Share mode 0 makes every other open of the probe fail while this handle lives.
  // FILE_FLAG_DELETE_ON_CLOSE removes the file when the handle goes, so no probe is left behind.
  explicit HeldProbe(const std::wstring& folder)
      : handle_(CreateFileW((folder + L"\\.writable_probe").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_FLAG_DELETE_ON_CLOSE, nullptr)) {}
  // False when CreateFileW failed, for example because the folder does not exist.
  bool held() const { return bool(handle_); }

 private:
  win::UniqueHandle handle_;
};

// A program folder and a roaming application-data folder inside one temporary folder.
class SettingsLocation : public ::testing::Test {
 protected:
  // Only the program and roaming folders are created. data_ and roaming_file_ are just paths, so
  // each test decides whether the data folder or the roaming file exists beforehand.
  void SetUp() override {
    program_ = temp_.Path() + L"\\program";
    roaming_ = temp_.Path() + L"\\roaming";
    ASSERT_TRUE(CreateDirectoryW(program_.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(roaming_.c_str(), nullptr));
    data_ = program_ + L"\\data";
    roaming_file_ = roaming_ + L"\\TalvoView\\set.ini";
  }
  // Locating with two nulls leaves no path (see NoPathMeansDefaultsAndNoWrites), so no test reads
  // or writes the previous test's file.
  void TearDown() override { locate_settings_file_in(nullptr, nullptr); }

  testsupport::TempDir temp_;
  std::wstring program_, roaming_, data_, roaming_file_;
};

TEST_F(SettingsLocation, WritableProgramFolderKeepsSettingsInItsDataFolder) {
  // Both spellings must give the same "<program>\data\set.ini", with no doubled backslash.
  for (const std::wstring& folder : {program_ + L"\\", program_}) {
    SCOPED_TRACE(std::string(folder.back() == L'\\' ? "with" : "without") + " a trailing backslash");
    ASSERT_TRUE(locate_settings_file_in(folder.c_str(), roaming_.c_str()));
    EXPECT_EQ(std::wstring(settings_path()), data_ + L"\\set.ini");
    EXPECT_TRUE(is_folder(data_));
    // The probe the location step writes into the data folder is gone again afterwards.
    EXPECT_FALSE(exists(data_ + L"\\.writable_probe"));
    EXPECT_FALSE(exists(roaming_ + L"\\TalvoView"));
  }
  // The write goes to the data-folder file found above, as a plain "key=value" line.
  settings_set_int(L"window", L"w", 1280);
  EXPECT_NE(read_file(data_ + L"\\set.ini").find("w=1280"), std::string::npos);
}

// The data folder holds a set.ini but cannot pass the probe, so the roaming file is chosen and
// seeded with a copy of it: "de" comes back through the roaming path.
TEST_F(SettingsLocation, UnwritableDataFolderMovesToRoamingSeededOnce) {
  ASSERT_TRUE(CreateDirectoryW(data_.c_str(), nullptr));
  ASSERT_TRUE(write_file(data_ + L"\\set.ini", "[general]\r\nlang=de\r\n"));
  HeldProbe probe(data_);
  ASSERT_TRUE(probe.held());

  ASSERT_TRUE(locate_settings_file_in(program_.c_str(), roaming_.c_str()));
  EXPECT_EQ(std::wstring(settings_path()), roaming_file_);
  EXPECT_EQ(read_string(L"general", L"lang"), L"de");

  // A later start finds the roaming file and copies nothing over it.
  settings_set_string(L"general", L"lang", L"fi");
  // The data-folder file now says "sv" and the roaming file says "fi". The second locate must keep
  // the roaming file as it is.
  ASSERT_TRUE(write_file(data_ + L"\\set.ini", "[general]\r\nlang=sv\r\n"));
  ASSERT_TRUE(locate_settings_file_in(program_.c_str(), roaming_.c_str()));
  EXPECT_EQ(std::wstring(settings_path()), roaming_file_);
  EXPECT_EQ(read_string(L"general", L"lang"), L"fi");
}

// Here the roaming file exists before the first locate, so the data-folder file ("de") is never
// copied over it ("sv").
TEST_F(SettingsLocation, ExistingRoamingFileIsNeverOverwritten) {
  ASSERT_TRUE(CreateDirectoryW((roaming_ + L"\\TalvoView").c_str(), nullptr));
  ASSERT_TRUE(write_file(roaming_file_, "[general]\r\nlang=sv\r\n"));
  ASSERT_TRUE(CreateDirectoryW(data_.c_str(), nullptr));
  ASSERT_TRUE(write_file(data_ + L"\\set.ini", "[general]\r\nlang=de\r\n"));
  HeldProbe probe(data_);
  ASSERT_TRUE(probe.held());

  ASSERT_TRUE(locate_settings_file_in(program_.c_str(), roaming_.c_str()));
  EXPECT_EQ(std::wstring(settings_path()), roaming_file_);
  EXPECT_EQ(read_string(L"general", L"lang"), L"sv");
}

// Without a data-folder file to seed from, locating creates only the roaming folder. Reads give
// the caller's default until the first write.
TEST_F(SettingsLocation, RoamingFolderWithoutSeedStartsEmpty) {
  ASSERT_TRUE(CreateDirectoryW(data_.c_str(), nullptr));
  HeldProbe probe(data_);
  ASSERT_TRUE(locate_settings_file_in(program_.c_str(), roaming_.c_str()));
  EXPECT_EQ(std::wstring(settings_path()), roaming_file_);
  EXPECT_TRUE(is_folder(roaming_ + L"\\TalvoView"));
  EXPECT_FALSE(exists(roaming_file_));
  EXPECT_EQ(settings_get_int(L"cache", L"maxGB", 2), 2);
  // The first write creates the roaming file.
  settings_set_int(L"cache", L"maxGB", 5);
  EXPECT_EQ(settings_get_int(L"cache", L"maxGB", 2), 5);
  EXPECT_TRUE(exists(roaming_file_));
}

// A plain file named "data" cannot hold set.ini, so it is treated like an unwritable data folder.
TEST_F(SettingsLocation, DataNameTakenByAFileCountsAsUnwritable) {
  ASSERT_TRUE(write_file(data_, "not a folder"));
  ASSERT_TRUE(locate_settings_file_in(program_.c_str(), roaming_.c_str()));
  EXPECT_EQ(std::wstring(settings_path()), roaming_file_);
}

// With no roaming folder given there is nowhere else to go: the data-folder file serves for
// reading even though the probe fails, and nothing is created under roaming_.
TEST_F(SettingsLocation, WithoutAppDataFolderTheDataFolderServesEvenUnwritable) {
  ASSERT_TRUE(CreateDirectoryW(data_.c_str(), nullptr));
  ASSERT_TRUE(write_file(data_ + L"\\set.ini", "[window]\r\nh=900\r\n"));
  HeldProbe probe(data_);
  ASSERT_TRUE(locate_settings_file_in(program_.c_str(), nullptr));
  EXPECT_EQ(std::wstring(settings_path()), data_ + L"\\set.ini");
  EXPECT_EQ(settings_get_int(L"window", L"h", 768), 900);
  EXPECT_FALSE(exists(roaming_ + L"\\TalvoView"));
}

TEST_F(SettingsLocation, PathsThatDoNotFitAreRefusedNotCut) {
  // "<program>\data" fits the 260 units, "<program>\data\set.ini" does not.
  const std::wstring long_program = L"C:\\" + std::wstring(kSettingsPathUnits - 1 - 3 - 12, L'p');
  ASSERT_TRUE(locate_settings_file_in(long_program.c_str(), roaming_.c_str()));
  EXPECT_EQ(std::wstring(settings_path()), roaming_file_);

  // The roaming folder name alone is longer than the limit, so no roaming file path can be formed.
  const std::wstring long_roaming = temp_.Path() + L"\\" + std::wstring(kSettingsPathUnits, L'r');
  ASSERT_TRUE(locate_settings_file_in(program_.c_str(), long_roaming.c_str()));
  EXPECT_EQ(std::wstring(settings_path()), data_ + L"\\set.ini");  // data folder writable

  // Even with the probe failing, a roaming path that does not fit leaves the data-folder file as
  // the one that serves.
  HeldProbe probe(data_);
  ASSERT_TRUE(locate_settings_file_in(program_.c_str(), long_roaming.c_str()));
  EXPECT_EQ(std::wstring(settings_path()), data_ + L"\\set.ini");  // the data-folder file serves

  // Neither location fits: the call reports failure and clears the path rather than keeping a cut
  // one.
  EXPECT_FALSE(locate_settings_file_in(long_program.c_str(), long_roaming.c_str()));
  EXPECT_EQ(std::wstring(settings_path()), L"");
}

TEST_F(SettingsLocation, NoPathMeansDefaultsAndNoWrites) {
  // With no path, writes are dropped and every read returns the caller's default.
  EXPECT_FALSE(locate_settings_file_in(nullptr, nullptr));
  EXPECT_EQ(std::wstring(settings_path()), L"");
  settings_set_int(L"update", L"min_check_interval", 60);
  settings_set_string(L"general", L"lang", L"de");
  EXPECT_EQ(settings_get_int(L"update", L"min_check_interval", 3600), 3600);
  EXPECT_EQ(read_string(L"general", L"lang"), L"<none>");
  wchar_t small[4];
  // A 4-unit buffer holds three units of the default plus the terminator: "zh-CN" becomes "zh-".
  settings_get_string(L"general", L"lang", L"zh-CN", small, 4);
  EXPECT_STREQ(small, L"zh-");
}

TEST_F(SettingsLocation, NonAsciiProgramFolder) {
  // A folder name outside ASCII checks that the wide path is used all the way to the file that
  // gets created.
  const std::wstring program = temp_.Path() + L"\\\u7a0b\u5e8f J\u00fcrgen";
  ASSERT_TRUE(CreateDirectoryW(program.c_str(), nullptr));
  ASSERT_TRUE(locate_settings_file_in(program.c_str(), roaming_.c_str()));
  EXPECT_EQ(std::wstring(settings_path()), program + L"\\data\\set.ini");
  settings_set_int(L"general", L"theme", 1);
  EXPECT_EQ(settings_get_int(L"general", L"theme", 0), 1);
  EXPECT_TRUE(exists(program + L"\\data\\set.ini"));
}

TEST(SettingsLocationOfProgram, UsesTheDataFolderBesideThisProgram) {
  wchar_t module[MAX_PATH];
  // The test program's own full path. Cutting after the last backslash keeps that backslash, so
  // "data\set.ini" is appended directly.
  const DWORD n = GetModuleFileNameW(nullptr, module, MAX_PATH);
  ASSERT_GT(n, 0u);
  std::wstring folder(module, n);
  folder.erase(folder.find_last_of(L'\\') + 1);

  locate_settings_file();
  EXPECT_EQ(std::wstring(settings_path()), folder + L"data\\set.ini");
  // This test has no fixture TearDown, so it clears the located path itself.
  locate_settings_file_in(nullptr, nullptr);
}

TEST(ProbeWritable, CreatesAndRemovesItsProbe) {
  testsupport::TempDir temp;
  EXPECT_TRUE(probe_writable(temp.Path().c_str()));
  // A trailing backslash must not make the probe path invalid.
  EXPECT_TRUE(probe_writable((temp.Path() + L"\\").c_str()));
  EXPECT_FALSE(exists(temp.Path() + L"\\.writable_probe"));
  // A missing folder, an empty string and a null pointer all report not writable.
  EXPECT_FALSE(probe_writable((temp.Path() + L"\\missing").c_str()));
  EXPECT_FALSE(probe_writable(L""));
  EXPECT_FALSE(probe_writable(nullptr));
  {
    // While the probe file is held open without sharing, the probe cannot be written. Once the
    // scope ends, the delete-on-close handle removes it and the folder passes again.
    HeldProbe probe(temp.Path());
    ASSERT_TRUE(probe.held());
    EXPECT_FALSE(probe_writable(temp.Path().c_str()));
  }
  EXPECT_TRUE(probe_writable(temp.Path().c_str()));
}

// Reads and writes through a located file.
class SettingsAccess : public ::testing::Test {
 protected:
  // With no roaming folder given, the settings file is always "<temp>\data\set.ini", whichever way
  // the probe goes.
  void SetUp() override { ASSERT_TRUE(locate_settings_file_in(temp_.Path().c_str(), nullptr)); }
  void TearDown() override { locate_settings_file_in(nullptr, nullptr); }
  // Reads whatever file is located at the moment, so a test can check the exact text that was
  // written.
  std::string file_text() const { return read_file(settings_path()); }

  testsupport::TempDir temp_;
};

TEST_F(SettingsAccess, IntegersRoundTripAsSignedDecimal) {
  struct Case {
    int value;
    const char* text;
  };
  // Every case reuses key "x", so each write must replace the previous value rather than add a
  // line. The read default 12345 differs from every case, so a failed read shows.
  for (const Case& c : {Case{-1, "x=-1"}, Case{0, "x=0"}, Case{1024, "x=1024"}, Case{2147483647, "x=2147483647"},
                        Case{-2147483647, "x=-2147483647"}}) {
    SCOPED_TRACE(c.text);
    settings_set_int(L"window", L"x", c.value);
    EXPECT_NE(file_text().find(c.text), std::string::npos) << file_text();
    EXPECT_EQ(settings_get_int(L"window", L"x", 12345), c.value);
  }
}

TEST_F(SettingsAccess, MissingKeysGiveTheCallersDefault) {
  EXPECT_EQ(settings_get_int(L"update", L"min_check_interval", 3600), 3600);
  EXPECT_EQ(settings_get_int(L"window", L"x", -1), -1);
  EXPECT_EQ(read_string(L"app", L"version"), L"<none>");
  // Writing one key creates the [update] section; this must not make its other keys read as
  // present.
  settings_set_int(L"update", L"last_check_ts", 1700000000);
  // Another key of the same section is still missing.
  EXPECT_EQ(settings_get_int(L"update", L"min_check_interval", 3600), 3600);
  EXPECT_EQ(settings_get_int(L"update", L"last_check_ts", 0), 1700000000);
}

TEST_F(SettingsAccess, StringsAreCutToTheBuffer) {
  settings_set_string(L"general", L"lang", L"zh-CN");
  EXPECT_EQ(read_string(L"general", L"lang", 32), L"zh-CN");

  const std::wstring forty(40, L'k');
  settings_set_string(L"general", L"lang", forty.c_str());
  // A 32-unit buffer holds 31 units plus the terminator; 64 units hold all 40.
  EXPECT_EQ(read_string(L"general", L"lang", 32), forty.substr(0, 31));
  EXPECT_EQ(read_string(L"general", L"lang", 64), forty);

  wchar_t untouched[2] = {L'u', L'\0'};
  // A buffer size of 0 writes nothing at all, not even a terminator.
  settings_get_string(L"general", L"lang", L"d", untouched, 0);
  EXPECT_EQ(untouched[0], L'u');
}

TEST_F(SettingsAccess, SectionsAndKeysKeepTheirOwnValues) {
  settings_set_string(L"update", L"install_id", L"{01234567-89AB-CDEF-0123-456789ABCDEF}");
  settings_set_string(L"app", L"version", L"2.1.4");
  settings_set_int(L"color", L"useImageIcc", 0);
  settings_set_int(L"color", L"useMonitorIcc", 1);
  EXPECT_EQ(read_string(L"update", L"install_id"), L"{01234567-89AB-CDEF-0123-456789ABCDEF}");
  EXPECT_EQ(read_string(L"app", L"version"), L"2.1.4");
  EXPECT_EQ(settings_get_int(L"color", L"useImageIcc", 1), 0);
  EXPECT_EQ(settings_get_int(L"color", L"useMonitorIcc", 0), 1);
  // Each section written appears as its own bracketed header in the file.
  const std::string text = file_text();
  EXPECT_NE(text.find("[update]"), std::string::npos);
  EXPECT_NE(text.find("[app]"), std::string::npos);
  EXPECT_NE(text.find("[color]"), std::string::npos);
}

}  // namespace
