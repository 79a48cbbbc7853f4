/*
 * Measures text with its own shared DirectWrite factory. The constructor builds an optional font
 * fallback that maps CJK and Latin blocks to the given families, and Layout makes the text format
 * and layout from which Width and WrappedHeight read their metrics. A failed factory leaves Ok()
 * false and every measure at -1; a failed builder only leaves the layouts without a custom
 * fallback.
 */
#include "tests/support/text_width.h"

#include <dwrite_3.h>

#include <cfloat>

namespace testsupport {

using Microsoft::WRL::ComPtr;

TextWidth::TextWidth(const wchar_t* familyName, const wchar_t* latinFamily, const wchar_t* cjkFamily)
    : family(familyName ? familyName : L"Segoe UI") {
  if (FAILED(DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, __uuidof(IDWriteFactory2),
                                 reinterpret_cast<IUnknown**>(factory.GetAddressOf()))))
    return;
  ComPtr<IDWriteFontFallbackBuilder> builder;
  if (FAILED(factory->CreateFontFallbackBuilder(&builder))) return;
  ComPtr<IDWriteFontCollection> system;
  factory->GetSystemFontCollection(&system);
  // Whole blocks, coarser than the toolkit's own ranges: the texts measured here are Latin and
  // Chinese, which fall in these either way.
  const DWRITE_UNICODE_RANGE cjk[] = {{0x2E80, 0x9FFF}, {0xF900, 0xFAFF}, {0xFE30, 0xFE4F}, {0xFF00, 0xFFEF}};
  const DWRITE_UNICODE_RANGE latin[] = {{0x0020, 0x007F}, {0x00A0, 0x024F}};
  bool mapped = false;
  if (cjkFamily && *cjkFamily) {
    builder->AddMapping(cjk, ARRAYSIZE(cjk), &cjkFamily, 1, system.Get(), nullptr, nullptr, 1.0f);
    mapped = true;
  }
  if (latinFamily && *latinFamily) {
    builder->AddMapping(latin, ARRAYSIZE(latin), &latinFamily, 1, system.Get(), nullptr, nullptr, 1.0f);
    mapped = true;
  }
  // With neither family given, fallback stays null and layouts use the system's fallback.
  if (mapped) builder->CreateFontFallback(&fallback);
}

ComPtr<IDWriteTextLayout> TextWidth::Layout(const std::wstring& text, float size, int weight, float maxWidth,
                                            bool wrap) const {
  if (!factory) return nullptr;
  ComPtr<IDWriteTextFormat> format;
  if (FAILED(factory->CreateTextFormat(family.c_str(), nullptr, DWRITE_FONT_WEIGHT(weight), DWRITE_FONT_STYLE_NORMAL,
                                       DWRITE_FONT_STRETCH_NORMAL, size, L"en-US", &format)))
    return nullptr;
  ComPtr<IDWriteTextFormat1> format1;
  // Setting the fallback needs IDWriteTextFormat1; where that interface is not available the
  // format keeps the system fallback.
  if (fallback && SUCCEEDED(format.As(&format1))) format1->SetFontFallback(fallback.Get());
  format->SetWordWrapping(wrap ? DWRITE_WORD_WRAPPING_WRAP : DWRITE_WORD_WRAPPING_NO_WRAP);
  ComPtr<IDWriteTextLayout> layout;
  // The layout box is 10000 high so wrapped text is not cut off; Width passes FLT_MAX as maxWidth,
  // which keeps the text on one unbounded line.
  if (FAILED(factory->CreateTextLayout(text.c_str(), UINT32(text.size()), format.Get(), maxWidth, 10000, &layout)))
    return nullptr;
  return layout;
}

float TextWidth::Width(const std::wstring& text, float size, int weight) const {
  ComPtr<IDWriteTextLayout> layout = Layout(text, size, weight, FLT_MAX, false);
  DWRITE_TEXT_METRICS metrics{};
  if (!layout || FAILED(layout->GetMetrics(&metrics))) return -1;
  // Trailing spaces count, so "ab " measures wider than "ab".
  return metrics.widthIncludingTrailingWhitespace;
}

float TextWidth::WrappedHeight(const std::wstring& text, float size, int weight, float maxWidth) const {
  ComPtr<IDWriteTextLayout> layout = Layout(text, size, weight, maxWidth, true);
  DWRITE_TEXT_METRICS metrics{};
  if (!layout || FAILED(layout->GetMetrics(&metrics))) return -1;
  // The height spans every wrapped line.
  return metrics.height;
}

}  // namespace testsupport
