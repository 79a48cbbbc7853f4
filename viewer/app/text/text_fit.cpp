/*
 * Measures a key's text in every loaded language and keeps the largest width, falling back to the
 * key itself wherever a language lacks it.
 */
#include "viewer/app/text/text_fit.h"

#include <algorithm>
#include <cstring>

#include "toolkit/api/ui_api.h"
#include "viewer/app/text/language_table.h"

float widest_language_text(const char* key, float font_size, int weight) {
  if (!key) return 0;
  // Without languages every key shows as itself; so does a key one language lacks.
  char16_t key_text[kLanguageValueUnits];
  utf8_to_utf16(key, std::strlen(key), key_text, kLanguageValueUnits);
  const wchar_t* as_itself = reinterpret_cast<const wchar_t*>(key_text);
  // With no languages the key's own width is the answer; otherwise the loop starts from 0 and
  // takes the maximum.
  float widest = language_count() > 0 ? 0 : ui_text_measure_width(as_itself, font_size, weight);
  for (int i = 0; i < language_count(); ++i) {
    const wchar_t* text = language_text(i, key);
    widest = std::max(widest, ui_text_measure_width(text ? text : as_itself, font_size, weight));
  }
  return widest;
}
