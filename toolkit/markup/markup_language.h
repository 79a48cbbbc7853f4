// The language table of the markup facade: UTF-8 "key = value" lines read into a map from key to
// UTF-16 text. Lines end at line feeds (one carriage return before it is dropped); empty lines and
// lines starting with '#' or ';' are comments; a byte-order mark at the start of a line is
// dropped. The key is what stands before the first '=' less trailing spaces, the value what
// follows it less leading spaces; no escapes, and a value may hold further '='. A later line
// replaces an earlier one of the same key. Free of Windows headers.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

namespace ui {

using LanguageTable = std::unordered_map<std::string, std::wstring>;

// Fills `table` afresh from the text; lines that do not fit are skipped.
void ParseLanguageText(std::string_view text, LanguageTable& table);

// The text for `key`, or the key itself in UTF-16 when the table lacks it.
std::wstring TranslateKey(const LanguageTable& table, const std::string& key);

}  // namespace ui
