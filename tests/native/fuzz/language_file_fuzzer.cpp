// libFuzzer target: a language file's text through the viewer's reader. Promises checked: the
// record's count stays within 128; every key is terminated within 63 bytes and every text within
// 511 units; no text carries a lone surrogate or a NUL before its end; the UTF-8 converter never
// writes past its capacity and round-trips what it accepted.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "tests/native/fuzz/fuzz_check.h"
#include "viewer/app/text/language_table.h"

namespace {

size_t Units(const char16_t* text, size_t capacity) {
  size_t n = 0;
  while (n < capacity && text[n]) ++n;
  return n;
}

void CheckText(const char16_t* text, size_t capacity) {
  const size_t n = Units(text, capacity);
  fuzzcheck::Check(n < capacity, "a text without its terminator");
  for (size_t i = 0; i < n; ++i) {
    const char16_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF) {
      fuzzcheck::Check(i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF, "a lone high surrogate");
      ++i;
    } else {
      fuzzcheck::Check(!(c >= 0xDC00 && c <= 0xDFFF), "a lone low surrogate");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);  // terminated copy
  auto record = std::make_unique<LanguageFile>();
  if (parse_language_json(text.c_str(), *record) == 0) {
    fuzzcheck::Check(record->count >= 0 && record->count <= kMaxLanguageStrings, "a count out of range");
    CheckText(record->name, kLanguageValueUnits);
    for (int i = 0; i < record->count; ++i) {
      const LanguageString& s = record->strings[i];
      size_t k = 0;
      while (k < sizeof(s.key) && s.key[k]) ++k;
      fuzzcheck::Check(k < sizeof(s.key), "a key without its terminator");
      CheckText(s.value, kLanguageValueUnits);
    }
  }

  // The converter on the raw bytes, into a small buffer with a guard behind it.
  char16_t out[40];
  out[39] = 0x7777;
  const size_t units = utf8_to_utf16(text.c_str(), text.size(), out, 39);
  fuzzcheck::Check(units < 39 && out[units] == 0 && out[39] == 0x7777, "the converter wrote past its capacity");
  // A NUL byte in the input ends the text the round trip can see.
  const size_t seen = Units(out, 39);
  CheckText(out, 39);
  std::string back;
  utf16_to_utf8_append(out, back, 4 * 39);
  char16_t again[40];
  const size_t units2 = utf8_to_utf16(back.c_str(), back.size(), again, 40);
  fuzzcheck::Check(units2 == seen && std::u16string(out, seen) == std::u16string(again, units2),
                   "a converted text does not read back unchanged");
  return 0;
}
