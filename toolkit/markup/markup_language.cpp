/*
 * Reads a key=value language text into a table of wide strings, and looks keys up with the key
 * itself as the fallback.
 */
#include "toolkit/markup/markup_language.h"

#include "toolkit/markup/markup_values.h"

namespace ui {

void ParseLanguageText(std::string_view text, LanguageTable& table) {
  table.clear();
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);

    // A byte-order mark is removed from any line that starts with one, not only from the first
    // line.
    if (line.size() > 2 && line.substr(0, 3) == "\xEF\xBB\xBF") line.remove_prefix(3);
    if (line.empty() || line.front() == '#' || line.front() == ';') continue;
    if (line.back() == '\r') line.remove_suffix(1);
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    std::string_view key = line.substr(0, eq);
    std::string_view value = line.substr(eq + 1);
    while (!key.empty() && key.back() == ' ') key.remove_suffix(1);
    while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    if (key.empty()) continue;
    table[std::string(key)] = ToWide(value);
  }
}

std::wstring TranslateKey(const LanguageTable& table, const std::string& key) {
  auto it = table.find(key);
  // A missing key comes back as its own text, widened.
  return it == table.end() ? ToWide(key) : it->second;
}

}  // namespace ui
