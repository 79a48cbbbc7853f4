// Text formats, measuring, drawing, render modes and the font fallback. The test prefix maps
// "Segoe UI" to Liberation Sans and the CJK UI font to Noto Sans CJK, so exact widths are Wine's;
// the checks pin structure and relations.
#include <gtest/gtest.h>

#include "tests/support/offscreen.h"
#include "tests/support/renderer_access.h"
#include "toolkit/render/renderer.h"

using ui::Renderer;
using ui::RendererTestAccess;

namespace {

const D2D1_COLOR_F kBlack{0, 0, 0, 1}, kWhite{1, 1, 1, 1};

class TextTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(off.Ok()); }
  void TearDown() override {
    theme::SetCjkFonts(nullptr, nullptr);
    theme::SetDefaultFontFamily(nullptr);
  }
  // Draws `text` in black on white into `rect` and returns the number of dark pixels per row.
  std::vector<int> DarkRows(const std::wstring& text, D2D_RECT_F rect, bool wrap) {
    r.BeginDraw();
    r.Clear(kWhite);
    r.DrawTextW(text, rect, kBlack, 14, DWRITE_TEXT_ALIGNMENT_LEADING, DWRITE_FONT_WEIGHT_NORMAL,
                DWRITE_PARAGRAPH_ALIGNMENT_NEAR, wrap);
    EXPECT_EQ(r.EndDraw(), S_OK);
    EXPECT_TRUE(off.ReadBack());
    std::vector<int> rows(off.Height());
    for (int y = 0; y < off.Height(); ++y)
      for (int x = 0; x < off.Width(); ++x)
        if (off.Pixel(x, y)[2] < 128) ++rows[y];
    return rows;
  }
  static int Sum(const std::vector<int>& v, int from, int to) {
    int s = 0;
    for (int i = from; i < to && i < int(v.size()); ++i) s += v[i];
    return s;
  }

  Renderer r;
  testsupport::Offscreen off{r, 200, 100};
};

// An empty string measures zero wide, while its height is the font size plus four, so 14 gives 18
// even with no glyphs.
TEST_F(TextTest, MeasuresEmptyTextAsZeroWidthAndSizePlusFourHigh) {
  EXPECT_EQ(r.MeasureTextWidth(L"", 14, nullptr, DWRITE_FONT_WEIGHT_NORMAL), 0);
  EXPECT_EQ(r.MeasureTextHeight(L"", 100, 14, DWRITE_FONT_WEIGHT_NORMAL), 18);
}

// Relations rather than exact widths. The trailing space adds width, bold is never narrower, and
// doubling the size roughly doubles the width: a base of 50 must land between 90 and 110.
TEST_F(TextTest, WidthRelations) {
  const float base = r.MeasureTextWidth(L"Talvo View", 14, nullptr, DWRITE_FONT_WEIGHT_NORMAL);
  ASSERT_GT(base, 30);
  EXPECT_GT(r.MeasureTextWidth(L"Talvo View ", 14, nullptr, DWRITE_FONT_WEIGHT_NORMAL), base);  // trailing space
  EXPECT_GE(r.MeasureTextWidth(L"Talvo View", 14, nullptr, DWRITE_FONT_WEIGHT_BOLD), base);
  EXPECT_NEAR(r.MeasureTextWidth(L"Talvo View", 28, nullptr, DWRITE_FONT_WEIGHT_NORMAL), 2 * base, 0.1 * base);
  // A line break makes two lines; the width is the wider one.
  EXPECT_NEAR(r.MeasureTextWidth(L"Talvo View\nab", 14, nullptr, DWRITE_FONT_WEIGHT_NORMAL), base, 0.5f);
}

// At width 10000 the sentence fits on one line. At 60 pixels it breaks after about every word, so
// the wrapped height must exceed three single-line heights.
TEST_F(TextTest, WrappedHeightGrowsWithNarrowerWidth) {
  const std::wstring text = L"one two three four five six seven eight nine ten";
  const float oneLine = r.MeasureTextHeight(text, 10000, 14, DWRITE_FONT_WEIGHT_NORMAL);
  const float narrow = r.MeasureTextHeight(text, 60, 14, DWRITE_FONT_WEIGHT_NORMAL);
  EXPECT_GT(oneLine, 14);
  EXPECT_GT(narrow, 3 * oneLine);
}

// The cache key compares the float size exactly, so 14 and 14.000001f get separate formats. A null
// family resolves to the default before lookup, so it shares "Segoe UI"'s entry, but "segoe ui"
// gets its own, giving three. Changing the default family empties the cache, and null brings back
// "Segoe UI".
TEST_F(TextTest, FormatsAreCachedBySizeBitsWeightAndFamily) {
  auto a = r.GetTextFormat(14, nullptr, DWRITE_FONT_WEIGHT_NORMAL);
  auto b = r.GetTextFormat(14.000001f, nullptr, DWRITE_FONT_WEIGHT_NORMAL);
  ASSERT_TRUE(a && b);
  EXPECT_NE(a.Get(), b.Get());
  EXPECT_EQ(r.GetTextFormat(14, nullptr, DWRITE_FONT_WEIGHT_NORMAL).Get(), a.Get());
  EXPECT_EQ(r.GetTextFormat(14, L"Segoe UI", DWRITE_FONT_WEIGHT_NORMAL).Get(), a.Get());  // null resolves
  EXPECT_NE(r.GetTextFormat(14, L"segoe ui", DWRITE_FONT_WEIGHT_NORMAL).Get(), a.Get());  // case counts
  EXPECT_EQ(RendererTestAccess::TextFormatCount(r), 3u);
  r.SetDefaultFontFamily(L"Consolas");
  EXPECT_EQ(RendererTestAccess::TextFormatCount(r), 0u);
  EXPECT_STREQ(r.DefaultFontFamily(), L"Consolas");
  r.SetDefaultFontFamily(nullptr);
  EXPECT_STREQ(r.DefaultFontFamily(), L"Segoe UI");
}

