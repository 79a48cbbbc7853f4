/*
 * Registers a thumbnail-provider COM class and its per-extension bindings in the registry. Where
 * it writes depends on the library check: HKLM plus HKCU when the provider library and its folder
 * pass the administrator-only security check, otherwise HKCU alone. thumb_apply turns a selection
 * into registry state. It installs the class, binds each selected table row and unbinds the rest;
 * for an empty selection it unbinds all rows and removes the class. Either way it then tells the
 * shell that associations changed. When the scope is machine-wide and the process is not elevated,
 * the selection goes through a UTF-8 list file in the temp folder to a copy started with runas,
 * which reads the file, deletes it and calls thumb_apply. Two file-scope overrides, the library
 * path and the scope, steer every call.
 */
#include "viewer/app/shell/thumb_register.h"

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>
#include <shellapi.h>
#include <shlobj.h>

#include <cstdio>
#include <memory>

#include "shared/registry/write_reg_sz.h"
#include "shared/win/unique_handle.h"
#include "viewer/app/log/memlog.h"

namespace {

// The class id is written under this key as a value name, and remove_class deletes only that
// value, never the key.
const wchar_t kApprovedKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Shell Extensions\\Approved";

// Empty means thumb_library_path derives the path from the running executable.
std::wstring g_library_override;

std::wstring class_key() { return std::wstring(L"Software\\Classes\\CLSID\\") + kThumbClassId; }
// This is a subkey of the class key, so remove_class has to delete it first: RegDeleteKeyW fails
// on a key that still has subkeys.
std::wstring server_key() { return class_key() + L"\\InprocServer32"; }

void log_line(const char* format, ...) {
  char line[512];
  va_list args;
  va_start(args, format);
  vsnprintf(line, sizeof(line), format, args);
  va_end(args);
  memlog_write(line);
}

std::string utf8_ext(const wchar_t* extension) {
  char out[32] = "";
  // The limit of 31 keeps out[31] free for the terminator. If the text does not fit, the call
  // returns 0 and out[0] is zeroed, so an over-long extension is logged as an empty string.
  const int n = WideCharToMultiByte(CP_UTF8, 0, extension, -1, out, 31, nullptr, nullptr);
  out[n > 0 ? n : 0] = '\0';
  out[31] = '\0';
  return out;
}

bool valid_extension(const wchar_t* extension) { return extension && extension[0] == L'.'; }

// The SID is one that only administrators control: the system, the Administrators group or the
// installer service.
bool trusted_sid(PSID sid) {
  if (!sid || !IsValidSid(sid)) return false;
  if (IsWellKnownSid(sid, WinLocalSystemSid) || IsWellKnownSid(sid, WinBuiltinAdministratorsSid)) return true;
  win::UniqueLocal<PSID> installer;
  if (!ConvertStringSidToSidW(L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464", installer.put())) {
    return false;
  }
  return EqualSid(sid, installer.get()) != 0;
}

bool admin_only(const std::wstring& path) {
  win::UniqueLocal<PSECURITY_DESCRIPTOR> sd;
  // Only the owner and DACL are requested. Any failure to read them counts as not admin-only,
  // which sends thumb_install to HKCU alone.
  if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                            nullptr, nullptr, nullptr, nullptr, sd.put()) != ERROR_SUCCESS) {
    return false;
  }
  return security_descriptor_admin_only(sd.get());
}

int g_scope_override = -1;

// With no override, every call reads both security descriptors again, so install, bind, unbind and
// uninstall each choose their hive afresh.
bool machine_wide() { return g_scope_override >= 0 ? g_scope_override == 1 : thumb_library_admin_only(); }

LONG delete_key(HKEY root, const std::wstring& key) {
  const LONG rc = RegDeleteKeyW(root, key.c_str());
  // A key that is already gone counts as removed, so uninstalling twice still succeeds.
  return rc == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : rc;
}

bool write_class(HKEY root, const char* name, const std::wstring& library) {
  // The braced list runs all four writes in order, even after one fails. Each failure is logged
  // with the hive name, and nothing written earlier is undone.
  const LONG rc[] = {
      write_reg_sz(root, class_key().c_str(), nullptr, kThumbDisplayName),
      write_reg_sz(root, server_key().c_str(), nullptr, library.c_str()),
      write_reg_sz(root, server_key().c_str(), L"ThreadingModel", L"Apartment"),
      write_reg_sz(root, kApprovedKey, kThumbClassId, kThumbDisplayName),
  };
  bool ok = true;
  for (LONG r : rc) {
    if (r != ERROR_SUCCESS) {
      log_line("thumb_install: write failed in %s rc=%ld", name, long(r));
      ok = false;
    }
  }
  return ok;
}

