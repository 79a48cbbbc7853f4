// Save As's names, filters and choices. No Windows calls: also built natively.
#include <gtest/gtest.h>

#include <string>

#include "viewer/app/shell/save_as_rules.h"

namespace {

// The filter list as "a|b|c|" with every NUL shown as "|".
std::wstring shown(const std::wstring& list) {
  // Copies the list so each NUL separator, which would end a plain C string, can be swapped for
  // "|"; the extra NUL that closes the whole list then shows as a second "|" at the end.
  std::wstring s = list;
  for (wchar_t& c : s) if (c == L'\0') c = L'|';
  return s;
}

// Per these cases, save_extension lowercases the extension and maps ".jpeg" to ".jpg". A dot
// counts only after the last separator of either slash kind, so "C:\a.b\photo" gives an empty
// result. A name that is only ".webp" still yields ".webp", and a trailing dot yields "." alone.
TEST(SaveAsRulesTest, SaveExtension) {
  const std::pair<const wchar_t*, const wchar_t*> cases[] = {
      {L"C:\\a\\photo.JPG", L".jpg"}, {L"C:\\a\\photo.jpeg", L".jpg"}, {L"C:\\a\\photo.Jpeg", L".jpg"},
      {L"C:\\a.b\\photo", L""},       {L"C:/x.y/photo", L""},          {L"photo.tar.PNG", L".png"},
      {L"", L""},                     {L"C:\\a\\.webp", L".webp"},     {L"C:\\a\\name.", L"."},
  };
  // The streamed path names the failing case, which the loop alone would not show.
  for (const auto& c : cases) EXPECT_EQ(save_extension(c.first), c.second) << c.first;
}

TEST(SaveAsRulesTest, FiltersListTheOwnFormatFirstAndNoRowTwice) {
  const SaveFilters jpg = save_filters(L".jpg");
  // Each row is a description, then a pattern, split by NULs. The source's own format leads.
  // Because ".jpg" is also one of the fixed rows, it is not listed again, leaving three rows; a
  // ".tif" source has no such twin and gets four.
  EXPECT_EQ(shown(jpg.text), L"保持原格式 (*.jpg)|*.jpg|PNG 图片 (*.png)|*.png|WebP 图片 (*.webp)|*.webp||");
  ASSERT_EQ(jpg.extensions.size(), 3u);
  EXPECT_EQ(chosen_save_extension(jpg, 1), L".jpg");
  EXPECT_EQ(chosen_save_extension(jpg, 2), L".png");
  EXPECT_EQ(chosen_save_extension(jpg, 3), L".webp");
  // Indexes are one-based, so 1 is the own format and 2 the first fixed row. An index past the
  // last row falls back to the own format.
  EXPECT_EQ(chosen_save_extension(jpg, 9), L".jpg");  // out of range: the own format

  const SaveFilters tif = save_filters(L".tif");
  EXPECT_EQ(tif.extensions.size(), 4u);
  EXPECT_EQ(chosen_save_extension(tif, 2), L".jpg");

  const SaveFilters none = save_filters(L"");
  // With no source extension the own row's pattern is "*" and its chosen extension is empty; the
  // first 12 units cover exactly that row with its two separators.
  EXPECT_EQ(shown(none.text).substr(0, 12), L"保持原格式 (*)|*|");
  EXPECT_EQ(chosen_save_extension(none, 1), L"");
}

TEST(SaveAsRulesTest, TheFilterDecidesTheFormat) {
  struct Case {
    const wchar_t* typed;
    const wchar_t* extension;
    const wchar_t* final_name;
  } cases[] = {
      {L"C:\\o\\a.png", L".webp", L"C:\\o\\a.webp"},
      {L"C:\\o\\a.jpeg", L".jpg", L"C:\\o\\a.jpeg"},  // .jpeg is the JPEG extension already
      {L"C:\\o\\a", L".png", L"C:\\o\\a.png"},
      {L"C:\\o\\a.png", L"", L"C:\\o\\a"},              // a source without extension
      {L"C:\\o.d\\a", L".jpg", L"C:\\o.d\\a.jpg"},      // a dot in the folder is no extension
      {L"C:\\o\\a.WEBP", L".webp", L"C:\\o\\a.WEBP"},
  };
  // The filter's extension replaces the typed one unless both name the same format, ignoring case
  // and the jpeg alias. An empty filter extension strips the typed one.
  for (const Case& c : cases) EXPECT_EQ(name_with_save_extension(c.typed, c.extension), c.final_name) << c.typed;
}

TEST(SaveAsRulesTest, CopyOptionsAndTemporaryName) {
  // Only an unturned save whose target extension matches the source's format, aliases included, is
  // a plain copy; any turn forces encoding.
  EXPECT_TRUE(save_is_copy(L"C:\\o\\b.jpeg", L".jpg", 0));
  EXPECT_FALSE(save_is_copy(L"C:\\o\\b.jpg", L".jpg", 90));  // a turned image is encoded
  EXPECT_FALSE(save_is_copy(L"C:\\o\\b.png", L".jpg", 0));
  EXPECT_EQ(save_encoder_options(L"a.JPG").q, 90);
  EXPECT_EQ(save_encoder_options(L"a.webp").q, 90);
  EXPECT_EQ(save_encoder_options(L"a.avif").q, 60);
  EXPECT_TRUE(save_encoder_options(L"a.avif").av1);
  EXPECT_EQ(save_encoder_options(L"a.png").q, 0);
  // The ".tvsave-<tag>" part goes before the extension, or at the end when there is none; a dot in
  // the folder is never taken as the extension.
  EXPECT_EQ(save_temp_path(L"C:\\o\\b.png", L"7-1"), L"C:\\o\\b.tvsave-7-1.png");
  EXPECT_EQ(save_temp_path(L"C:\\o.d\\b", L"7-1"), L"C:\\o.d\\b.tvsave-7-1");
}

}  // namespace
