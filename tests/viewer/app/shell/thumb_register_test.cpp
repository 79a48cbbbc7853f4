// Thumbnail-provider registration against a private registry (registry_sandbox.h), with the
// library in a temporary folder whose permissions decide machine-wide or per-user registration.
#include <gtest/gtest.h>

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include "shared/win/unique_handle.h"
#include "tests/support/fixtures.h"
#include "tests/viewer/app/registry_sandbox.h"
#include "tests/viewer/app/viewer_test_util.h"
#include "viewer/app/shell/thumb_register.h"

namespace {

using viewertest::key_exists;
using viewertest::read_reg;

const std::wstring kClassKey = L"Software\\Classes\\CLSID\\{5C1E7B02-3D4A-4F68-A0B9-2E7D41C6F835}";
const std::wstring kApproved = L"Software\\Microsoft\\Windows\\CurrentVersion\\Shell Extensions\\Approved";

class ThumbRegisterTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sandbox_.Ok());
    library_ = dir_.Write(L"talvo-view-thumb.dll", {'M', 'Z'});
    thumb_set_library_path(library_.c_str());
  }
  void TearDown() override {
    thumb_set_library_path(nullptr);
    thumb_set_scope_for_test(-1);
  }
  viewertest::RegistrySandbox sandbox_;
  viewertest::LogFolder log_;
  testsupport::TempDir dir_;
  std::wstring library_;
};

TEST_F(ThumbRegisterTest, AFolderUsersCanWriteRegistersPerUserOnly) {
  EXPECT_FALSE(thumb_library_admin_only());  // a temporary folder of the user's
  EXPECT_EQ(thumb_apply({L".PSD", L".jpg"}), 0);
  EXPECT_EQ(read_reg(HKEY_CURRENT_USER, kClassKey + L"\\InprocServer32", nullptr).text, library_);
  EXPECT_EQ(read_reg(HKEY_CURRENT_USER, kClassKey + L"\\InprocServer32", L"ThreadingModel").text, L"Apartment");
  EXPECT_EQ(read_reg(HKEY_CURRENT_USER, kClassKey, nullptr).text, L"Talvo Thumbnail Provider");
  EXPECT_EQ(read_reg(HKEY_CURRENT_USER, kApproved, L"{5C1E7B02-3D4A-4F68-A0B9-2E7D41C6F835}").text,
            L"Talvo Thumbnail Provider");
  EXPECT_FALSE(key_exists(HKEY_LOCAL_MACHINE, kClassKey));  // nothing for every user
  EXPECT_TRUE(is_thumb_bound(L".psd"));                     // bound as the table writes it
  EXPECT_TRUE(is_thumb_bound(L".PSD"));
  EXPECT_FALSE(is_thumb_bound(L".psb"));
  EXPECT_FALSE(is_thumb_bound(L"psd"));
  EXPECT_FALSE(is_thumb_bound(nullptr));
  EXPECT_FALSE(key_exists(HKEY_CURRENT_USER, L"Software\\Classes\\.jpg\\ShellEx"));  // not a thumbnail type
  // A selection of other types moves the binding; an empty one removes everything it wrote.
  EXPECT_EQ(thumb_apply({L".heic"}), 0);
  EXPECT_FALSE(is_thumb_bound(L".psd"));
  EXPECT_TRUE(is_thumb_bound(L".heic"));
  EXPECT_EQ(thumb_apply({}), 0);
  EXPECT_FALSE(is_thumb_bound(L".heic"));
  EXPECT_FALSE(key_exists(HKEY_CURRENT_USER, kClassKey));
  EXPECT_EQ(read_reg(HKEY_CURRENT_USER, kApproved, L"{5C1E7B02-3D4A-4F68-A0B9-2E7D41C6F835}").type, 0u);
}

TEST_F(ThumbRegisterTest, AnAdministratorsFolderRegistersMachineWide) {
  thumb_set_scope_for_test(1);
  EXPECT_TRUE(is_process_elevated());
  EXPECT_EQ(apply_thumbnails_elevated_all(true), 0);  // Wine runs every process elevated: in place
  EXPECT_EQ(read_reg(HKEY_LOCAL_MACHINE, kClassKey + L"\\InprocServer32", nullptr).text, library_);
  EXPECT_EQ(read_reg(HKEY_CURRENT_USER, kClassKey + L"\\InprocServer32", nullptr).text, library_);
  const ThumbnailRow* table = nullptr;
  const int count = thumbnail_extensions(&table);
  for (int i = 0; i < count; ++i) EXPECT_TRUE(is_thumb_bound(table[i].extension)) << table[i].extension;
  // Clearing works on the machine-wide entries; the per-user ones stay as they were written.
  EXPECT_EQ(apply_thumbnails_elevated_all(false), 0);
  for (int i = 0; i < count; ++i) EXPECT_FALSE(is_thumb_bound(table[i].extension)) << table[i].extension;
  EXPECT_FALSE(key_exists(HKEY_LOCAL_MACHINE, kClassKey));
  EXPECT_TRUE(key_exists(HKEY_CURRENT_USER, kClassKey));
  EXPECT_EQ(read_reg(HKEY_CURRENT_USER, L"Software\\Classes\\.psd\\ShellEx\\{E357FCCD-A995-4576-B01F-234630154E96}",
                     nullptr).text, L"{5C1E7B02-3D4A-4F68-A0B9-2E7D41C6F835}");
}

