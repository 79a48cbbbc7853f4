/*
 * Lists the folder's .json files and reads each one whole into memory. It skips a UTF-8 byte-order
 * mark and parses the text straight into the table's next free slot. A slot is committed only when
 * the parse succeeds and yields a display name, so a rejected file leaves the slot to be
 * overwritten by the next file. The table is cleared first, so a scan replaces any earlier
 * languages.
 */
#include "viewer/app/text/language_scan.h"

#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <memory>
#include <new>

#include "shared/win/unique_handle.h"
#include "viewer/app/text/language_table.h"

namespace {

// The whole file with a terminator added, or null when it cannot be opened, is empty or its size
// cannot be read.
std::unique_ptr<char[]> read_text_file(const wchar_t* path) {
  win::UniqueHandle file(
      CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return nullptr;
  std::unique_ptr<char[]> text;
  LARGE_INTEGER size{};
  // A language file is a few kilobytes; anything past 16 MiB is not one.
  if (GetFileSizeEx(file.get(), &size) && size.QuadPart > 0 && size.QuadPart < (16 << 20)) {
    const DWORD bytes = static_cast<DWORD>(size.QuadPart);
    // With nothrow, a failed allocation leaves text null and the file is skipped instead of
    // throwing.
    text.reset(new (std::nothrow) char[bytes + 1]);
    DWORD read = 0;
    if (text && ReadFile(file.get(), text.get(), bytes, &read, nullptr)) {
      // Terminated at the bytes actually read, so a short read still yields terminated text.
      text[read] = '\0';
    } else {
      text.reset();
    }
  }
  return text;
}

void load_one(const wchar_t* folder, const wchar_t* file_name) {
  LanguageFile* slot = next_language_slot();
  if (!slot) return;
  wchar_t path[MAX_PATH * 2];
  if (swprintf(path, MAX_PATH * 2, L"%ls\\%ls", folder, file_name) < 0) return;
  std::unique_ptr<char[]> text = read_text_file(path);
  if (!text) return;
  const char* start = text.get();
  // The text is at least one byte and terminated, and the && chain stops at the terminator, so a
  // file shorter than three bytes is never read past its end.
  if (static_cast<unsigned char>(start[0]) == 0xEF && static_cast<unsigned char>(start[1]) == 0xBB &&
      static_cast<unsigned char>(start[2]) == 0xBF) {
    start += 3;
  }
  if (parse_language_json(start, *slot) != 0 || slot->name[0] == u'\0') return;
  // The code field is char16_t, which has the same size as wchar_t on Windows.
  auto* code = reinterpret_cast<wchar_t*>(slot->code);
  // The file name is cut to 31 units and then loses everything from its last dot: for example
  // "de-DE.json" gives "de-DE".
  wcsncpy(code, file_name, kLanguageCodeUnits - 1);
  code[kLanguageCodeUnits - 1] = L'\0';
  if (wchar_t* dot = wcsrchr(code, L'.')) *dot = L'\0';
  commit_language_slot();
}

}  // namespace

int scan_languages(const wchar_t* folder) {
  clear_languages();
  if (!folder) return -1;
  wchar_t pattern[MAX_PATH * 2];
  if (swprintf(pattern, MAX_PATH * 2, L"%ls\\*.json", folder) < 0) return -1;
  WIN32_FIND_DATAW found;
  win::UniqueFind find(FindFirstFileW(pattern, &found));
  if (!find) return -1;
  do {
    // At 32 languages the listing stops, and the remaining files are never read.
    if (language_count() >= kMaxLanguages) break;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    load_one(folder, found.cFileName);
  } while (FindNextFileW(find.get(), &found));
  return language_count() >= 1 ? 0 : -1;
}
