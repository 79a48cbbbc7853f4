// File associations against the registry, in a private HKCU (registry_sandbox.h).
#include <gtest/gtest.h>

#include "shared/registry/write_reg_sz.h"
#include "tests/viewer/app/registry_sandbox.h"
#include "viewer/app/shell/file_assoc.h"

namespace {

using viewertest::key_exists;
using viewertest::read_reg;

const std::wstring kClasses = L"Software\\Classes\\";

std::wstring exe_path() {
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  return path;
}

class FileAssocTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(sandbox_.Ok()); }
  viewertest::RegistrySandbox sandbox_;
};

TEST_F(FileAssocTest, RegisteringOneExtensionWritesAllProgIdsAndItsOwnOpenWithEntry) {
  const wchar_t* one[] = {L".jpg"};
  ASSERT_TRUE(register_extensions(one, 1));

  EXPECT_EQ(read_reg(HKEY_CURRENT_USER, kClasses + L"TalvoView.JPG\\shell\\open\\command", nullptr).text,
            L"\"" + exe_path() + L"\" \"%1\"");
  std::wstring folder = exe_path();
  folder.resize(folder.find_last_of(L'\\') + 1);
  EXPECT_EQ(read_reg(HKEY_CURRENT_USER, kClasses + L"TalvoView.JPG\\DefaultIcon", nullptr).text,
            folder + L"resources\\Icons\\JPEG.ico");
  EXPECT_EQ(read_reg(HKEY_CURRENT_USER, kClasses + L"TalvoView.JPG", L"FriendlyTypeName").text, L"JPEG 图片");
  EXPECT_EQ(read_reg(HKEY_CURRENT_USER, kClasses + L"TalvoView.JP2\\DefaultIcon", nullptr).text,
            folder + L"resources\\Icons\\default.ico");
  // Every ProgID of the table is there, but only .jpg lists the viewer.
  const AssociationRow* table = nullptr;
  const int count = association_extensions(&table);
  for (int i = 0; i < count; ++i) {
    EXPECT_EQ(read_reg(HKEY_CURRENT_USER, kClasses + prog_id_for_extension(table[i].extension) + L"\\shell\\open\\command",
                       nullptr).type, DWORD(REG_SZ)) << table[i].extension;
    EXPECT_EQ(is_open_with_registered(table[i].extension), i == 0) << table[i].extension;
  }
  EXPECT_EQ(read_reg(HKEY_CURRENT_USER, kClasses + L".jpg\\OpenWithProgids", L"TalvoView.JPG").type, DWORD(REG_NONE));
  // The user's choice is never written.
  EXPECT_FALSE(key_exists(HKEY_CURRENT_USER,
                          L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\.jpg\\UserChoice"));
}

TEST_F(FileAssocTest, UnregisteringRemovesOnlyTheOpenWithEntryAndTheSwitchRemovesTheProgIds) {
  const wchar_t* two[] = {L".jpg", L".png"};
  ASSERT_TRUE(register_extensions(two, 2));
  const wchar_t* png[] = {L".png"};
  EXPECT_TRUE(unregister_extensions(png, 1));
  EXPECT_TRUE(is_open_with_registered(L".jpg"));
  EXPECT_FALSE(is_open_with_registered(L".png"));
  EXPECT_TRUE(key_exists(HKEY_CURRENT_USER, kClasses + L"TalvoView.PNG\\shell\\open\\command"));
  // Removing what is not there is no failure.
  const wchar_t* gone[] = {L".png", L".exr"};
  EXPECT_TRUE(unregister_extensions(gone, 2));

  EXPECT_TRUE(unregister_all_file_associations());
  EXPECT_FALSE(is_open_with_registered(L".jpg"));
  EXPECT_FALSE(key_exists(HKEY_CURRENT_USER, kClasses + L"TalvoView.JPG"));
  EXPECT_FALSE(key_exists(HKEY_CURRENT_USER, kClasses + L"TalvoView.PSB"));

  EXPECT_TRUE(register_all_file_associations());
  EXPECT_TRUE(is_open_with_registered(L".psb"));
  EXPECT_TRUE(is_open_with_registered(L".JPE"));
}

TEST_F(FileAssocTest, TheDefaultIsTheUsersChoice) {
  const std::wstring choice = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\";
  EXPECT_FALSE(is_default_for_extension(L".png"));  // no choice at all
  ASSERT_EQ(write_reg_sz(HKEY_CURRENT_USER, (choice + L".png\\UserChoice").c_str(), L"ProgId", L"talvoview.png"), ERROR_SUCCESS);
  ASSERT_EQ(write_reg_sz(HKEY_CURRENT_USER, (choice + L".gif\\UserChoice").c_str(), L"ProgId", L"giffile"), ERROR_SUCCESS);
  EXPECT_TRUE(is_default_for_extension(L".png"));  // ignoring case
  EXPECT_FALSE(is_default_for_extension(L".gif"));
  EXPECT_FALSE(is_default_for_extension(nullptr));
  // Being the default is not what Apply writes: the page ticks by the OpenWithProgids entry.
  EXPECT_FALSE(is_open_with_registered(L".png"));
}

TEST_F(FileAssocTest, AFailedWriteIsReported) {
  // A volatile ProgID key: its lasting command key cannot be created below it.
  ASSERT_TRUE(viewertest::make_volatile_key(HKEY_CURRENT_USER, kClasses + L"TalvoView.GIF"));
  EXPECT_FALSE(register_prog_id(L".gif"));
  EXPECT_TRUE(register_prog_id(L".png"));
  const wchar_t* one[] = {L".png"};
  EXPECT_FALSE(register_extensions(one, 1));  // all ProgIDs are written, .gif's fails
  EXPECT_TRUE(is_open_with_registered(L".png"));
  // An OpenWithProgids key that cannot be written.
  ASSERT_TRUE(viewertest::make_volatile_key(HKEY_CURRENT_USER, kClasses + L".bmp"));
  EXPECT_FALSE(register_open_with(L".bmp"));
  EXPECT_FALSE(register_all_file_associations());
}

}  // namespace
