#include "shared/registry/write_reg_sz.h"

#include <cwchar>

#include "shared/win/unique_handle.h"

LONG write_reg_sz(HKEY root, const wchar_t* subkey, const wchar_t* valueName, const wchar_t* text) {
  if (!subkey || !text) return ERROR_INVALID_PARAMETER;
  // REG_SZ data is limited to a DWORD of bytes; a text that long is refused, never cut.
  const size_t length = wcslen(text);
  if (length >= (MAXDWORD / sizeof(wchar_t)) - 1) return ERROR_INVALID_PARAMETER;
  win::UniqueRegKey key;
  const LONG rc =
      RegCreateKeyExW(root, subkey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, key.put(), nullptr);
  if (rc != ERROR_SUCCESS) return rc;
  return RegSetValueExW(key.get(), valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                        DWORD((length + 1) * sizeof(wchar_t)));
}
