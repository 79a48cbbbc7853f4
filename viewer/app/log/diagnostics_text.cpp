#include "viewer/app/log/diagnostics_text.h"

#include <cstdarg>
#include <cstdio>

#include "viewer/app/log/decode_path.h"

namespace {

// vsnprintf twice: once for the length, once into a string of that size, so no message is cut.
std::string format_text(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  const int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string text;
  if (length > 0) {
    text.resize(size_t(length));
    std::vsnprintf(text.data(), size_t(length) + 1, format, args);
  }
  va_end(args);
  return text;
}

const char* or_empty(const char* text) { return text ? text : ""; }

}  // namespace

std::string memlog_format_line(uint32_t tick_ms, const char* message, uint32_t working_set_mb,
                               uint32_t page_file_mb) {
  return format_text("[%8lu ms] %-35s  WorkingSet=%6lu MB  PageFile=%6lu MB", (unsigned long)tick_ms,
                     or_empty(message), (unsigned long)working_set_mb, (unsigned long)page_file_mb);
}

std::string decode_path_report_line(const DecodePathRecord& record, const char* path_utf8) {
  // The method is a fixed char field; %.*s keeps a full field from running past it.
  return format_text(
      "DECODE PATH: file=%s  method=%.*s  decode=%.1fms  ui=%.1fms  size=%dx%d  cache=%s  tiled=%s  ok=%s",
      or_empty(path_utf8), int(sizeof(record.method)), record.method, record.decodeMs, record.uiMs,
      int(record.width), int(record.height), record.cacheHit ? "HIT" : "MISS", record.tiled ? "YES" : "NO",
      record.ok ? "YES" : "FAIL");
}

std::string perf_report_line(const PerfRecord& record) {
  return format_text("PERF: startup=%.1fms (prepRT=%.1f open=%.1f show=%.1f)  lastDecode=%.1fms  lastUI=%.1fms",
                     record.startup, record.prepareRt, record.openFile, record.showImmediate, record.lastDecode,
                     record.lastUi);
}
