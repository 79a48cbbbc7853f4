/*
 * Writes and removes per-user file associations under the current user's Software\Classes key.
 * Each extension from association_extensions gets a ProgID key holding the open command, the icon
 * and the friendly name. It also gets a value, named after that ProgID, under the extension's
 * OpenWithProgids key. Registering writes every ProgID first and then the OpenWith entries.
 * Unregistering removes the OpenWith values and then the ProgID trees. A failure on one extension
 * does not stop the rest, but the result is false. Each bulk call ends by telling the shell that
 * associations changed.
 */
#include "viewer/app/shell/file_assoc.h"

#include <windows.h>
#include <shlobj.h>

#include <vector>

#include "shared/registry/write_reg_sz.h"
#include "shared/win/unique_handle.h"

namespace {

// Every key written or removed here is relative to HKEY_CURRENT_USER.
const wchar_t kClasses[] = L"Software\\Classes\\";

std::wstring exe_path() {
  wchar_t path[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  // A path cut off at MAX_PATH is treated as missing and gives an empty string.
  if (n == 0 || n >= MAX_PATH) return std::wstring();
  return std::wstring(path, n);
}

std::wstring open_with_key(const wchar_t* extension) {
  return std::wstring(kClasses) + extension + L"\\OpenWithProgids";
}

std::vector<const wchar_t*> all_extensions() {
  const AssociationRow* table = nullptr;
  const int count = association_extensions(&table);
  std::vector<const wchar_t*> list;
  for (int i = 0; i < count; ++i) list.push_back(table[i].extension);
  return list;
}

}  // namespace

std::wstring association_icon_path(const wchar_t* extension) {
  std::wstring folder = exe_path();
  const size_t slash = folder.find_last_of(L'\\');
  // Keeps the trailing backslash. With no backslash, as for an empty exe path, the folder is empty
  // and the icon path is relative.
  folder.resize(slash == std::wstring::npos ? 0 : slash + 1);
  return folder + L"resources\\Icons\\" + association_icon_file(extension);
}

bool register_prog_id(const wchar_t* extension) {
  if (!extension || !*extension) return false;
  const std::wstring prog_key = kClasses + prog_id_for_extension(extension);
  const std::wstring exe = exe_path();
  if (exe.empty()) return false;
  // The open command is required: without it the ProgID counts as failed and neither icon nor name
  // is written.
  if (write_reg_sz(HKEY_CURRENT_USER, (prog_key + L"\\shell\\open\\command").c_str(), nullptr,
                   association_open_command(exe).c_str()) != ERROR_SUCCESS) {
    return false;
  }
  const LONG icon = write_reg_sz(HKEY_CURRENT_USER, (prog_key + L"\\DefaultIcon").c_str(), nullptr,
                                 association_icon_path(extension).c_str());
  const LONG name = write_reg_sz(HKEY_CURRENT_USER, prog_key.c_str(), L"FriendlyTypeName",
                                 association_friendly_name(extension).c_str());
  // Icon and name are both attempted even when one of them fails.
  return icon == ERROR_SUCCESS && name == ERROR_SUCCESS;
}

bool register_all_prog_ids() {
  bool ok = true;
  // ok stands on the right so that every extension is still registered after an earlier failure.
  for (const wchar_t* extension : all_extensions()) ok = register_prog_id(extension) && ok;
  return ok;
}

bool register_open_with(const wchar_t* extension) {
  if (!register_prog_id(extension)) return false;
  win::UniqueRegKey key;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, open_with_key(extension).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_SET_VALUE, nullptr, key.put(), nullptr) != ERROR_SUCCESS) {
    return false;
  }
  // The entry is an empty REG_NONE value named after the ProgID; only its name matters.
  return RegSetValueExW(key.get(), prog_id_for_extension(extension).c_str(), 0, REG_NONE, nullptr, 0) ==
         ERROR_SUCCESS;
}

bool register_extensions(const wchar_t* const* extensions, int count) {
  // Writes the ProgIDs of all extensions, not just the given ones. register_open_with then writes
  // the given ones once more.
  bool ok = register_all_prog_ids();
  for (int i = 0; extensions && i < count; ++i) {
    if (extensions[i]) ok = register_open_with(extensions[i]) && ok;
  }
  notify_association_changed();
  return ok;
}

bool unregister_extensions(const wchar_t* const* extensions, int count) {
  bool ok = true;
  for (int i = 0; extensions && i < count; ++i) {
    if (!extensions[i]) continue;
    win::UniqueRegKey key;
    const LONG open =
        RegOpenKeyExW(HKEY_CURRENT_USER, open_with_key(extensions[i]).c_str(), 0, KEY_SET_VALUE, key.put());
    if (open == ERROR_FILE_NOT_FOUND) continue;  // nothing of ours there
    if (open != ERROR_SUCCESS) {
      ok = false;
      continue;
    }
    const LONG rc = RegDeleteValueW(key.get(), prog_id_for_extension(extensions[i]).c_str());
    // A value already gone counts as removed.
    if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND) ok = false;
  }
  notify_association_changed();
  return ok;
}

bool is_default_for_extension(const wchar_t* extension) {
  if (!extension || !*extension) return false;
  wchar_t path[512];
  if (_snwprintf(path, 512, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\%ls\\UserChoice",
                 extension) < 0) {
    return false;
  }
  // _snwprintf writes no terminator when the text exactly fills the buffer, so the last slot is
  // forced to zero.
  path[511] = L'\0';
  win::UniqueRegKey key;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, key.put()) != ERROR_SUCCESS) return false;
  wchar_t value[256 + 1] = {};
  // 512 bytes is 256 wide characters, leaving the array's last slot for the terminator.
  DWORD type = 0, bytes = 512;
  const LONG rc = RegQueryValueExW(key.get(), L"ProgId", nullptr, &type, reinterpret_cast<BYTE*>(value), &bytes);
  if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return false;
  // Registry strings need not end in zero, so the terminator goes after the bytes read, at index
  // 256 at most. For example, 40 bytes puts it at index 20.
  value[bytes / sizeof(wchar_t) < 256 ? bytes / sizeof(wchar_t) : 256] = L'\0';
  // ProgID names are compared without regard to case.
  return _wcsicmp(value, prog_id_for_extension(extension).c_str()) == 0;
}

bool is_open_with_registered(const wchar_t* extension) {
  if (!extension || !*extension) return false;
  win::UniqueRegKey key;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, open_with_key(extension).c_str(), 0, KEY_QUERY_VALUE, key.put()) !=
      ERROR_SUCCESS) {
    return false;
  }
  // Only the value's existence is checked; no data is read.
  return RegQueryValueExW(key.get(), prog_id_for_extension(extension).c_str(), nullptr, nullptr, nullptr, nullptr) ==
         ERROR_SUCCESS;
}

void notify_association_changed() { SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr); }

bool register_all_file_associations() {
  const std::vector<const wchar_t*> list = all_extensions();
  return register_extensions(list.data(), int(list.size()));
}

bool unregister_all_file_associations() {
  const std::vector<const wchar_t*> list = all_extensions();
  bool ok = unregister_extensions(list.data(), int(list.size()));
  for (const wchar_t* extension : list) {
    // Removes each ProgID's whole key tree after the OpenWith values; a tree that is already gone
    // is not a failure.
    const LONG rc = RegDeleteTreeW(HKEY_CURRENT_USER, (kClasses + prog_id_for_extension(extension)).c_str());
    if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND) ok = false;
  }
  // Notifies once more, now that the ProgID trees are gone as well.
  notify_association_changed();
  return ok;
}
