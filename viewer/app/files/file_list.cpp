/*
 * Holds the shown folder's supported image files and the current index. open splits a path into
 * folder and name, scan lists the folder into a fixed array of owned name copies and sorts it with
 * StrCmpLogicalW, and selectByName then makes the file current. On the next next or prev, the
 * array is replaced once by the order a settable source reports (explorer_view_order by default),
 * and the current name is kept current. hasCurrent guards every read of the current entry.
 */
#include "viewer/app/files/file_list.h"

#include <windows.h>
#include <shlwapi.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <new>

#include "shared/win/unique_handle.h"
#include "viewer/app/files/supported_extensions.h"
#include "viewer/app/log/memlog.h"

FileList g_file_list;

namespace {

// File names compare the way the file system matches them: case ignored beyond ASCII too.
bool same_name(const wchar_t* a, const wchar_t* b) {
  return CompareStringOrdinal(a, -1, b, -1, TRUE) == CSTR_EQUAL;
}

// Copies the text with its terminator only when it fits whole; a text of units or more units
// returns false and leaves out untouched.
bool copy_whole(wchar_t* out, size_t units, const wchar_t* text) {
  const size_t n = wcslen(text);
  if (n >= units) return false;
  wmemcpy(out, text, n + 1);
  return true;
}

}  // namespace

FileList::FileList() : viewOrderSource_(&explorer_view_order) {}

FileList::~FileList() { clear(); }

void FileList::clear() {
  files_.reset();
  count_ = 0;
  index_ = -1;
}

bool FileList::allocateSlots() {
  // All kMaxFiles slots are allocated up front as null names; nothrow turns an allocation failure
  // into a false return instead of an exception.
  files_.reset(new (std::nothrow) Name[kMaxFiles]);
  return files_ != nullptr;
}

bool FileList::append(const wchar_t* name) {
  // Fails when no array is held or it is full. Each name gets its own heap copy, so the caller's
  // buffer is not referenced afterwards.
  if (!files_ || count_ >= kMaxFiles) return false;
  const size_t n = wcslen(name);
  Name copy(new (std::nothrow) wchar_t[n + 1]);
  if (!copy) return false;
  wmemcpy(copy.get(), name, n + 1);
  files_[count_++] = std::move(copy);
  return true;
}

void FileList::selectByName(const wchar_t* name) {
  // The first match wins. When nothing matches, index_ keeps its previous value, which open sets
  // to 0 beforehand.
  for (int i = 0; i < count_; ++i) {
    if (same_name(files_[i].get(), name)) {
      index_ = i;
      return;
    }
  }
}

void FileList::scan(const wchar_t* folder) {
  clear();
  // A folder that does not fit is not listed at all: its cut text would be another folder.
  if (!folder || !copy_whole(dir_, kDirUnits, folder)) {
    dir_[0] = L'\0';
    return;
  }
  // Without the array, count_ stays 0 and no Explorer order is marked pending.
  if (!allocateSlots()) return;

  const std::wstring pattern = std::wstring(folder) + L"\\*";
  WIN32_FIND_DATAW entry;
  win::UniqueFind find(FindFirstFileW(pattern.c_str(), &entry));
  if (!find) return;
  do {
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    if (!is_supported_extension(entry.cFileName)) continue;
    // Stops the enumeration at kMaxFiles instead of walking the rest of the folder.
    if (count_ >= kMaxFiles) break;
    append(entry.cFileName);
  } while (FindNextFileW(find.get(), &entry));
  find.reset();

  // stable_sort never reads past the range, whatever the comparison does with odd names.
  if (count_ >= 2) {
    std::stable_sort(files_.get(), files_.get() + count_,
                     [](const Name& a, const Name& b) { return StrCmpLogicalW(a.get(), b.get()) < 0; });
  }
  // Only a listing that got its array marks the order pending; the first next or prev then asks
  // the source once.
  explorerOrderPending_ = true;
}

