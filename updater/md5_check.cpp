#include "updater/md5_check.h"

#include <windows.h>
#include <bcrypt.h>

#include <vector>

namespace updater {
namespace {

struct HashResources {
  BCRYPT_ALG_HANDLE alg = nullptr;
  BCRYPT_HASH_HANDLE hash = nullptr;
  ~HashResources() {
    if (hash) BCryptDestroyHash(hash);
    if (alg) BCryptCloseAlgorithmProvider(alg, 0);
  }
};

}  // namespace

std::string md5_file_hex(const std::wstring& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  std::string digest = md5_handle_hex(file);
  CloseHandle(file);
  return digest;
}

std::string md5_handle_hex(HANDLE file) {
  HashResources r;
  LARGE_INTEGER start = {};
  if (file == INVALID_HANDLE_VALUE || !file || !SetFilePointerEx(file, start, nullptr, FILE_BEGIN)) return {};
  if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&r.alg, BCRYPT_MD5_ALGORITHM, nullptr, 0))) {
    r.alg = nullptr;
    return {};
  }
  if (!BCRYPT_SUCCESS(BCryptCreateHash(r.alg, &r.hash, nullptr, 0, nullptr, 0, 0))) {
    r.hash = nullptr;
    return {};
  }
  std::vector<unsigned char> block(64 * 1024);
  for (;;) {
    DWORD read = 0;
    if (!ReadFile(file, block.data(), static_cast<DWORD>(block.size()), &read, nullptr) ||
        read == 0) {
      break;
    }
    if (!BCRYPT_SUCCESS(BCryptHashData(r.hash, block.data(), read, 0))) return {};
  }
  unsigned char digest[16];
  if (!BCRYPT_SUCCESS(BCryptFinishHash(r.hash, digest, sizeof(digest), 0))) return {};
  static const char kHex[] = "0123456789abcdef";
  std::string text;
  for (unsigned char b : digest) {
    text.push_back(kHex[b >> 4]);
    text.push_back(kHex[b & 0xF]);
  }
  return text;
}

}  // namespace updater
