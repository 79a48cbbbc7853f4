// The exact texts of the diagnostics: the memlog line and the two report lines.
#include <gtest/gtest.h>

#include <string>

#include "viewer/app/log/decode_path.h"
#include "viewer/app/log/diagnostics_text.h"

namespace {

// The tick is right-aligned in 8 columns. The message is padded with spaces to 35 bytes and
// followed by two spaces. Each memory figure is right-aligned in 6 columns.
TEST(MemlogLine, ColumnsFollowTheLogFormat) {
  struct Case {
    uint32_t tick;
    const char* message;
    uint32_t working_set, page_file;
    const char* expected;
  };
  // A null message prints as an empty one does.
  const Case cases[] = {
      {1234, "IPC: next", 12, 3,
       "[    1234 ms] IPC: next                            WorkingSet=    12 MB  PageFile=     3 MB"},
      // 10 characters padded to 35.
      {0, "0123456789", 0, 0,
       "[       0 ms] 0123456789                           WorkingSet=     0 MB  PageFile=     0 MB"},
      // 50 characters written whole, then the two spaces.
      {99999999, "load_current: 0123456789012345678901234567890123456", 1024, 2048,
       "[99999999 ms] load_current: 0123456789012345678901234567890123456  WorkingSet=  1024 MB  PageFile=  2048 MB"},
      // A tick past eight digits and figures past six widen their columns.
      {4294967295u, "", 1234567, 7654321,
       "[4294967295 ms]                                      WorkingSet=1234567 MB  PageFile=7654321 MB"},
      {5, nullptr, 1, 1,
       "[       5 ms]                                      WorkingSet=     1 MB  PageFile=     1 MB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    // The trace names the expected line, so a failure shows which case broke.
    EXPECT_EQ(memlog_format_line(c.tick, c.message, c.working_set, c.page_file), c.expected);
  }
}

TEST(MemlogLine, UnicodeMessagesPassAsBytes) {
  const std::string message = "open: \xe5\x9b\xbe\xe7\x89\x87.jpg";  // two CJK characters, 6 bytes
  const std::string line = memlog_format_line(7, message.c_str(), 1, 2);
  // The message starts at byte 14: "[", the 8 tick columns, " ms]" and one space.
  EXPECT_EQ(line.substr(14, message.size()), message);
  // Padding counts bytes, as the C library does.
  EXPECT_EQ(line.substr(14 + message.size(), 35 - message.size() + 2), std::string(35 - message.size() + 2, ' '));
}

TEST(DecodePathReport, LineShowsEveryFieldAndFlag) {
  // The record is zero-initialised, and only the fields the report prints are set below.
  DecodePathRecord record{};
  snprintf(record.method, sizeof(record.method), "%s", "bg-pending");
  // Times print with one decimal: 123.456 becomes 123.5 and 7.04 becomes 7.0.
  record.decodeMs = 123.456;
  record.uiMs = 7.04;
  record.width = 6000;
  record.height = 4000;
  record.cacheHit = true;
  record.tiled = false;
  record.ok = true;
  EXPECT_EQ(decode_path_report_line(record, "C:\\p\\\xc3\xa4.jpg"),
            "DECODE PATH: file=C:\\p\\\xc3\xa4.jpg  method=bg-pending  decode=123.5ms  ui=7.0ms  size=6000x4000  "
            "cache=HIT  tiled=NO  ok=YES");
  record.cacheHit = false;
  record.tiled = true;
  record.ok = false;
  // An empty path gives "file=" followed straight by the two separating spaces.
  EXPECT_EQ(decode_path_report_line(record, ""),
            "DECODE PATH: file=  method=bg-pending  decode=123.5ms  ui=7.0ms  size=6000x4000  cache=MISS  tiled=YES  "
            "ok=FAIL");
}

TEST(DecodePathReport, FullMethodFieldStaysInsideItsField) {
  DecodePathRecord record{};
  // The method is 64 'm' bytes with no terminator. The expected text holds exactly 64 of them and
  // then the separator, so the report takes at most the field's 64 bytes.
  for (char& c : record.method) c = 'm';  // no terminator
  record.colourModel[0] = 'X';
  const std::string line = decode_path_report_line(record, "a");
  EXPECT_NE(line.find("method=" + std::string(64, 'm') + "  decode="), std::string::npos) << line;
}

TEST(PerfReport, StartWithoutFileShowsZeroStartupFigures) {
  PerfRecord record{};
  record.lastDecode = 45.24;
  record.lastUi = 3.0;
  EXPECT_EQ(perf_report_line(record),
            "PERF: startup=0.0ms (prepRT=0.0 open=0.0 show=0.0)  lastDecode=45.2ms  lastUI=3.0ms");
  // The first four values are startup, prepRT, open and show, as the expected text shows. 312.04
  // rounds to 312.0 and 12.26 rounds to 12.3, while both last figures stay at 0.
  record = PerfRecord{312.04, 40.5, 12.26, 80.0, 0.0, 0.0, 0};
  EXPECT_EQ(perf_report_line(record),
            "PERF: startup=312.0ms (prepRT=40.5 open=12.3 show=80.0)  lastDecode=0.0ms  lastUI=0.0ms");
}

}  // namespace