bool remove_class(HKEY root) {
  // The && ok order still runs the class-key delete when the server-key delete failed.
  bool ok = delete_key(root, server_key()) == ERROR_SUCCESS;
  ok = delete_key(root, class_key()) == ERROR_SUCCESS && ok;
  win::UniqueRegKey key;
  // A missing Approved key leaves no approval to remove and counts as success; any other open
  // failure does not.
  const LONG open = RegOpenKeyExW(root, kApprovedKey, 0, KEY_SET_VALUE, key.put());
  if (open == ERROR_SUCCESS) {
    const LONG rc = RegDeleteValueW(key.get(), kThumbClassId);
    if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND) ok = false;
  } else if (open != ERROR_FILE_NOT_FOUND) {
    ok = false;
  }
  return ok;
}

bool write_utf8_file(const std::wstring& path, const std::wstring& text) {
  // This call only measures. For empty text n is 0, and the file holds just the three-byte UTF-8
  // byte-order mark.
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), nullptr, 0, nullptr, nullptr);
  std::string bytes = "\xEF\xBB\xBF";
  bytes.resize(3 + size_t(n > 0 ? n : 0));
  if (n > 0) WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), bytes.data() + 3, n, nullptr, nullptr);
  win::UniqueHandle file(
      CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  DWORD written = 0;
  bool ok = WriteFile(file.get(), bytes.data(), DWORD(bytes.size()), &written, nullptr) && written == bytes.size();
  // The close is checked too, so a failure that appears only on close still gives false.
  ok = file.close() && ok;
  return ok;
}

// The whole file as UTF-16 (a UTF-8 byte-order mark dropped, CR LF left to the parser); false when
// it cannot be read or is unreasonably large for a list of 25 types.
bool read_utf8_file(const wchar_t* path, std::wstring* text) {
  win::UniqueHandle file(CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!file) return false;
  LARGE_INTEGER size{};
  std::string bytes;
  // The 1 << 20 byte cap also keeps the size within the DWORD that ReadFile takes.
  bool ok = GetFileSizeEx(file.get(), &size) && size.QuadPart <= (1 << 20);
  if (ok) {
    bytes.resize(size_t(size.QuadPart));
    DWORD read = 0;
    // An empty file skips ReadFile and yields empty text.
    ok = bytes.empty() ||
         (ReadFile(file.get(), bytes.data(), DWORD(bytes.size()), &read, nullptr) && read == bytes.size());
  }
  if (!ok) return false;
  // With fewer than three bytes the compare never matches, so a short file is decoded as it is.
  size_t start = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  const int n = MultiByteToWideChar(CP_UTF8, 0, bytes.data() + start, int(bytes.size() - start), nullptr, 0);
  text->assign(size_t(n > 0 ? n : 0), L'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, bytes.data() + start, int(bytes.size() - start), text->data(), n);
  return true;
}

void notify_shell() { SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr); }

}  // namespace

bool security_descriptor_admin_only(PSECURITY_DESCRIPTOR sd) {
  if (!sd) return false;
  PSID owner = nullptr;
  PACL dacl = nullptr;
  BOOL present = FALSE, defaulted = FALSE;
  if (!GetSecurityDescriptorOwner(sd, &owner, &defaulted) ||
      !GetSecurityDescriptorDacl(sd, &present, &dacl, &defaulted)) {
    return false;
  }
  // A false ok stops the loop before dacl->AceCount is read, so a missing or null DACL is never
  // dereferenced.
  bool ok = present && dacl != nullptr && trusted_sid(owner);  // a null DACL lets everyone in
  const DWORD writes = GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA |
                       FILE_WRITE_ATTRIBUTES | FILE_DELETE_CHILD | DELETE | WRITE_DAC | WRITE_OWNER;
  // Example: an ACE that grants Users only FILE_GENERIC_READ has none of the write bits and is
  // passed. An ACE that grants Users FILE_WRITE_DATA makes the result false.
  for (DWORD i = 0; ok && i < dacl->AceCount; ++i) {
    ACE_HEADER* header = nullptr;
    if (!GetAce(dacl, i, reinterpret_cast<void**>(&header))) return false;
    // Only what applies to the object itself counts; a deny never gives access.
    if (header->AceFlags & INHERIT_ONLY_ACE) continue;
    if (header->AceType == ACCESS_DENIED_ACE_TYPE) continue;
    if (header->AceType != ACCESS_ALLOWED_ACE_TYPE) return false;  // callback and object ACEs: not judged
    auto* ace = reinterpret_cast<ACCESS_ALLOWED_ACE*>(header);
    if ((ace->Mask & writes) && !trusted_sid(&ace->SidStart)) ok = false;
  }
  return ok;
}

