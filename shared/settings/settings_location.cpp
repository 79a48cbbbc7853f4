#include "shared/settings/settings.h"

#include <windows.h>
#include <shlobj.h>

#include <cwchar>
#include <initializer_list>

#include "shared/win/unique_handle.h"

namespace {

// Set once by the location rule, read by every access call.
wchar_t g_settings_path[kSettingsPathUnits] = L"";

using PathBuffer = wchar_t[kSettingsPathUnits];

// Joins the parts into out. A path that does not fit is refused whole (out left empty): a cut
// path would name some other file.
bool join_path(PathBuffer& out, std::initializer_list<const wchar_t*> parts) {
  size_t length = 0;
  for (const wchar_t* part : parts) {
    const size_t n = wcslen(part);
    if (length + n >= kSettingsPathUnits) {
      out[0] = L'\0';
      return false;
    }
    wmemcpy(out + length, part, n);
    length += n;
  }
  out[length] = L'\0';
  return true;
}

bool ends_with_separator(const wchar_t* folder) {
  const size_t n = wcslen(folder);
  return n > 0 && (folder[n - 1] == L'\\' || folder[n - 1] == L'/');
}

bool file_exists(const wchar_t* path) { return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES; }

// Creates the folder; an existing one counts as made.
bool ensure_folder(const wchar_t* folder) {
  return CreateDirectoryW(folder, nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

void set_settings_path(const wchar_t* path) { wcscpy(g_settings_path, path); }

}  // namespace

const wchar_t* settings_path() { return g_settings_path; }

bool probe_writable(const wchar_t* folder) {
  if (!folder || !*folder) return false;
  PathBuffer probe;
  if (!join_path(probe, {folder, ends_with_separator(folder) ? L"" : L"\\", L".writable_probe"})) {
    return false;
  }
  // Another viewer or the updater starting at the same moment may hold the probe for an instant;
  // a sharing violation is waited out briefly before the folder counts as unwritable.
  for (int attempt = 0; attempt < 5; ++attempt) {
    const win::UniqueHandle file(CreateFileW(probe, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                             FILE_FLAG_DELETE_ON_CLOSE | FILE_ATTRIBUTE_TEMPORARY, nullptr));
    if (file) return true;
    if (GetLastError() != ERROR_SHARING_VIOLATION) return false;
    Sleep(20);
  }
  return false;
}

bool locate_settings_file_in(const wchar_t* program_folder, const wchar_t* roaming_folder) {
  g_settings_path[0] = L'\0';

  PathBuffer data = L"";
  PathBuffer data_file = L"";
  if (program_folder && *program_folder) {
    const wchar_t* separator = ends_with_separator(program_folder) ? L"" : L"\\";
    if (join_path(data, {program_folder, separator, L"data"})) {
      join_path(data_file, {data, L"\\set.ini"});
    }
  }

  const bool data_present = data_file[0] && ensure_folder(data);
  if (data_present && probe_writable(data)) {
    set_settings_path(data_file);
    return true;
  }

  if (roaming_folder && *roaming_folder) {
    PathBuffer roaming;
    PathBuffer roaming_file;
    const wchar_t* separator = ends_with_separator(roaming_folder) ? L"" : L"\\";
    if (join_path(roaming, {roaming_folder, separator, L"TalvoView"}) &&
        join_path(roaming_file, {roaming, L"\\set.ini"})) {
      CreateDirectoryW(roaming, nullptr);
      set_settings_path(roaming_file);
      // Seeded once: an existing roaming file is never replaced from the data folder.
      if (!file_exists(roaming_file) && data_file[0] && file_exists(data_file)) {
        CopyFileW(data_file, roaming_file, TRUE);
      }
      return true;
    }
  }

  if (!data_file[0]) return false;
  set_settings_path(data_file);
  return true;
}

void locate_settings_file() {
  PathBuffer module;
  const DWORD n = GetModuleFileNameW(nullptr, module, kSettingsPathUnits);
  const wchar_t* program_folder = nullptr;
  // A result that fills the buffer means the name was cut: its folder is not known then.
  if (n > 0 && n < DWORD(kSettingsPathUnits)) {
    wchar_t* slash = wcsrchr(module, L'\\');
    if (slash) {
      slash[1] = L'\0';
      program_folder = module;
    }
  }

  PathBuffer roaming;
  const bool have_roaming =
      SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, roaming));
  locate_settings_file_in(program_folder, have_roaming ? roaming : nullptr);
}
