// UTF-16 to UTF-8 for the texts the viewer writes into logs, reports and files, cut to whole
// characters when a fixed byte budget is given.
#pragma once

#include <cstddef>
#include <string>

// The UTF-8 form of the text, with as many whole characters as fit max_bytes.
std::string utf8_within(const wchar_t* text, size_t max_bytes);
