/*
 * Builds an HDROP in movable global memory: a DROPFILES header, then each path's characters, with
 * the zero separators left by the zero fill.
 */
#include "tests/support/shell_drop.h"

#include <shlobj.h>

#include <cstring>

namespace testsupport {

HDROP MakeShellDrop(const std::vector<std::wstring>& paths) {
  // One extra character for the zero that ends the list; paths "a" and "bc" need 1 + 2 + 3 = 6.
  size_t chars = 1;
  for (const auto& p : paths) chars += p.size() + 1;
  // GHND zero-fills: the separators and the closing zero are already there.
  HGLOBAL mem = GlobalAlloc(GHND, sizeof(DROPFILES) + chars * sizeof(wchar_t));
  if (!mem) return nullptr;
  auto* files = static_cast<DROPFILES*>(GlobalLock(mem));
  files->pFiles = sizeof(DROPFILES);
  files->fWide = TRUE;
  auto* out = reinterpret_cast<wchar_t*>(reinterpret_cast<char*>(files) + sizeof(DROPFILES));
  for (const auto& p : paths) {
    std::memcpy(out, p.c_str(), p.size() * sizeof(wchar_t));
    out += p.size() + 1;
  }
  GlobalUnlock(mem);
  return static_cast<HDROP>(mem);
}

}  // namespace testsupport
