/*
 * Reads files named by UTF-16 paths. read_head checks a path and returns a status along with up to
 * n leading bytes. WinFileSource keeps one open handle and the file's size so it can serve
 * positioned reads. The two converters turn text between UTF-16 and UTF-8, and each handle is held
 * in a win::UniqueHandle so it closes on every return.
 */
#include "decoder/win_file.h"

#include <windows.h>

namespace tvdec {

// The path is checked before anything is opened, so a missing file or a directory gets its own
// status. The sharing flags let other processes keep writing to the file or delete it meanwhile.
OpenStatus read_head(const wchar_t* path, size_t n, std::vector<uint8_t>* bytes) {
  bytes->clear();
  if (!path || !*path) return OpenStatus::Missing;
  const DWORD attrs = GetFileAttributesW(path);
  if (attrs == INVALID_FILE_ATTRIBUTES) return OpenStatus::Missing;
  if (attrs & FILE_ATTRIBUTE_DIRECTORY) return OpenStatus::Directory;
  win::UniqueHandle file(CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return OpenStatus::Unreadable;
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file.get(), &size)) return OpenStatus::Unreadable;
  if (size.QuadPart == 0) return OpenStatus::Empty;
  // The read covers the smaller of the file size and n: a 10-byte file with n = 64 reads 10 bytes.
  bytes->resize(size.QuadPart < LONGLONG(n) ? size_t(size.QuadPart) : n);
  DWORD got = 0;
  if (!ReadFile(file.get(), bytes->data(), DWORD(bytes->size()), &got, nullptr)) return OpenStatus::Unreadable;
  // A short read shrinks the vector, and a read that returns nothing counts as Empty.
  bytes->resize(got);
  return got ? OpenStatus::Ok : OpenStatus::Empty;
}

bool WinFileSource::open(const wchar_t* path) {
  file_.reset(CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  LARGE_INTEGER size{};
  if (!file_ || !GetFileSizeEx(file_.get(), &size)) return false;
  size_ = uint64_t(size.QuadPart);
  return true;
}

bool WinFileSource::read(uint64_t offset, void* dst, size_t n) {
  // Writing the test as n > size_ - offset means offset + n is never computed, so it cannot
  // overflow.
  if (offset > size_ || n > size_ - offset) return false;
  auto* out = static_cast<uint8_t*>(dst);
  while (n > 0) {
    // Each read carries its own 64-bit offset, split into low and high halves, so no shared file
    // pointer is used.
    OVERLAPPED at{};
    at.Offset = DWORD(offset & 0xFFFFFFFFu);
    at.OffsetHigh = DWORD(offset >> 32);
    // Chunks of at most 1 GiB keep each count within a DWORD: a 3 GiB request takes three reads. A
    // read returning zero bytes stops the loop instead of spinning.
    const DWORD chunk = n > (1u << 30) ? (1u << 30) : DWORD(n);
    DWORD got = 0;
    if (!ReadFile(file_.get(), out, chunk, &got, &at) || got == 0) return false;
    out += got;
    offset += got;
    n -= got;
  }
  return true;
}

std::string to_utf8(const wchar_t* text) {
  if (!text || !*text) return {};
  // Passing -1 makes the count include the terminator, so the string is sized n - 1 and the second
  // call writes its terminator into the string's own final slot. A result of 0 on failure, or 1
  // for an empty text, yields an empty result.
  const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 1) return {};
  std::string out(size_t(n - 1), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
  return out;
}

std::wstring to_wide(const char* utf8) {
  if (!utf8 || !*utf8) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
  if (n <= 1) return {};
  std::wstring out(size_t(n - 1), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8, -1, out.data(), n);
  return out;
}

}  // namespace tvdec
