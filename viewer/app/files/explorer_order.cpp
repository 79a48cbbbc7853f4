#include "viewer/app/files/explorer_order.h"

#include <windows.h>
#include <exdisp.h>
#include <shlguid.h>
#include <shlobj.h>
#include <shlwapi.h>
#include <shobjidl.h>
#include <wrl/client.h>

#include <cwchar>

using Microsoft::WRL::ComPtr;

namespace {

// The parts of a browser's active view that both look-ups need.
struct ActiveView {
  ComPtr<IFolderView2> view;
  PIDLIST_ABSOLUTE folder = nullptr;  // owned, freed with CoTaskMemFree

  ActiveView() = default;
  ActiveView(const ActiveView&) = delete;
  ActiveView& operator=(const ActiveView&) = delete;
  ~ActiveView() { CoTaskMemFree(folder); }
};

bool open_active_view(IShellBrowser* browser, ActiveView& out) {
  if (!browser) return false;
  ComPtr<IShellView> shell_view;
  if (FAILED(browser->QueryActiveShellView(&shell_view)) || !shell_view) return false;
  if (FAILED(shell_view.As(&out.view))) return false;
  ComPtr<IPersistFolder2> persist;
  if (FAILED(out.view->GetFolder(IID_PPV_ARGS(&persist)))) return false;
  PIDLIST_ABSOLUTE pidl = nullptr;
  if (FAILED(persist->GetCurFolder(&pidl)) || !pidl) return false;
  out.folder = pidl;
  return true;
}

// Forward slashes read as backslashes (a path handed over as "D:/pics" is Explorer's "D:\\pics"),
// and trailing separators dropped.
std::wstring normalised_folder(const wchar_t* text) {
  std::wstring result = text;
  for (wchar_t& c : result) {
    if (c == L'/') c = L'\\';
  }
  while (!result.empty() && result.back() == L'\\') result.pop_back();
  return result;
}

// Balances a successful CoInitializeEx when the call ends.
class ComScope {
 public:
  ComScope() {
    const HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    initialised_ = hr == S_OK || hr == S_FALSE;
  }
  ~ComScope() {
    if (initialised_) CoUninitialize();
  }
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;

 private:
  bool initialised_ = false;
};

// The browser of one item of the window collection, or null.
ComPtr<IShellBrowser> item_browser(VARIANT& item) {
  ComPtr<IShellBrowser> browser;
  if (item.vt != VT_DISPATCH || !item.pdispVal) return browser;
  IUnknown_QueryService(item.pdispVal, SID_STopLevelBrowser, IID_PPV_ARGS(&browser));
  return browser;
}

}  // namespace

bool same_folder_path(const wchar_t* a, const wchar_t* b) {
  if (!a || !b) return false;
  // Compared whole, never cut to a fixed length: two long folders sharing a long prefix are not
  // the same folder. Case is ignored the way the file system ignores it, beyond ASCII too.
  const std::wstring left = normalised_folder(a);
  const std::wstring right = normalised_folder(b);
  return CompareStringOrdinal(left.c_str(), int(left.size()), right.c_str(), int(right.size()), TRUE) ==
         CSTR_EQUAL;
}

bool shell_browser_folder(IShellBrowser* browser, wchar_t* out, unsigned size) {
  if (!out || size == 0) return false;
  out[0] = L'\0';
  ActiveView active;
  if (!open_active_view(browser, active)) return false;
  wchar_t path[MAX_PATH];
  if (!SHGetPathFromIDListW(active.folder, path)) return false;
  const size_t n = wcslen(path);
  if (n >= size) return false;
  wmemcpy(out, path, n + 1);
  return true;
}

bool shell_view_file_names(IShellBrowser* browser, NamePredicate predicate, std::vector<std::wstring>& out) {
  ActiveView active;
  if (!open_active_view(browser, active)) return false;
  ComPtr<IShellFolder> desktop;
  if (FAILED(SHGetDesktopFolder(&desktop))) return false;
  ComPtr<IShellFolder> folder;
  if (FAILED(desktop->BindToObject(active.folder, nullptr, IID_PPV_ARGS(&folder)))) return false;
  int count = 0;
  if (FAILED(active.view->ItemCount(SVGIO_ALLVIEW, &count))) return false;

  bool appended = false;
  for (int position = 0; position < count; ++position) {
    PITEMID_CHILD item = nullptr;
    if (FAILED(active.view->Item(position, &item)) || !item) continue;
    STRRET display{};
    wchar_t* name = nullptr;
    if (SUCCEEDED(folder->GetDisplayNameOf(item, SHGDN_INFOLDER | SHGDN_FORPARSING, &display)) &&
        SUCCEEDED(StrRetToStrW(&display, item, &name)) && name) {
      if (!predicate || predicate(name)) {
        out.emplace_back(name);
        appended = true;
      }
    }
    CoTaskMemFree(name);
    CoTaskMemFree(item);
  }
  return appended;
}

bool explorer_view_order(const wchar_t* folder, NamePredicate predicate, std::vector<std::wstring>& out) {
  out.clear();
  if (!folder || !*folder) return false;
  ComScope com;

  ComPtr<IShellWindows> windows;
  if (FAILED(CoCreateInstance(CLSID_ShellWindows, nullptr, CLSCTX_ALL, IID_PPV_ARGS(&windows)))) return false;
  ComPtr<IUnknown> enum_unknown;
  if (FAILED(windows->_NewEnum(&enum_unknown)) || !enum_unknown) return false;
  ComPtr<IEnumVARIANT> items;
  if (FAILED(enum_unknown.As(&items))) return false;

  bool matched = false;
  while (!matched) {
    VARIANT item;
    VariantInit(&item);
    ULONG fetched = 0;
    if (items->Next(1, &item, &fetched) != S_OK || fetched != 1) break;
    ComPtr<IShellBrowser> browser = item_browser(item);
    VariantClear(&item);
    if (!browser) continue;
    wchar_t shown[MAX_PATH];
    if (shell_browser_folder(browser.Get(), shown, MAX_PATH) && same_folder_path(shown, folder)) {
      // The first window on the folder is the only one asked, even when it yields no names.
      shell_view_file_names(browser.Get(), predicate, out);
      matched = true;
    }
  }
  return matched && !out.empty();
}