bool FileList::open(const wchar_t* path) {
  wchar_t copy[kDirUnits];
  // A null, empty or too long path clears the list and empties dir_, so dir() does not keep naming
  // the previous folder.
  if (!path || !*path || !copy_whole(copy, kDirUnits, path)) {
    clear();
    dir_[0] = L'\0';
    return false;
  }
  // A bare name ("a.jpg", "C:a.jpg") is taken relative to the current folder, so the list, the
  // Explorer match and the current path all see an absolute folder.
  if (!wcschr(copy, L'\\') && !wcschr(copy, L'/')) {
    wchar_t full[kDirUnits];
    // GetFullPathNameW returns the needed size when full is too small. The result is used only
    // when it fits; otherwise the bare name stays as it was.
    const DWORD n = GetFullPathNameW(copy, kDirUnits, full, nullptr);
    if (n > 0 && n < DWORD(kDirUnits)) wmemcpy(copy, full, n + 1);
  }

  // The later separator of either kind ends the folder: "C:\\pics/a.png" is a.png in C:\\pics.
  wchar_t* backslash = wcsrchr(copy, L'\\');
  wchar_t* slash = wcsrchr(copy, L'/');
  // Both pointers point into copy, so max picks the one further right. With no separator at all,
  // name stays empty and the whole text is scanned as the folder.
  wchar_t* split = !backslash ? slash : !slash ? backslash : std::max(backslash, slash);
  const wchar_t* name = L"";
  if (split) {
    *split = L'\0';
    name = split + 1;
  }
  scan(copy);

  // When the folder yields nothing but the path itself has a supported extension, that one file is
  // listed alone so it can still be current.
  if (count_ == 0 && is_supported_extension(path) && allocateSlots()) append(name);
  // Index 0 is the fallback when the name is not found; with count_ 0 it is not current, because
  // hasCurrent also checks count_.
  index_ = 0;
  selectByName(name);
  return true;
}

void FileList::applyExplorerOrder() {
  if (!explorerOrderPending_) return;
  explorerOrderPending_ = false;
  // The pending flag is cleared before anything can fail, so a missing window or a failing source
  // is not asked again until the next listing.
  if (count_ == 0 || !files_) return;

  // The current name is copied before the slots are freed, so it can be found again in the new
  // order.
  const std::wstring current = hasCurrent() ? files_[index_].get() : L"";
  std::vector<std::wstring> names;
  if (!viewOrderSource_ || !viewOrderSource_(dir_, &is_supported_extension, names)) {
    memlog_write("scan: explorer_sort MISS (keeping StrCmpLogicalW order)");
    return;
  }

  // The source's names replace the listing entirely, filtered by the same extension test, and at
  // most kMaxFiles are taken.
  for (int i = 0; i < count_; ++i) files_[i].reset();
  count_ = 0;
  for (const std::wstring& name : names) {
    if (!append(name.c_str())) break;
  }
  selectByName(current.c_str());
  char line[64];
  snprintf(line, sizeof(line), "scan: explorer_sort HIT (lazy) count=%d", count_);
  memlog_write(line);
}

void FileList::next() {
  applyExplorerOrder();
  if (count_ == 0) return;
  // With no current entry, next starts at 0. From the last entry it wraps: index 4 of 5 becomes (4
  // + 1) % 5 = 0.
  index_ = index_ < 0 ? 0 : (index_ + 1) % count_;
}

void FileList::prev() {
  applyExplorerOrder();
  if (count_ == 0) return;
  // Adding count_ keeps the operand non-negative: index 0 of 5 becomes (0 - 1 + 5) % 5 = 4.
  index_ = index_ < 0 ? count_ - 1 : (index_ - 1 + count_) % count_;
}

void FileList::removeCurrent() {
  if (!hasCurrent()) return;
  // Ownership moves down one slot. The slot past the new end is then reset, which frees the name
  // when the removed entry was the last one.
  for (int i = index_; i + 1 < count_; ++i) files_[i] = std::move(files_[i + 1]);
  files_[--count_].reset();
  if (count_ == 0) {
    index_ = -1;
  } else if (index_ >= count_) {
    // Removing index 4 of 5 leaves count 4, so the index wraps to the first entry.
    index_ = 0;
  }
}

const wchar_t* FileList::currentName() const { return hasCurrent() ? files_[index_].get() : L""; }

bool FileList::currentPath(wchar_t* buffer, unsigned size) const {
  if (!buffer || size == 0) return false;
  buffer[0] = L'\0';
  if (!hasCurrent()) return false;
  const size_t dir_length = wcslen(dir_);
  const wchar_t* name = files_[index_].get();
  const size_t name_length = wcslen(name);
  // The path needs dir, a separator, the name and a terminator: dir 10 + 1 + name 5 = 16 units
  // needs size 17 or more.
  if (dir_length + 1 + name_length >= size) return false;
  wmemcpy(buffer, dir_, dir_length);
  buffer[dir_length] = L'\\';
  wmemcpy(buffer + dir_length + 1, name, name_length + 1);
  return true;
}
