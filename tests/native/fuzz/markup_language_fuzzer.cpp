// libFuzzer target: language text into a table and keys looked up in it. Every stored key is
// non-empty, has no line feed and no trailing space, and translates to its own stored text.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "toolkit/markup/markup_language.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  ui::LanguageTable table;
  ui::ParseLanguageText(text, table);
  for (const auto& [key, value] : table) {
    if (key.empty() || key.back() == ' ' || key.find('\n') != std::string::npos || ui::TranslateKey(table, key) != value) {
      std::fprintf(stderr, "broken promise: bad key\n");
      std::abort();
    }
  }
  ui::TranslateKey(table, text);
  return 0;
}