// A rectangle with zero width or zero height draws nothing at all. The 140x50 rectangle must
// produce more than 20 dark pixels.
TEST_F(TextTest, DrawingNeedsARectangleWithArea) {
  EXPECT_EQ(Sum(DarkRows(L"Talvo", {10, 10, 10, 60}, false), 0, 100), 0);
  EXPECT_EQ(Sum(DarkRows(L"Talvo", {10, 10, 150, 10}, false), 0, 100), 0);
  EXPECT_GT(Sum(DarkRows(L"Talvo", {10, 10, 150, 60}, false), 0, 100), 20);
}

// In a 120x30 rectangle at size 14, unwrapped text stays in rows 0 to 21, and rows 24 on stay
// blank. Wrapping is what puts ink below row 24.
TEST_F(TextTest, LongTextIsCutToOneLineOrWrapped) {
  const std::wstring text = L"the quick brown fox jumps over the lazy dog again and again";
  const auto cut = DarkRows(text, {0, 0, 120, 30}, false);
  EXPECT_GT(Sum(cut, 0, 22), 20);
  EXPECT_EQ(Sum(cut, 24, 100), 0);  // one line, nothing below it
  const auto wrapped = DarkRows(text, {0, 0, 120, 30}, true);
  EXPECT_GT(Sum(wrapped, 24, 100), 20);  // further lines run below the rectangle
}

// Modes 0, 3 and 7 give grayscale, 1 and 2 give ClearType, and 4 gives aliased antialiasing on the
// render target. The last case leaves the renderer pinned at 7 for the theme check below.
TEST_F(TextTest, RenderModePresets) {
  struct Case {
    int mode;
    D2D1_TEXT_ANTIALIAS_MODE antialias;
  } cases[] = {{0, D2D1_TEXT_ANTIALIAS_MODE_GRAYSCALE}, {1, D2D1_TEXT_ANTIALIAS_MODE_CLEARTYPE},
               {2, D2D1_TEXT_ANTIALIAS_MODE_CLEARTYPE}, {3, D2D1_TEXT_ANTIALIAS_MODE_GRAYSCALE},
               {4, D2D1_TEXT_ANTIALIAS_MODE_ALIASED},   {7, D2D1_TEXT_ANTIALIAS_MODE_GRAYSCALE}};
  for (const Case& c : cases) {
    r.SetTextRenderMode(theme::TextRenderMode(c.mode));
    EXPECT_EQ(r.TextRenderMode(), c.mode);
    EXPECT_EQ(r.RT()->GetTextAntialiasMode(), c.antialias) << c.mode;
  }
  // Pinned: a later theme change does not reach this renderer.
  theme::SetTextRenderMode(theme::kTextAliased);
  EXPECT_EQ(r.TextRenderMode(), 7);
  // Puts the theme's render mode back to its default, because the theme is shared by every test in
  // the process.
  theme::SetTextRenderMode(theme::kTextGrayscaleNatural);
}

// A fallback exists only while a Latin or CJK family is set, and setting the CJK family alone is
// enough. Clearing both overrides drops it again, and the theme's families only take effect after
// an explicit rebuild.
TEST_F(TextTest, FontFallbackOnlyWhenAFamilyIsConfigured) {
  r.RebuildFontFallback();
  EXPECT_EQ(RendererTestAccess::FontFallback(r), nullptr);
  r.SetCjkFonts(nullptr, L"Microsoft YaHei UI");
  EXPECT_STREQ(r.CjkFontFamily(), L"Microsoft YaHei UI");
  EXPECT_EQ(r.LatinFontFamily(), nullptr);
  EXPECT_NE(RendererTestAccess::FontFallback(r), nullptr);
  r.SetCjkFonts(nullptr, nullptr);
  EXPECT_EQ(RendererTestAccess::FontFallback(r), nullptr);
  // Overrides unset: the renderer follows the theme's families.
  theme::SetCjkFonts(L"Segoe UI", L"Microsoft YaHei UI");
  EXPECT_STREQ(r.LatinFontFamily(), L"Segoe UI");
  r.RebuildFontFallback();
  EXPECT_NE(RendererTestAccess::FontFallback(r), nullptr);
}

// With the fallback set, the four CJK characters must measure over 40 pixels wide and leave over
// 40 dark pixels when drawn.
TEST_F(TextTest, CjkTextDrawsThroughTheFallback) {
  r.SetCjkFonts(L"Segoe UI", L"Microsoft YaHei UI");
  EXPECT_GT(r.MeasureTextWidth(L"\u4e2d\u6587\u56fe\u7247", 14, nullptr, DWRITE_FONT_WEIGHT_NORMAL), 40);
  EXPECT_GT(Sum(DarkRows(L"\u4e2d\u6587\u56fe\u7247", {10, 10, 190, 60}, false), 0, 100), 40);
}

// U+E711 is a private-use code point whose icon font may be absent here. The test only requires
// that drawing it still ends with S_OK.
TEST_F(TextTest, IconGlyphsOfAMissingFontDoNotCrash) {
  r.BeginDraw();
  r.DrawIcon(L"\uE711", {0, 0, 20, 20}, kBlack, 12);
  EXPECT_EQ(r.EndDraw(), S_OK);
}

}  // namespace
