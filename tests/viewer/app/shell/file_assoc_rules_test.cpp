// The association tables and the texts made from them. No Windows calls: also built natively.
#include <gtest/gtest.h>

#include "viewer/app/shell/file_assoc_rules.h"

namespace {

// Given a pointer, association_extensions sets it to the table and returns the row count; given
// null, it only counts.
TEST(FileAssocRulesTest, TheTableHas41RowsInItsOrder) {
  const AssociationRow* table = nullptr;
  ASSERT_EQ(association_extensions(&table), 41);
  EXPECT_STREQ(table[0].extension, L".jpg");
  EXPECT_STREQ(table[14].extension, L".jp2");
  EXPECT_STREQ(table[14].type_name, L"JPEG 2000");
  EXPECT_STREQ(table[37].type_name, L"Adobe Illustrator");
  EXPECT_STREQ(table[40].extension, L".psb");
  EXPECT_EQ(association_extensions(nullptr), 41);
}

TEST(FileAssocRulesTest, DerivedTexts) {
  struct Case {
    const wchar_t* extension;
    const wchar_t* prog_id;
    const wchar_t* icon;
    const wchar_t* friendly;
  } cases[] = {
      {L".jpg", L"TalvoView.JPG", L"JPEG.ico", L"JPEG 图片"},
      {L".jpeg", L"TalvoView.JPEG", L"JPEG.ico", L"JPEG 图片"},
      {L".png", L"TalvoView.PNG", L"default.ico", L"PNG 图片"},        // its icon row says default
      {L".srw", L"TalvoView.SRW", L"default.ico", L"Samsung RAW 图片"},
      {L".jp2", L"TalvoView.JP2", L"default.ico", L"JPEG 2000 图片"},  // no icon row
      {L".tga", L"TalvoView.TGA", L"default.ico", L"TGA 图片"},
      {L".heic", L"TalvoView.HEIC", L"HEIF.ico", L"HEIC 图片"},
      {L".TIF", L"TalvoView.TIF", L"TIF.ico", L"TIFF 图片"},           // looked up ignoring case
      {L"psd", L"TalvoView.PSD", L"default.ico", L"Talvo View"},       // no dot: outside the tables
      {L".xyz", L"TalvoView.XYZ", L"default.ico", L"Talvo View"},
  };
  // The ProgID is "TalvoView." and the extension upper-cased without its dot (".jpg" gives
  // "TalvoView.JPG"); extensions outside the tables still get one, with default.ico and the plain
  // program name.
  for (const Case& c : cases) {
    EXPECT_EQ(prog_id_for_extension(c.extension), c.prog_id);
    EXPECT_EQ(association_icon_file(c.extension), c.icon);
    EXPECT_EQ(association_friendly_name(c.extension), c.friendly);
  }
  // The program path is quoted so a space such as in "Program Files" stays in one argument, and
  // "%1" is quoted for the file path.
  EXPECT_EQ(association_open_command(L"C:\\Program Files\\tv.exe"), L"\"C:\\Program Files\\tv.exe\" \"%1\"");
}

}  // namespace
