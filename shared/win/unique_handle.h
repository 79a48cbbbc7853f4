// The one owner of Win32 handles for every module: `win::Unique<Closer>`, move-only, closing
// what it holds when it goes out of scope, is reset or is assigned over. The closer says what kind
// of handle it holds and how that kind is given back (CloseHandle, FindClose, RegCloseKey,
// UnmapViewOfFile, DeleteObject, ...); the aliases below name the kinds the programs use. A kind
// only one module uses (WinHTTP, CNG) keeps its closer beside that module's code.
//
// Header-only, so that talvo-view-thumb can use it without linking any of our libraries.
#pragma once

#include <windows.h>

#include <utility>

namespace win {

// A closer has `using pointer = ...;` and `bool close(pointer) const` (true when the system gave
// the handle back). It may also have `static pointer adopt(pointer)`, which maps a kind's failure
// value to null (INVALID_HANDLE_VALUE for kernel handles), and it may carry state (the window a
// DC belongs to).
template <typename Closer>
class Unique {
 public:
  using pointer = typename Closer::pointer;

  Unique() = default;
  explicit Unique(pointer h, Closer closer = Closer()) : h_(adopt(h)), closer_(closer) {}
  ~Unique() { close(); }
  Unique(Unique&& o) noexcept : h_(std::exchange(o.h_, pointer())), closer_(o.closer_) {}
  Unique& operator=(Unique&& o) noexcept {
    if (this != &o) {
      close();
      h_ = std::exchange(o.h_, pointer());
      closer_ = o.closer_;
    }
    return *this;
  }
  // A copy would close the handle twice.
  Unique(const Unique&) = delete;
  Unique& operator=(const Unique&) = delete;

  pointer get() const { return h_; }
  explicit operator bool() const { return adopt(h_) != pointer(); }

  // Gives up ownership: the caller closes what it gets.
  pointer release() { return std::exchange(h_, pointer()); }
  void reset(pointer h = pointer()) {
    close();
    h_ = adopt(h);
  }
  // For calls that hand out a handle through a pointer (RegOpenKeyExW, OpenProcessToken): closes
  // what is held and returns where the new handle goes.
  pointer* put() {
    close();
    return &h_;
  }
  // Closes now and says whether the system took the handle back (a file's last write can fail
  // here); true when nothing was held.
  bool close() {
    const pointer h = adopt(std::exchange(h_, pointer()));
    return h == pointer() || closer_.close(h);
  }

 private:
  static pointer adopt(pointer h) {
    if constexpr (requires { Closer::adopt(h); }) {
      return Closer::adopt(h);
    } else {
      return h;
    }
  }

  pointer h_ = pointer();
  [[no_unique_address]] Closer closer_;
};

// Files, mappings, events, processes, threads, tokens, snapshots and pipes. Their functions fail
// with null or with INVALID_HANDLE_VALUE; both mean "none" here.
struct KernelCloser {
  using pointer = HANDLE;
  static HANDLE adopt(HANDLE h) { return h == INVALID_HANDLE_VALUE ? nullptr : h; }
  bool close(HANDLE h) const { return CloseHandle(h) != FALSE; }
};
using UniqueHandle = Unique<KernelCloser>;

// FindFirstFileW's search.
struct FindCloser {
  using pointer = HANDLE;
  static HANDLE adopt(HANDLE h) { return h == INVALID_HANDLE_VALUE ? nullptr : h; }
  bool close(HANDLE h) const { return FindClose(h) != FALSE; }
};
using UniqueFind = Unique<FindCloser>;

struct RegKeyCloser {
  using pointer = HKEY;
  bool close(HKEY key) const { return RegCloseKey(key) == ERROR_SUCCESS; }
};
using UniqueRegKey = Unique<RegKeyCloser>;

// MapViewOfFile's view (the mapping handle under it is a UniqueHandle of its own).
struct ViewCloser {
  using pointer = void*;
  bool close(void* view) const { return UnmapViewOfFile(view) != FALSE; }
};
using UniqueView = Unique<ViewCloser>;

// Memory the system allocated for the caller with LocalAlloc (command-line splits, SIDs and
// security descriptors made from text).
template <typename T>
struct LocalCloser {
  using pointer = T;
  bool close(T p) const { return LocalFree(reinterpret_cast<HLOCAL>(p)) == nullptr; }
};
template <typename T>
using UniqueLocal = Unique<LocalCloser<T>>;

// A GlobalAlloc block until the clipboard or a data object takes it (release() then).
struct GlobalCloser {
  using pointer = HGLOBAL;
  bool close(HGLOBAL block) const { return GlobalFree(block) == nullptr; }
};
using UniqueGlobal = Unique<GlobalCloser>;

// GDI objects (bitmaps, brushes, ...); never one that is still selected into a DC.
template <typename T>
struct GdiCloser {
  using pointer = T;
  bool close(T object) const { return DeleteObject(object) != FALSE; }
};
template <typename T>
using UniqueGdi = Unique<GdiCloser<T>>;

// A DC from CreateCompatibleDC.
struct MemoryDcCloser {
  using pointer = HDC;
  bool close(HDC dc) const { return DeleteDC(dc) != FALSE; }
};
using UniqueMemoryDc = Unique<MemoryDcCloser>;

// A DC from GetDC, given back to the window it came from (null: the screen).
struct WindowDcCloser {
  using pointer = HDC;
  HWND window = nullptr;
  bool close(HDC dc) const { return ReleaseDC(window, dc) != 0; }
};
using UniqueWindowDc = Unique<WindowDcCloser>;
inline UniqueWindowDc window_dc(HWND window) { return UniqueWindowDc(GetDC(window), WindowDcCloser{window}); }

struct IconCloser {
  using pointer = HICON;
  bool close(HICON icon) const { return DestroyIcon(icon) != FALSE; }
};
using UniqueIcon = Unique<IconCloser>;

// A module this code loaded itself (LoadLibraryW), not one it only looked up.
struct ModuleCloser {
  using pointer = HMODULE;
  bool close(HMODULE module) const { return FreeLibrary(module) != FALSE; }
};
using UniqueModule = Unique<ModuleCloser>;

}  // namespace win
