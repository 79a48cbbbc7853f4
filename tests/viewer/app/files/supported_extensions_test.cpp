// Which file names the viewer takes: the 47 extensions in any case, and only the last dot.
#include <gtest/gtest.h>

#include <cwctype>
#include <iterator>
#include <string>

#include "viewer/app/files/supported_extensions.h"

namespace {

const wchar_t* const kExpected[] = {
    L".jpg", L".jpeg", L".jpe", L".png", L".bmp", L".dib", L".gif", L".tiff", L".tif", L".ico",
    L".webp", L".avif", L".heif", L".heic", L".jp2", L".j2k", L".jpf", L".jpx", L".jpm", L".jxr",
    L".wdp", L".tga", L".ppm", L".pgm", L".pbm", L".pnm", L".hdr", L".exr", L".svg", L".arw",
    L".cr2", L".cr3", L".nef", L".nrw", L".dng", L".raf", L".orf", L".rw2", L".pef", L".srw",
    L".x3f", L".raw", L".gpr", L".ai", L".eps", L".psd", L".psb"};

TEST(SupportedExtensions, TableHoldsTheViewersFormatsInOrder) {
  ASSERT_EQ(std::size(kExpected), size_t(kSupportedExtensionCount));
  // The count is asserted first so that the loop never indexes past either array when the two
  // tables differ in length; `<< i` names the first index that differs.
  for (int i = 0; i < kSupportedExtensionCount; ++i) EXPECT_STREQ(kSupportedExtensions[i], kExpected[i]) << i;
}

TEST(SupportedExtensions, EveryEntryMatchesInAnyCase) {
  for (const wchar_t* extension : kExpected) {
    std::wstring upper = extension;
    // Every character is upper-cased, so ".jpg" becomes ".JPG" and ".x3f" becomes ".X3F"; the
    // digits stay as they are.
    for (wchar_t& c : upper) c = wchar_t(towupper(c));
    std::wstring mixed = extension;
    // Only the first letter after the dot changes, giving forms such as ".Jpg" where upper and
    // lower case sit side by side.
    mixed[1] = wchar_t(towupper(mixed[1]));
    // Each extension is tried as a bare file name, behind a backslash path with a space in it,
    // behind a forward-slash path, and alone with nothing before the dot.
    for (const std::wstring& name : {L"photo" + std::wstring(extension), L"C:\\a b\\IMG_01" + upper,
                                     L"D:/x/" + mixed, std::wstring(extension)}) {
      EXPECT_TRUE(is_supported_extension(name.c_str())) << name.c_str();
    }
  }
}

TEST(SupportedExtensions, OnlyTheLastDotCounts) {
  struct Case {
    const wchar_t* path;
    bool supported;
  };
  // No trimming happens and only the text after the last dot counts: a trailing space, a space
  // after the dot, an empty extension or a dot inside a folder name all fail.
  const Case cases[] = {
      {L"a.txt.jpg", true},       {L"a.jpg.txt", false},     {L"noextension", false},
      {L"", false},               {L"a.", false},            {L"a.jpgx", false},
      {L"a.jp", false},           {L"a. jpg", false},        {L"a.jpg ", false},
      {L"C:\\pics.jpg\\readme", false}, {L"C:\\pics.d\\x.PsB", true}, {L"\u732b.HEIC", true},
      {L"a.\u0130CO", false},  // a dotted capital I is no "i"
  };
  for (const Case& c : cases) EXPECT_EQ(is_supported_extension(c.path), c.supported) << c.path;
  // A null name answers false, as an empty one does.
  EXPECT_FALSE(is_supported_extension(nullptr));
}

}  // namespace
