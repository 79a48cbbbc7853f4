// MD5 digest of a file through CNG, used to check a downloaded installer against the digest the
// update service announced before anything opens it.
#pragma once

#include <windows.h>

#include <string>

namespace updater {

// 32 lower-case hexadecimal digits, or empty when the file cannot be read or hashed.
std::string md5_file_hex(const std::wstring& path);

// The same digest of a file already open for reading, from its start; the handle stays open.
std::string md5_handle_hex(HANDLE file);

}  // namespace updater
