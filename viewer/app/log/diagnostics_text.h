// The texts of the viewer's diagnostics: one line of "memlog.txt" and the two report lines the
// "decodepath" and "perf" pipe commands write. Plain formatting with no Windows calls, so the exact
// layout can be checked anywhere; memlog.cpp and decode_path.cpp feed it the live figures.
#pragma once

#include <cstdint>
#include <string>

struct DecodePathRecord;
struct PerfRecord;

// "[%8lu ms] %-35s  WorkingSet=%6lu MB  PageFile=%6lu MB" without the line end. A message
// longer than 35 characters is kept whole; a null message counts as empty.
std::string memlog_format_line(uint32_t tick_ms, const char* message, uint32_t working_set_mb,
                               uint32_t page_file_mb);

// "DECODE PATH: file=... method=... ..." for the record, with its path already in UTF-8.
std::string decode_path_report_line(const DecodePathRecord& record, const char* path_utf8);

// "PERF: startup=...ms (prepRT=... open=... show=...)  lastDecode=...ms  lastUI=...ms".
std::string perf_report_line(const PerfRecord& record);
