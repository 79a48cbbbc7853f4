// The information window's text rules: sizes, names, exposure, apertures and the key forms
// (no Windows calls: also built natively).
#include <gtest/gtest.h>

#include "viewer/app/windows/info_fields.h"

namespace {

// Worked numbers: 500 bytes is 500/1024 ≈ 0.49, so "0.5 KB". One byte under 1<<30 stays in MB and
// rounds up to "1024.0 MB"; the unit only changes to GB at exactly 1<<30.
TEST(InfoFields, SizeTextByMagnitude) {
  const struct {
    uint64_t bytes;
    const wchar_t* text;
  } cases[] = {
      {0, L"0.0 KB"},          {500, L"0.5 KB"},           {1023, L"1.0 KB"},
      {1ULL << 20, L"1.0 MB"}, {(1ULL << 30) - 1, L"1024.0 MB"}, {1ULL << 30, L"1.0 GB"},
      {5ULL << 30, L"5.0 GB"},
  };
  // Streaming the byte count names the failing case in the test output.
  for (const auto& c : cases) EXPECT_EQ(info_size_text(c.bytes), c.text) << c.bytes;
}

TEST(InfoFields, NameTypeAndCut) {
  EXPECT_EQ(info_file_name(L"C:\\a\\b\\photo.jpg"), L"photo.jpg");
  EXPECT_EQ(info_file_name(L"C:/a/b/photo.jpg"), L"photo.jpg");
  // With mixed separators, only the text after the last backslash is kept.
  EXPECT_EQ(info_file_name(L"C:/a\\b/photo.jpg"), L"b/photo.jpg");  // the last "\" wins
  EXPECT_EQ(info_file_name(L"photo.jpg"), L"photo.jpg");
  EXPECT_EQ(info_file_type(L"photo.nef"), L"NEF");
  // Only the part after the last dot counts, upper-cased; a name with no dot gives an empty type.
  EXPECT_EQ(info_file_type(L"archive.tar.gz"), L"GZ");
  EXPECT_EQ(info_file_type(L"README"), L"");
  const std::wstring forty(40, L'x');
  // A 40-character name is cut to 33 characters plus three dots, 36 in all, while a 36-character
  // name is kept whole.
  EXPECT_EQ(info_shown_name(forty), std::wstring(33, L'x') + L"...");
  EXPECT_EQ(info_shown_name(std::wstring(36, L'y')), std::wstring(36, L'y'));
}

TEST(InfoFields, ExposureTimes) {
  EXPECT_EQ(info_exposure_text(1, 250), L"1/250s");
  // 10/2500 is shown as 1 over 2500/10, and 3/10 as 1 over 10/3 truncated to 3.
  EXPECT_EQ(info_exposure_text(10, 2500), L"1/250s");
  EXPECT_EQ(info_exposure_text(3, 10), L"1/3s");
  // A time of a second or more is shown as decimal seconds instead of a fraction.
  EXPECT_EQ(info_exposure_text(2, 1), L"2.0s");
  EXPECT_EQ(info_exposure_text(0, 250), L"");
  EXPECT_EQ(info_exposure_text(1, 0), L"");
  // From seconds: 0.004 s becomes 1/250.
  EXPECT_EQ(info_raw_exposure_text(0.004), L"1/250s");
  EXPECT_EQ(info_raw_exposure_text(2.5), L"2.5s");
  EXPECT_EQ(info_raw_exposure_text(0.0), L"");
}

TEST(InfoFields, AperturesFocalBiasDims) {
  EXPECT_EQ(info_fnumber_text(2.8), L"f/2.8");
  EXPECT_EQ(info_apex_aperture_text(4.0), L"f/4.0");
  EXPECT_EQ(info_focal_text(50), L"50.0mm");
  EXPECT_EQ(info_bias_text(0), L"0.0 EV");
  EXPECT_EQ(info_bias_text(-0.7), L"-0.7 EV");
  EXPECT_EQ(info_dpi_text(72), L"72");
  EXPECT_EQ(info_dims_text(640, 480), L"640 \u00D7 480");
  EXPECT_EQ(info_dims_text(0, 480), L"");
}

TEST(InfoFields, MeteringAndProgramKeys) {
  EXPECT_EQ(info_meter_key(5), "info_meter_5");
  // Values without a key give an empty string rather than a key.
  EXPECT_EQ(info_meter_key(7), "");
  EXPECT_EQ(info_meter_key(255), "");
  EXPECT_EQ(info_program_key(8), "info_prog_8");
  EXPECT_EQ(info_program_key(9), "");
  EXPECT_EQ(info_program_key(-1), "");
}

TEST(InfoFields, EveryFieldHasIdAndKey) {
  for (int i = 0; i < kInfoFieldCount; ++i) {
    // rfind with position 0 returning 0 means the string starts with that prefix.
    EXPECT_EQ(std::string(info_value_id(i)).rfind("v_", 0), 0u) << i;
    EXPECT_EQ(std::string(info_label_key(i)).rfind("info_key_", 0), 0u) << i;
  }
  // An index equal to the count is past the table and yields an empty id.
  EXPECT_STREQ(info_value_id(kInfoFieldCount), "");
}

}  // namespace