void thumb_set_scope_for_test(int machine_wide) { g_scope_override = machine_wide; }

std::wstring thumb_library_path() {
  if (!g_library_override.empty()) return g_library_override;
  wchar_t path[MAX_PATH];
  // n equal to MAX_PATH means the name was truncated, so the function returns no path rather than
  // a wrong one.
  const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return std::wstring();
  std::wstring folder(path, n);
  const size_t slash = folder.find_last_of(L'\\');
  // Example: C:\Apps\viewer.exe gives C:\Apps followed by the library's file name. A slash at
  // index 0 would leave an empty folder, so no path is returned.
  if (slash == std::wstring::npos || slash == 0) return std::wstring();
  folder.resize(slash);
  return folder + L"\\talvo-view-thumb.dll";
}

void thumb_set_library_path(const wchar_t* path) { g_library_override = path ? path : L""; }

bool thumb_library_admin_only() {
  const std::wstring library = thumb_library_path();
  const size_t slash = library.find_last_of(L'\\');
  if (library.empty() || slash == std::wstring::npos) return false;
  // The folder is checked as well, because whoever can write it could replace the file. For
  // C:\Apps\x.dll, C:\Apps is checked first and the file second.
  return admin_only(library.substr(0, slash)) && admin_only(library);
}

bool thumb_install() {
  memlog_write("thumb_install: BEGIN");
  const std::wstring library = thumb_library_path();
  // This only checks that the file exists; the library is not loaded here.
  if (library.empty() || GetFileAttributesW(library.c_str()) == INVALID_FILE_ATTRIBUTES) {
    memlog_write("thumb_install: dll not found");
    return false;
  }
  if (machine_wide()) {
    bool ok = write_class(HKEY_LOCAL_MACHINE, "HKLM", library);
    ok = write_class(HKEY_CURRENT_USER, "HKCU", library) && ok;
    memlog_write(ok ? "thumb_install: CLSID written to HKLM+HKCU" : "thumb_install: FAILED");
    return ok;
  }
  const bool ok = write_class(HKEY_CURRENT_USER, "HKCU", library);
  memlog_write(ok ? "thumb_install: CLSID written to HKCU (library folder writable by users)"
                  : "thumb_install: FAILED");
  return ok;
}

bool thumb_uninstall() {
  // Only the current scope's hive is cleared; the other hive keeps whatever it holds.
  return remove_class(machine_wide() ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER);
}

bool thumb_bind(const wchar_t* extension) {
  if (!valid_extension(extension)) return false;
  const std::wstring key = thumb_binding_key(extension);
  // HKCU is written in both scopes, before the scope is decided.
  const LONG user = write_reg_sz(HKEY_CURRENT_USER, key.c_str(), nullptr, kThumbClassId);
  if (!machine_wide()) {
    log_line("thumb_bind: ext=%s hkcu=%ld", utf8_ext(extension).c_str(), long(user));
    return user == ERROR_SUCCESS;
  }
  const LONG machine = write_reg_sz(HKEY_LOCAL_MACHINE, key.c_str(), nullptr, kThumbClassId);
  log_line("thumb_bind: ext=%s hklm=%ld hkcu=%ld", utf8_ext(extension).c_str(), long(machine), long(user));
  return machine == ERROR_SUCCESS && user == ERROR_SUCCESS;
}

bool thumb_unbind(const wchar_t* extension) {
  if (!valid_extension(extension)) return false;
  const std::wstring key = thumb_binding_key(extension);
  // Unlike delete_key, a missing binding key gives false here; thumb_apply ignores the result.
  return RegDeleteKeyW(machine_wide() ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER, key.c_str()) == ERROR_SUCCESS;
}

bool is_thumb_bound(const wchar_t* extension) {
  if (!valid_extension(extension)) return false;
  win::UniqueRegKey key;
  if (RegOpenKeyExW(machine_wide() ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER, thumb_binding_key(extension).c_str(), 0,
                    KEY_READ, key.put()) != ERROR_SUCCESS) {
    return false;
  }
  // A bytes value of 128 lets in at most 64 units, so value[64] stays zero and the string is
  // always terminated. A longer value fails with ERROR_MORE_DATA and reads as not bound.
  wchar_t value[65] = {};
  DWORD type = 0, bytes = 128;
  const LONG rc = RegQueryValueExW(key.get(), nullptr, nullptr, &type, reinterpret_cast<BYTE*>(value), &bytes);
  return rc == ERROR_SUCCESS && type == REG_SZ && _wcsicmp(value, kThumbClassId) == 0;
}

bool is_process_elevated() {
  win::UniqueHandle token;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.put())) return false;
  TOKEN_ELEVATION elevation{};
  DWORD size = 0;
  const bool ok = GetTokenInformation(token.get(), TokenElevation, &elevation, sizeof(elevation), &size) != 0;
  return ok && elevation.TokenIsElevated != 0;
}

