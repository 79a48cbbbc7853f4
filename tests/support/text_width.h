// Text extents measured with DirectWrite on the test's own factory, apart from the toolkit's
// renderers: one-line widths and wrapped heights in a family, with the given Latin and CJK
// families taking the characters of their scripts as the toolkit's font fallback sends them. Tests
// use it to check that a widget's rectangle holds the text it draws.
#pragma once

#include <dwrite_2.h>
#include <wrl/client.h>

#include <string>

namespace testsupport {

class TextWidth {
 public:
  // Null fallback families mean none (the system's fallback then applies).
  TextWidth(const wchar_t* family, const wchar_t* latinFamily, const wchar_t* cjkFamily);
  bool Ok() const { return factory != nullptr; }
  // The widest line of `text` laid out without a width limit, trailing white space included;
  // -1 on failure. `weight` is a DirectWrite weight (400, 600, 700).
  float Width(const std::wstring& text, float size, int weight) const;
  // The height of `text` wrapped at `maxWidth`; -1 on failure.
  float WrappedHeight(const std::wstring& text, float size, int weight, float maxWidth) const;

 private:
  Microsoft::WRL::ComPtr<IDWriteTextLayout> Layout(const std::wstring& text, float size, int weight, float maxWidth,
                                                   bool wrap) const;

  Microsoft::WRL::ComPtr<IDWriteFactory2> factory;
  Microsoft::WRL::ComPtr<IDWriteFontFallback> fallback;
  std::wstring family;
};

}  // namespace testsupport
