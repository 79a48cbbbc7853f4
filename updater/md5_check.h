// MD5 digest of a file through CNG, used to check a downloaded installer against the digest the
// update service announced before anything opens it.
#pragma once

#include <string>

namespace updater {

// 32 lower-case hexadecimal digits, or empty when the file cannot be read or hashed.
std::string md5_file_hex(const std::wstring& path);

}  // namespace updater
