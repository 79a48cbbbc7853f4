// The update check's JSON: the compact request body the client writes and the key-search reader
// with which it takes the few values it needs out of the service's answer. There is no parse
// tree: each reader looks for the first occurrence of a quoted key in the raw UTF-8 text, so a
// malformed or hostile answer can only make a read fail. Independent of Windows and of the C
// locale.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "updater/update_types.h"

namespace updater {

// Offset just past space, tab, line feed and carriage return from pos (at most text.size()).
size_t skip_json_whitespace(std::string_view text, size_t pos);

// Offset of the value of the first "key" at or after start, or -1 when that key does not occur
// or its first occurrence is not followed by a colon.
int64_t find_json_value(std::string_view text, std::string_view key, size_t start = 0);

// Reads the string starting with the double quote at pos. end (optional) receives the offset
// past the closing quote.
bool read_json_string(std::string_view text, size_t pos, std::string* out, size_t* end = nullptr);

bool get_json_string(std::string_view text, std::string_view key, std::string* out);
// A decimal 64-bit integer; fails without digits and when the number does not fit.
bool get_json_int64(std::string_view text, std::string_view key, int64_t* out);
bool get_json_bool(std::string_view text, std::string_view key, bool* out);

// Offsets of the first object of the "files" array: begin at its "{", end one past its "}".
bool find_first_file_object(std::string_view text, size_t* begin, size_t* end);

// Text as the body of a JSON string (quotes and backslashes escaped, control characters as
// escapes), without the surrounding quotes.
std::string json_escape(std::string_view text);

// The check body for the given system version and locale name (both UTF-8).
std::string build_check_request_json(const ClientInfo& client, std::string_view os_version,
                                      std::string_view locale);

// Reads the body of a 200 answer into a record. current is the running version code.
UpdateInfo parse_update_response(std::string_view body, int64_t current);

}  // namespace updater
