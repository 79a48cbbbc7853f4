// FileList: the image files of the shown folder in the order the user sees them, and the current
// one. Opening a path lists its folder (supported extensions only, at most 10000 names, the
// shell's logical order: img2 before img10) and selects the file; next and previous wrap around.
// At the first step after each listing the order is replaced, once, by that of an Explorer window
// showing the same folder (explorer_order.h), so stepping follows Explorer's sort.
//
// UI thread only; no lock. g_file_list is the viewer's one list; tests make their own.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "viewer/app/files/explorer_order.h"

class FileList {
 public:
  static constexpr int kMaxFiles = 10000;
  static constexpr int kDirUnits = 260;  // 259 units and a terminator

  // Where the Explorer order comes from; explorer_view_order unless a test supplies its own.
  using ViewOrderSource = bool (*)(const wchar_t* folder, NamePredicate predicate,
                                   std::vector<std::wstring>& out);

  FileList();
  ~FileList();
  FileList(const FileList&) = delete;
  FileList& operator=(const FileList&) = delete;

  // Frees every name and the array; count 0, index -1. dir and the pending Explorer order stay.
  void clear();
  // Lists the folder into the array, sorted logically. Used by open.
  void scan(const wchar_t* folder);
  // Makes the path's folder the list and selects the path's file (or the first entry). Returns
  // false, with the list cleared, for a path that does not fit 259 units.
  bool open(const wchar_t* path);
  // The one-time replacement by Explorer's order; called by next and prev.
  void applyExplorerOrder();
  void next();
  void prev();
  // Drops the current entry; the entry after it becomes current (the first past the end).
  void removeCurrent();

  // The current name (owned by the list, valid until it changes), or an empty text.
  const wchar_t* currentName() const;
  // dir, a backslash and the current name. False, with an empty text, when there is no current
  // file or the path does not fit size - 1 units: a cut path would name another file.
  bool currentPath(wchar_t* buffer, unsigned size) const;

  const wchar_t* dir() const { return dir_; }
  int& count() { return count_; }
  int& index() { return index_; }
  bool explorerOrderPending() const { return explorerOrderPending_; }

  void setViewOrderSource(ViewOrderSource source) { viewOrderSource_ = source; }

 private:
  using Name = std::unique_ptr<wchar_t[]>;

  bool hasCurrent() const { return index_ >= 0 && index_ < count_; }
  bool allocateSlots();
  bool append(const wchar_t* name);
  void selectByName(const wchar_t* name);

  wchar_t dir_[kDirUnits] = L"";
  std::unique_ptr<Name[]> files_;  // kMaxFiles slots while a listing is held; owns the names
  int count_ = 0;
  int index_ = -1;
  bool explorerOrderPending_ = false;
  ViewOrderSource viewOrderSource_;
};

extern FileList g_file_list;
