/*
 * Text drawing and measuring for ui::Renderer through DirectWrite and Direct2D. Text formats are
 * created per size, weight and family, cached, and given the current font fallback, which maps the
 * configured Latin and CJK families onto Unicode ranges. The family and render-mode setters record
 * overrides, clear the cache, and rebuild the fallback or reapply the antialias and rendering
 * parameters. SyncTextSettings compares what was last applied with what the overrides or theme
 * give now, and redoes only the part that is stale. The draw and measure methods build a layout
 * per call from a cached format.
 */
#include <cfloat>

#include "toolkit/render/renderer.h"

namespace ui {

using Microsoft::WRL::ComPtr;

namespace {

// The user's locale for text formats, looked up once per process.
const wchar_t* ResolveLocaleName() {
  // The buffer is static so the returned pointer stays valid for the whole process.
  static wchar_t locale[LOCALE_NAME_MAX_LENGTH] = {};
  // The lambda runs only on the first call, under C++'s thread-safe static initialisation, and
  // fills the buffer. The bool exists only to trigger that.
  static const bool resolved = [] {
    // A result of zero or less means the lookup failed, so a fixed locale is used instead.
    if (GetUserDefaultLocaleName(locale, LOCALE_NAME_MAX_LENGTH) <= 0) {
      wcsncpy(locale, L"en-US", LOCALE_NAME_MAX_LENGTH - 1);
      // wcsncpy leaves no terminator when the source fills the count, so the last slot is
      // terminated explicitly.
      locale[LOCALE_NAME_MAX_LENGTH - 1] = L'\0';
    }
    return true;
  }();
  (void)resolved;
  return locale;
}

// Holds the values ApplyTextRenderMode passes to SetTextAntialiasMode and
// CreateCustomRenderingParams.
struct RenderPreset {
  D2D1_TEXT_ANTIALIAS_MODE antialias;
  DWRITE_RENDERING_MODE rendering;
  float gamma, enhancedContrast, clearTypeLevel;
};

// Modes 1 to 4 pick their own preset. Every other value, for example 0 or 7, gets the default
// preset.
RenderPreset PresetFor(int mode) {
  switch (mode) {
    case 1: return {D2D1_TEXT_ANTIALIAS_MODE_CLEARTYPE, DWRITE_RENDERING_MODE_NATURAL, 1.8f, 1.0f, 1.0f};
    case 2: return {D2D1_TEXT_ANTIALIAS_MODE_CLEARTYPE, DWRITE_RENDERING_MODE_GDI_CLASSIC, 1.8f, 1.0f, 1.0f};
    case 3: return {D2D1_TEXT_ANTIALIAS_MODE_GRAYSCALE, DWRITE_RENDERING_MODE_GDI_CLASSIC, 1.8f, 1.0f, 0.0f};
    case 4: return {D2D1_TEXT_ANTIALIAS_MODE_ALIASED, DWRITE_RENDERING_MODE_ALIASED, 1.8f, 0.0f, 0.0f};
    default: return {D2D1_TEXT_ANTIALIAS_MODE_GRAYSCALE, DWRITE_RENDERING_MODE_NATURAL_SYMMETRIC, 1.8f, 0.5f, 0.0f};
  }
}

// RebuildFontFallback maps these ranges to the CJK family, and kLatinRanges to the Latin family.
const DWRITE_UNICODE_RANGE kCjkRanges[] = {
    {0x2E80, 0x2EFF}, {0x3000, 0x303F}, {0x3040, 0x309F}, {0x30A0, 0x30FF}, {0x3100, 0x312F}, {0x3200, 0x33FF},
    {0x3400, 0x4DBF}, {0x4E00, 0x9FFF}, {0xF900, 0xFAFF}, {0xFE30, 0xFE4F}, {0xFF00, 0xFFEF},
};
const DWRITE_UNICODE_RANGE kLatinRanges[] = {{0x0020, 0x007F}, {0x00A0, 0x024F}};

}  // namespace

// A non-empty override wins. Otherwise the theme's family is returned, which callers treat as "no
// family" when it is null.
const wchar_t* Renderer::DefaultFontFamily() const {
  return defaultFamilyOverride.empty() ? theme::DefaultFontFamily() : defaultFamilyOverride.c_str();
}

const wchar_t* Renderer::LatinFontFamily() const {
  return latinFamilyOverride.empty() ? theme::LatinFontFamily() : latinFamilyOverride.c_str();
}

const wchar_t* Renderer::CjkFontFamily() const {
  return cjkFamilyOverride.empty() ? theme::CjkFontFamily() : cjkFamilyOverride.c_str();
}

// A null argument clears the override, so the theme's family applies again. Cached formats are
// dropped so no later lookup reuses one built under the old settings.
void Renderer::SetDefaultFontFamily(const wchar_t* family) {
  defaultFamilyOverride = family ? family : L"";
  textFormatCache.clear();
  RebuildFontFallback();
}

void Renderer::SetCjkFonts(const wchar_t* latin, const wchar_t* cjk) {
  latinFamilyOverride = latin ? latin : L"";
  cjkFamilyOverride = cjk ? cjk : L"";
  textFormatCache.clear();
  RebuildFontFallback();
}

// Once set, the override is used instead of the theme's mode from then on.
void Renderer::SetTextRenderMode(theme::TextRenderMode mode) {
  textRenderModeOverridden = true;
  textRenderModeOverride = mode;
  ApplyTextRenderMode();
}

theme::TextRenderMode Renderer::TextRenderMode() const {
  return textRenderModeOverridden ? theme::TextRenderMode(textRenderModeOverride) : theme::GetTextRenderMode();
}

void Renderer::ApplyTextRenderMode() {
  // Without a device nothing is recorded, so a later SyncTextSettings sees the mismatch and tries
  // again.
  if (!deviceContext || !dwriteFactory) return;
  // The mode is recorded before the parameters are created, so if a call below fails,
  // SyncTextSettings does not retry until the mode changes.
  appliedTextRenderMode = TextRenderMode();
  const RenderPreset preset = PresetFor(appliedTextRenderMode);
  deviceContext->SetTextAntialiasMode(preset.antialias);
  ComPtr<IDWriteRenderingParams> defaults;
  // The default parameters are needed only for their pixel geometry, which the custom parameters
  // keep.
  if (FAILED(dwriteFactory->CreateRenderingParams(&defaults)) || !defaults) return;
  ComPtr<IDWriteRenderingParams> custom;
  if (SUCCEEDED(dwriteFactory->CreateCustomRenderingParams(preset.gamma, preset.enhancedContrast,
                                                           preset.clearTypeLevel, defaults->GetPixelGeometry(),
                                                           preset.rendering, &custom)) &&
      custom)
    deviceContext->SetTextRenderingParams(custom.Get());
}

void Renderer::RebuildFontFallback() {
  // The fallback is cleared first, so any early return leaves formats with no custom fallback.
  fontFallback.Reset();
  const wchar_t* latin = LatinFontFamily();
  const wchar_t* cjk = CjkFontFamily();
  // The names are recorded before any step that can fail, so SyncTextSettings does not rebuild
  // over and over after a failure.
  appliedLatinFamily = latin ? latin : L"";
  appliedCjkFamily = cjk ? cjk : L"";
  // With neither family configured, formats keep DirectWrite's own fallback.
  if (!latin && !cjk) return;
  ComPtr<IDWriteFactory2> factory2;
  ComPtr<IDWriteFontFallbackBuilder> builder;
  if (!dwriteFactory || FAILED(dwriteFactory->QueryInterface(IID_PPV_ARGS(&factory2))) ||
      FAILED(factory2->CreateFontFallbackBuilder(&builder)))
    return;
  ComPtr<IDWriteFontCollection> system;
  dwriteFactory->GetSystemFontCollection(&system);
  if (cjk)
    builder->AddMapping(kCjkRanges, ARRAYSIZE(kCjkRanges), &cjk, 1, system.Get(), nullptr, nullptr, 1.0f);
  if (latin)
    builder->AddMapping(kLatinRanges, ARRAYSIZE(kLatinRanges), &latin, 1, system.Get(), nullptr, nullptr, 1.0f);
  // Wine 8 answers E_NOTIMPL here; the configured families still apply and the rest of the text
  // takes the format's own family.
  ComPtr<IDWriteFontFallback> systemFallback;
  if (SUCCEEDED(factory2->GetSystemFontFallback(&systemFallback)) && systemFallback)
    builder->AddMappings(systemFallback.Get());
  // If creation fails, fontFallback stays null, and GetTextFormat then attaches nothing.
  builder->CreateFontFallback(&fontFallback);
}

void Renderer::SyncTextSettings() {
  if (!deviceContext) return;
  // The mode is compared as an int because appliedTextRenderMode holds the value PresetFor was
  // given.
  if (appliedTextRenderMode != int(TextRenderMode())) ApplyTextRenderMode();
  const wchar_t* latin = LatinFontFamily();
  const wchar_t* cjk = CjkFontFamily();
  // A null family compares as an empty string, the same way RebuildFontFallback stored it.
  if (appliedLatinFamily != (latin ? latin : L"") || appliedCjkFamily != (cjk ? cjk : L"")) {
    // Formats carry the fallback they were made with.
    textFormatCache.clear();
    RebuildFontFallback();
  }
}

ComPtr<IDWriteTextFormat> Renderer::GetTextFormat(float size, const wchar_t* family, DWRITE_FONT_WEIGHT weight) {
  if (!dwriteFactory) return nullptr;
  const wchar_t* resolved = family ? family : DefaultFontFamily();
  // This is used only when the theme also gives no default family.
  if (!resolved) resolved = L"Segoe UI";
  // The key uses the float's bits, so only exactly equal sizes share a format: 12.0f and 12.5f get
  // separate entries.
  TextFormatKey key(FloatBits(size), uint32_t(weight), resolved);
  auto it = textFormatCache.find(key);
  if (it != textFormatCache.end()) return it->second;

  ComPtr<IDWriteTextFormat> format;
  // A failed creation is not cached, so the next call with the same key tries again.
  if (FAILED(dwriteFactory->CreateTextFormat(resolved, nullptr, weight, DWRITE_FONT_STYLE_NORMAL,
                                             DWRITE_FONT_STRETCH_NORMAL, size, ResolveLocaleName(), &format)) ||
      !format)
    return nullptr;
  ComPtr<IDWriteTextFormat3> format3;
  // The fallback is attached only when the format supports IDWriteTextFormat3. Otherwise the
  // format uses DirectWrite's own fallback.
  if (fontFallback && SUCCEEDED(format.As(&format3))) format3->SetFontFallback(fontFallback.Get());
  textFormatCache.emplace(std::move(key), format);
  return format;
}

// Text is drawn and its height measured in the renderer's default family (the theme's "Segoe UI"
// unless a program chose another), the same family MeasureTextWidth uses, so measured widths
// always match what is drawn.
void Renderer::DrawTextW(const std::wstring& text, const D2D_RECT_F& rect, const D2D1_COLOR_F& color, float size,
                         DWRITE_TEXT_ALIGNMENT textAlignment, DWRITE_FONT_WEIGHT weight,
                         DWRITE_PARAGRAPH_ALIGNMENT paragraphAlignment, bool wrap) {
  // A null family means the renderer's default family. The brush and format are fetched before the
  // checks, so the format cache fills even when nothing is drawn.
  auto brush = GetBrush(color);
  auto format = GetTextFormat(size, nullptr, weight);
  if (!brush || !format || !dwriteFactory) return;
  const float width = rect.right - rect.left, height = rect.bottom - rect.top;
  // Written as !(x > 0) so that NaN is rejected along with zero and negative sizes. For example,
  // left 10 and right 10 give width 0, and nothing is drawn.
  if (!(width > 0) || !(height > 0)) return;
  ComPtr<IDWriteTextLayout> layout;
  if (FAILED(dwriteFactory->CreateTextLayout(text.c_str(), UINT32(text.size()), format.Get(), width, height,
                                             &layout)))
    return;
  layout->SetTextAlignment(textAlignment);
  layout->SetParagraphAlignment(paragraphAlignment);
  if (wrap) {
    layout->SetWordWrapping(DWRITE_WORD_WRAPPING_WRAP);
  } else {
    layout->SetWordWrapping(DWRITE_WORD_WRAPPING_NO_WRAP);
    ComPtr<IDWriteInlineObject> ellipsis;
    // Unwrapped text that overflows the width is cut at a character and ends in an ellipsis. If
    // the sign cannot be made, the text is simply clipped by the layout.
    if (SUCCEEDED(dwriteFactory->CreateEllipsisTrimmingSign(format.Get(), &ellipsis)) && ellipsis) {
      const DWRITE_TRIMMING trimming{DWRITE_TRIMMING_GRANULARITY_CHARACTER, 0, 0};
      layout->SetTrimming(&trimming, ellipsis.Get());
    }
  }
  // Alignment places the text inside the layout box, which starts at the rect's top-left corner.
  deviceContext->DrawTextLayout(D2D1::Point2F(rect.left, rect.top), layout.Get(), brush.Get(),
                                D2D1_DRAW_TEXT_OPTIONS_NONE);
}

float Renderer::MeasureTextWidth(const std::wstring& text, float size, const wchar_t* family,
                                 DWRITE_FONT_WEIGHT weight) {
  if (text.empty() || !dwriteFactory) return 0;
  auto format = GetTextFormat(size, family, weight);
  if (!format) return 0;
  ComPtr<IDWriteTextLayout> layout;
  // A width of FLT_MAX keeps the text on one line. The height is only a box: size 12 gives 32.
  if (FAILED(dwriteFactory->CreateTextLayout(text.c_str(), UINT32(text.size()), format.Get(), FLT_MAX,
                                             2 * size + 8, &layout)))
    return 0;
  DWRITE_TEXT_METRICS metrics{};
  if (FAILED(layout->GetMetrics(&metrics))) return 0;
  // Trailing spaces count, so "ab " measures wider than "ab".
  return metrics.widthIncludingTrailingWhitespace;
}

float Renderer::MeasureTextHeight(const std::wstring& text, float maxWidth, float size, DWRITE_FONT_WEIGHT weight) {
  // Empty text or any failure gives size + 4, for example 16 for size 12.
  if (text.empty() || !dwriteFactory) return size + 4;
  auto format = GetTextFormat(size, nullptr, weight);
  if (!format) return size + 4;
  ComPtr<IDWriteTextLayout> layout;
  // Text wraps at maxWidth, and metrics.height gives the height of all the wrapped lines.
  if (FAILED(dwriteFactory->CreateTextLayout(text.c_str(), UINT32(text.size()), format.Get(), maxWidth, 10000,
                                             &layout)))
    return size + 4;
  DWRITE_TEXT_METRICS metrics{};
  if (FAILED(layout->GetMetrics(&metrics))) return size + 4;
  return metrics.height;
}

void Renderer::DrawIcon(const std::wstring& glyphs, const D2D_RECT_F& rect, const D2D1_COLOR_F& color, float size) {
  auto brush = GetBrush(color);
  auto format = GetTextFormat(size, L"Segoe MDL2 Assets", DWRITE_FONT_WEIGHT_NORMAL);
  if (!brush || !format) return;
  // Only icons use formats of this family, so centring the shared cached format is safe.
  format->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_CENTER);
  format->SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT_CENTER);
  // The glyphs are drawn without a layout, straight from the centred format into the rect.
  deviceContext->DrawTextW(glyphs.c_str(), UINT32(glyphs.size()), format.Get(), rect, brush.Get(),
                           D2D1_DRAW_TEXT_OPTIONS_NONE, DWRITE_MEASURING_MODE_NATURAL);
}

}  // namespace ui
