/*
 * Keeps the two load records as file-level globals, with the calls that fill and report them.
 * decode_path_begin resets the DecodePathRecord and stamps its path and tick. decode_path_end
 * fills in the outcome and mirrors the timings into the PerfRecord. The report calls turn either
 * record into its line through diagnostics_text.
 */
#include "viewer/app/log/decode_path.h"

#include <windows.h>

#include <cstring>
#include <cwchar>
#include <iterator>

#include "viewer/app/log/diagnostics_text.h"

namespace {

DecodePathRecord g_decode_path{};
PerfRecord g_perf{};

}  // namespace

DecodePathRecord& decode_path_record() { return g_decode_path; }
PerfRecord& perf_record() { return g_perf; }

void decode_path_begin(const wchar_t* path) {
  g_decode_path = DecodePathRecord{};
  if (path) {
    // wcsnlen stops at 259 units, so a longer path is cut and the terminator always fits the
    // 260-unit array.
    const size_t limit = std::size(g_decode_path.path) - 1;
    const size_t n = wcsnlen(path, limit);
    wmemcpy(g_decode_path.path, path, n);
    g_decode_path.path[n] = L'\0';
  }
  g_decode_path.startTick = GetTickCount();
}

void decode_path_end(const char* method, double decode_ms, double ui_ms, int width, int height, int ok) {
  const size_t limit = sizeof(g_decode_path.method) - 1;
  const size_t n = method ? strnlen(method, limit) : 0;
  if (n) memcpy(g_decode_path.method, method, n);
  g_decode_path.method[n] = '\0';
  g_decode_path.decodeMs = decode_ms;
  g_decode_path.uiMs = ui_ms;
  g_decode_path.width = width;
  g_decode_path.height = height;
  // Only the low byte counts: ok 1 or 0x101 gives true, ok 256 gives false.
  g_decode_path.ok = (ok & 0xFF) != 0;
  g_perf.lastDecode = decode_ms;
  g_perf.lastUi = ui_ms;
  g_perf.lastUpdateTick = GetTickCount();
}

void perf_record_startup(double startup, double prepare_rt, double open_file, double show_immediate) {
  g_perf.startup = startup;
  g_perf.prepareRt = prepare_rt;
  g_perf.openFile = open_file;
  g_perf.showImmediate = show_immediate;
  g_perf.lastUpdateTick = GetTickCount();
}

std::string decode_path_report() {
  // 259 units take at most 777 bytes of UTF-8.
  char path[780];
  // With -1 the terminator is converted too. A failed conversion leaves an empty path rather than
  // a partial one.
  const int n = WideCharToMultiByte(CP_UTF8, 0, g_decode_path.path, -1, path, int(sizeof(path)), nullptr, nullptr);
  if (n <= 0) path[0] = '\0';
  return decode_path_report_line(g_decode_path, path);
}

std::string perf_report() { return perf_report_line(g_perf); }
