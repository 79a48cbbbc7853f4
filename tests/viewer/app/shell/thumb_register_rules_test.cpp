// The thumbnail types, selections and the list file's text. No Windows calls: also built natively.
#include <gtest/gtest.h>

#include "viewer/app/shell/thumb_register_rules.h"

namespace {

TEST(ThumbRegisterRulesTest, TheTableAndTheKeys) {
  const ThumbnailRow* table = nullptr;
  ASSERT_EQ(thumbnail_extensions(&table), 25);
  EXPECT_STREQ(table[0].extension, L".psd");
  EXPECT_STREQ(table[21].type_name, L"Truevision TGA");
  EXPECT_STREQ(table[24].extension, L".jp2");
  EXPECT_EQ(thumb_binding_key(L".psd"),
            L"Software\\Classes\\.psd\\ShellEx\\{E357FCCD-A995-4576-B01F-234630154E96}");
}

TEST(ThumbRegisterRulesTest, SelectionsKeepDottedEntriesAndMatchIgnoringCase) {
  const wchar_t* given[] = {L".PSD", nullptr, L"jpg", L"", L".heic"};
  const std::vector<std::wstring> selection = thumb_selection(given, 5);
  ASSERT_EQ(selection, (std::vector<std::wstring>{L".PSD", L".heic"}));
  EXPECT_TRUE(thumb_selection_holds(selection, L".psd"));
  EXPECT_FALSE(thumb_selection_holds(selection, L".psb"));
  EXPECT_TRUE(thumb_selection(nullptr, 3).empty());
}

TEST(ThumbRegisterRulesTest, TheListFileRoundTripsAndDropsWhatIsNoExtension) {
  const std::vector<std::wstring> selection = {L".psd", L".cr3", L".jp2"};
  EXPECT_EQ(thumb_list_text(selection), L".psd\n.cr3\n.jp2\n");
  EXPECT_EQ(thumb_list_extensions(thumb_list_text(selection)), selection);
  EXPECT_TRUE(thumb_list_extensions(L"").empty());
  // Only trailing spaces go: a space before the dot, a line without its dot and an empty line are
  // dropped; CR LF line ends and a last line without one are fine.
  EXPECT_EQ(thumb_list_extensions(L" .psd\nraf\n\n.exr  \r\n.svg"), (std::vector<std::wstring>{L".exr", L".svg"}));
  // A line longer than 63 units arrives in pieces, each judged like a line.
  const std::wstring longer = L"." + std::wstring(62, L'a') + L".webp\n";
  EXPECT_EQ(thumb_list_extensions(longer), (std::vector<std::wstring>{L"." + std::wstring(62, L'a'), L".webp"}));
  EXPECT_EQ(thumb_elevated_parameters(L"C:\\t\\tvv_thumb_7.txt"), L"--thumb-apply-elevated \"C:\\t\\tvv_thumb_7.txt\"");
}

}  // namespace