int thumb_apply(const std::vector<std::wstring>& selection) {
  memlog_write("thumb_apply: inline begin");
  const ThumbnailRow* table = nullptr;
  const int count = thumbnail_extensions(&table);
  if (selection.empty()) {
    // Every row is unbound and those results are ignored; only the class removal decides between 0
    // and 2.
    for (int i = 0; i < count; ++i) thumb_unbind(table[i].extension);
    const bool removed = thumb_uninstall();
    notify_shell();
    memlog_write(removed ? "thumb_apply: uninstall done" : "thumb_apply: uninstall FAILED");
    return removed ? 0 : 2;
  }
  if (!thumb_install()) {
    memlog_write("thumb_apply: install failed");
    return 2;
  }
  bool bound = true;
  for (int i = 0; i < count; ++i) {
    // thumb_bind comes before && so later rows are still bound after one fails. Selection entries
    // that are not in the table are never bound.
    if (thumb_selection_holds(selection, table[i].extension)) bound = thumb_bind(table[i].extension) && bound;
    else thumb_unbind(table[i].extension);
  }
  notify_shell();
  memlog_write(bound ? "thumb_apply: inline done" : "thumb_apply: bind failed");
  return bound ? 0 : 2;
}

int thumb_apply_from_list_file(const wchar_t* list_file) {
  std::wstring text;
  if (!list_file || !read_utf8_file(list_file, &text)) return 2;
  // The file is deleted only after a successful read, so an unreadable file stays behind and gives
  // 2. Text with no dotted lines gives an empty selection, which removes the provider.
  DeleteFileW(list_file);
  return thumb_apply(thumb_list_extensions(text));
}

int run_thumb_apply_elevated(const std::vector<std::wstring>& selection) {
  wchar_t temp[MAX_PATH];
  const DWORD n = GetTempPathW(MAX_PATH, temp);
  if (n == 0 || n >= MAX_PATH) return 2;
  wchar_t list[MAX_PATH];
  // GetTempPathW's result already ends in a backslash, and the process id keeps two viewers' lists
  // apart.
  if (_snwprintf(list, MAX_PATH, L"%lstvv_thumb_%lu.txt", temp, GetCurrentProcessId()) < 0) return 2;
  // If the text fills exactly MAX_PATH units, _snwprintf returns that count without a terminator,
  // so one is added here.
  list[MAX_PATH - 1] = L'\0';
  if (!write_utf8_file(list, thumb_list_text(selection))) {
    DeleteFileW(list);
    return 2;
  }
  wchar_t exe[MAX_PATH];
  const DWORD e = GetModuleFileNameW(nullptr, exe, MAX_PATH);
  if (e == 0 || e >= MAX_PATH) {
    DeleteFileW(list);
    return 2;
  }
  const std::wstring parameters = thumb_elevated_parameters(list);
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof(info);
  info.fMask = SEE_MASK_NOCLOSEPROCESS;
  info.lpVerb = L"runas";
  info.lpFile = exe;
  info.lpParameters = parameters.c_str();
  info.nShow = SW_HIDE;
  if (!ShellExecuteExW(&info)) {
    const DWORD error = GetLastError();
    DeleteFileW(list);
    // ERROR_CANCELLED, returned when the elevation prompt is refused, maps to 1. The list is
    // deleted because no copy will read it.
    return error == ERROR_CANCELLED ? 1 : 2;
  }
  win::UniqueHandle process(info.hProcess);
  if (!process) return 2;
  // After a successful start the list file is left for the elevated copy to delete.
  WaitForSingleObject(process.get(), 15000);
  DWORD code = 0;
  if (!GetExitCodeProcess(process.get(), &code)) code = 0;
  notify_shell();
  return int(code);
}

int apply_thumbnails_elevated(const wchar_t* const* extensions, int count) {
  // Null entries and entries without a leading dot are dropped before either path is taken.
  const std::vector<std::wstring> selection = thumb_selection(extensions, count);
  // A per-user registration needs no elevation.
  if (is_process_elevated() || !machine_wide()) return thumb_apply(selection);
  return run_thumb_apply_elevated(selection);
}

int apply_thumbnails_elevated_all(bool all) {
  std::vector<const wchar_t*> list;
  if (all) {
    const ThumbnailRow* table = nullptr;
    const int count = thumbnail_extensions(&table);
    for (int i = 0; i < count; ++i) list.push_back(table[i].extension);
  }
  // With all false the list is empty, so count is 0 and the selection is empty, which removes the
  // provider.
  return apply_thumbnails_elevated(list.data(), int(list.size()));
}
