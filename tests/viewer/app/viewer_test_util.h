// Small helpers the viewer's tests share: the program's folder, reading a file whole, splitting
// the log into lines, and a log folder that lives for one test.
#pragma once

#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "tests/support/fixtures.h"
#include "viewer/app/log/memlog.h"

namespace viewertest {

// The folder of the test program, where the build puts the viewer and its language files too.
inline std::wstring bin_folder() {
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  *wcsrchr(path, L'\\') = L'\0';
  return path;
}

inline std::string read_file(const std::wstring& path) {
  std::string bytes;
  FILE* file = _wfopen(path.c_str(), L"rb");
  if (!file) return bytes;
  char chunk[4096];
  size_t n;
  while ((n = fread(chunk, 1, sizeof(chunk), file)) > 0) bytes.append(chunk, n);
  fclose(file);
  return bytes;
}

// Lines split at CR LF; a trailing part without CR LF is kept as a last line.
inline std::vector<std::string> crlf_lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// Points the log at a fresh temporary folder, and away from it again at the end (closing the
// file, so the folder can be removed).
class LogFolder {
 public:
  LogFolder() { memlog_set_folder(temp_.Path().c_str()); }
  ~LogFolder() { memlog_set_folder(nullptr); }
  LogFolder(const LogFolder&) = delete;
  LogFolder& operator=(const LogFolder&) = delete;

  const std::wstring& Path() const { return temp_.Path(); }
  std::wstring File() const { return temp_.Path() + L"\\memlog.txt"; }
  std::vector<std::string> Lines() const { return crlf_lines(read_file(File())); }

 private:
  testsupport::TempDir temp_;
};

// The message part of a log line (its 14-character prefix cut, the padding and figures dropped).
inline std::string message_of(const std::string& line) {
  const size_t start = line.find("] ");
  const size_t figures = line.rfind("  WorkingSet=");
  if (start == std::string::npos || figures == std::string::npos || figures < start + 2) return {};
  std::string message = line.substr(start + 2, figures - start - 2);
  while (!message.empty() && message.back() == ' ') message.pop_back();
  return message;
}

}  // namespace viewertest
