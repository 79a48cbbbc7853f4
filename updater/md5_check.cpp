/*
 * Computes a file's MD5 digest with the Windows CNG API and returns it as 32 lower-case
 * hexadecimal characters, or an empty string when opening, rewinding or hashing fails.
 * md5_file_hex opens the path for shared sequential reading and hands the handle to
 * md5_handle_hex. That function rewinds the handle, opens the MD5 provider and a hash object in
 * RAII wrappers, feeds the file in 64 KiB blocks and formats the 16-byte result.
 */
#include "updater/md5_check.h"

#include <windows.h>
#include <bcrypt.h>

#include <vector>

#include "shared/win/unique_handle.h"

namespace updater {
namespace {

// Closer policies for win::Unique, so the provider and hash handles are released on every early
// return.
struct AlgorithmCloser {
  using pointer = BCRYPT_ALG_HANDLE;
  bool close(BCRYPT_ALG_HANDLE alg) const { return BCRYPT_SUCCESS(BCryptCloseAlgorithmProvider(alg, 0)); }
};
struct HashCloser {
  using pointer = BCRYPT_HASH_HANDLE;
  bool close(BCRYPT_HASH_HANDLE hash) const { return BCRYPT_SUCCESS(BCryptDestroyHash(hash)); }
};

}  // namespace

std::string md5_file_hex(const std::wstring& path) {
  const win::UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file) return {};
  return md5_handle_hex(file.get());
}

std::string md5_handle_hex(HANDLE file) {
  LARGE_INTEGER start = {};
  // Rewinding first means a handle that was already read from still hashes the whole file.
  if (file == INVALID_HANDLE_VALUE || !file || !SetFilePointerEx(file, start, nullptr, FILE_BEGIN)) return {};
  // Declared in this order so that the hash goes before the provider it came from.
  win::Unique<AlgorithmCloser> alg;
  if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(alg.put(), BCRYPT_MD5_ALGORITHM, nullptr, 0))) {
    alg.release();  // a failed call leaves nothing to close, whatever it wrote
    return {};
  }
  win::Unique<HashCloser> hash;
  if (!BCRYPT_SUCCESS(BCryptCreateHash(alg.get(), hash.put(), nullptr, 0, nullptr, 0, 0))) {
    hash.release();
    return {};
  }
  std::vector<unsigned char> block(64 * 1024);
  for (;;) {
    DWORD read = 0;
    // The loop ends on the first zero-byte read, which ReadFile reports at end of file.
    if (!ReadFile(file, block.data(), static_cast<DWORD>(block.size()), &read, nullptr) ||
        read == 0) {
      break;
    }
    if (!BCRYPT_SUCCESS(BCryptHashData(hash.get(), block.data(), read, 0))) return {};
  }
  unsigned char digest[16];
  if (!BCRYPT_SUCCESS(BCryptFinishHash(hash.get(), digest, sizeof(digest), 0))) return {};
  static const char kHex[] = "0123456789abcdef";
  std::string text;
  for (unsigned char b : digest) {
    // High nibble first, then low: a byte 0xA7 appends 'a' then '7'.
    text.push_back(kHex[b >> 4]);
    text.push_back(kHex[b & 0xF]);
  }
  return text;
}

}  // namespace updater
