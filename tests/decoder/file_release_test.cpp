// A decoded file is let go of when the call returns: the user may delete, rename or overwrite the
// image the viewer shows, and Explorer's thumbnail copies must disappear when they are deleted.
#include <gtest/gtest.h>
#include <windows.h>

#include "shared/win/unique_handle.h"
#include "tests/decoder/decoder_test_util.h"
#include "tests/support/fixtures.h"

namespace {

bool NameExists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

TEST(FileReleaseTest, DecodedFilesCanBeDeletedAndTheirNamesReused) {
  dectest::EnsureVips();
  testsupport::TempDir dir;
  for (const wchar_t* name : {L"a.jpg", L"b.png", L"c.webp", L"d.tif", L"e.gif"}) {
    SCOPED_TRACE(dectest::Utf8(name));
    const std::wstring path = dir.Path() + L"\\" + name;
    dectest::Save(dectest::Quadrants(64, 48), path);
    for (int thumb = 0; thumb < 2; ++thumb) {
      {
        dectest::Result r;
        ASSERT_TRUE(thumb ? tv_decode_thumb(path.c_str(), 32, &r.r, nullptr) : tv_decode_file(path.c_str(), &r.r, nullptr));
      }
      // A handle still open would leave the name in place (delete pending) or refuse the delete.
      ASSERT_TRUE(DeleteFileW(path.c_str())) << GetLastError();
      EXPECT_FALSE(NameExists(path));
      win::UniqueHandle again(
          CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
      EXPECT_TRUE(again) << GetLastError();
      again.reset();
      DeleteFileW(path.c_str());
      dectest::Save(dectest::Quadrants(64, 48), path);
    }
  }
}

}  // namespace