TEST_F(ThumbRegisterTest, FailuresAreReportedAndLeaveTheBindingsAlone) {
  EXPECT_EQ(thumb_apply({L".psd"}), 0);
  // A class key that takes no lasting subkeys: the server key cannot be written.
  EXPECT_EQ(thumb_apply({}), 0);
  ASSERT_TRUE(viewertest::make_volatile_key(HKEY_CURRENT_USER, kClassKey));
  EXPECT_FALSE(thumb_install());
  EXPECT_EQ(thumb_apply({L".psb"}), 2);
  EXPECT_FALSE(is_thumb_bound(L".psb"));  // nothing bound after a failed installation
  RegDeleteTreeW(HKEY_CURRENT_USER, kClassKey.c_str());
  // A binding that cannot be written.
  ASSERT_TRUE(viewertest::make_volatile_key(HKEY_CURRENT_USER, L"Software\\Classes\\.psb"));
  EXPECT_EQ(thumb_apply({L".psb", L".psd"}), 2);
  EXPECT_TRUE(is_thumb_bound(L".psd"));
  // The library missing from its folder.
  DeleteFileW(library_.c_str());
  EXPECT_EQ(thumb_apply({L".psd"}), 2);
  bool logged = false;
  for (const std::string& line : log_.Lines()) logged = logged || line.find("thumb_install: dll not found") != std::string::npos;
  EXPECT_TRUE(logged);
}

TEST_F(ThumbRegisterTest, TheListFileIsAppliedAndDeleted) {
  const std::wstring list = dir_.Write(L"list.txt", {0xEF, 0xBB, 0xBF, '.', 'c', 'r', '3', '\r', '\n', ' ', '.', 'r',
                                                     'a', 'f', '\n', '.', 'D', 'N', 'G', ' ', '\n'});
  EXPECT_EQ(thumb_apply_from_list_file(list.c_str()), 0);
  EXPECT_EQ(GetFileAttributesW(list.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(is_thumb_bound(L".cr3"));
  EXPECT_TRUE(is_thumb_bound(L".dng"));
  EXPECT_FALSE(is_thumb_bound(L".raf"));
  EXPECT_EQ(thumb_apply_from_list_file((dir_.Path() + L"\\missing.txt").c_str()), 2);
  // An empty file removes the provider.
  const std::wstring empty = dir_.Write(L"empty.txt", {});
  EXPECT_EQ(thumb_apply_from_list_file(empty.c_str()), 0);
  EXPECT_FALSE(is_thumb_bound(L".cr3"));
  EXPECT_FALSE(key_exists(HKEY_CURRENT_USER, kClassKey));
}

TEST(ThumbLibraryPermissions, OnlyAnAdministratorsObjectIsTrustedMachineWide) {
  const std::wstring installer = L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";
  const struct {
    std::wstring sddl;
    bool admin_only;
  } cases[] = {
      {L"O:BAD:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;FR;;;BU)", true},
      {L"O:" + installer + L"D:P(A;;FA;;;" + installer + L")(A;;FA;;;SY)(A;;0x1200a9;;;BA)(A;;0x1200a9;;;BU)", true},
      {L"O:BAD:P(A;;FA;;;SY)(A;;FA;;;BA)(A;OICIIO;GA;;;CO)(A;;0x1200a9;;;BU)", true},  // inherit-only
      {L"O:BAD:P(A;;FA;;;SY)(A;;FA;;;BA)(D;;FW;;;BU)", true},                          // a deny
      {L"O:BAD:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;0x1301bf;;;BU)", false},                   // users may modify
      {L"O:BAD:P(A;;FA;;;SY)(A;;FW;;;WD)", false},                                     // everyone writes
      {L"O:BAD:P(A;;FA;;;SY)(A;;0x10000;;;AU)", false},                                // users may delete
      {L"O:S-1-5-21-1-2-3-1000D:P(A;;FA;;;SY)(A;;FA;;;BA)", false},                    // a user owns it
      // What Wine makes up for a file of the Unix user running it.
      {L"O:S-1-5-21-0-0-0-1000D:(A;;FA;;;SY)(A;;FA;;;S-1-5-21-0-0-0-1000)(A;;0x1200a9;;;WD)", false},
  };
  for (const auto& c : cases) {
    win::UniqueLocal<PSECURITY_DESCRIPTOR> sd;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(c.sddl.c_str(), SDDL_REVISION_1, sd.put(),
                                                                     nullptr))
        << std::string(c.sddl.begin(), c.sddl.end());
    EXPECT_EQ(security_descriptor_admin_only(sd.get()), c.admin_only) << std::string(c.sddl.begin(), c.sddl.end());
  }
  EXPECT_FALSE(security_descriptor_admin_only(nullptr));
  // A null DACL lets everyone in.
  SECURITY_DESCRIPTOR open{};
  ASSERT_TRUE(InitializeSecurityDescriptor(&open, SECURITY_DESCRIPTOR_REVISION));
  BYTE admins[SECURITY_MAX_SID_SIZE];
  DWORD size = sizeof(admins);
  ASSERT_TRUE(CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, admins, &size));
  ASSERT_TRUE(SetSecurityDescriptorOwner(&open, admins, FALSE));
  ASSERT_TRUE(SetSecurityDescriptorDacl(&open, TRUE, nullptr, FALSE));
  EXPECT_FALSE(security_descriptor_admin_only(&open));
}

}  // namespace
