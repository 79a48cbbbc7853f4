/*
 * Starts the HTTPS server script under python3 through Wine, handing it the host path of a fresh
 * temporary folder, and then deals with it only through files there: it waits for the script's
 * port file, swaps the answer and file bodies in by rename, and reads back the request and
 * connection logs. Outside Wine the path lookup fails, nothing starts and Port() stays 0.
 */
#include "tests/updater/tls_server_process.h"

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace testsupport {
namespace {

// Wine's own conversion of a Windows path to the host's; empty outside Wine.
std::string unix_path(const std::wstring& path) {
  using ToUnix = char*(CDECL*)(const wchar_t*);
  // The function exists only under Wine, so it is looked up at run time; its text is freed from
  // the process heap below.
  auto fn = reinterpret_cast<ToUnix>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  if (!fn) return {};
  char* text = fn(path.c_str());
  if (!text) return {};
  std::string out(text);
  HeapFree(GetProcessHeap(), 0, text);
  return out;
}

std::string slurp(const std::wstring& path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::wstring widen(const std::string& s) { return std::wstring(s.begin(), s.end()); }

}  // namespace

TlsServerProcess::TlsServerProcess() {
  const std::string folder = unix_path(dir_.Path());
  if (folder.empty()) return;
  std::wstring command = L"\"Z:\\usr\\bin\\python3\" \"" + widen(TALVO_TLS_SERVER_SCRIPT) + L"\" \"" +
                         widen(folder) + L"\"";
  STARTUPINFOW si = {};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return;
  process_.reset(pi.hProcess);
  win::UniqueHandle thread(pi.hThread);
  // Python starts slowly on a busy machine.
  for (const ULONGLONG end = GetTickCount64() + 60000; port_ == 0 && GetTickCount64() < end;) {
    const std::string text = slurp(dir_.Path() + L"\\port");
    if (!text.empty()) port_ = std::atoi(text.c_str());
    else Sleep(10);
  }
}

TlsServerProcess::~TlsServerProcess() {
  // An empty "stop" file asks the script to end; the wait for the process is capped at 5 s.
  Replace(L"stop", {});
  if (process_) WaitForSingleObject(process_.get(), 5000);
}

// Written aside and moved over the old file, so the server never reads half of it.
void TlsServerProcess::Replace(const wchar_t* name, const std::string& bytes) const {
  const std::wstring aside = dir_.Path() + L"\\" + name + L".tmp";
  {
    std::ofstream out(aside.c_str(), std::ios::binary);
    out << bytes;
  }
  MoveFileExW(aside.c_str(), (dir_.Path() + L"\\" + name).c_str(), MOVEFILE_REPLACE_EXISTING);
}

void TlsServerProcess::SetCheckAnswer(const std::string& json) const { Replace(L"answer", json); }
void TlsServerProcess::SetFileBody(const std::string& bytes) const { Replace(L"file", bytes); }

std::string TlsServerProcess::Requests() const { return slurp(dir_.Path() + L"\\requests"); }

int TlsServerProcess::Connections() const {
  const std::string lines = slurp(dir_.Path() + L"\\connections");
  // The count is the number of newline characters in the connections file.
  return int(std::count(lines.begin(), lines.end(), '\n'));
}

}  // namespace testsupport
