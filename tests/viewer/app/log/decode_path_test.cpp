// The load records: what decode_path_begin clears and sets, what decode_path_end changes and
// leaves, and the report lines the pipe commands write from them.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "viewer/app/log/decode_path.h"

namespace {

// A record full of non-zero values, as a previous load leaves it.
void fill_with_last_load(DecodePathRecord& record) {
  // Every byte is set to 0x5A so that any field begin leaves uncleared shows up as non-zero. The
  // three strings are then cut at indexes 259, 63 and 15 so that they read as full-length strings.
  memset(&record, 0x5A, sizeof(record));
  record.path[259] = L'\0';
  record.method[63] = '\0';
  record.colourModel[15] = '\0';
  // The flags are set to true explicitly so that the test sees begin turn them from true to false.
  record.cacheHit = record.tiled = record.ok = true;
}

TEST(DecodePathRecordTest, BeginClearsTheRecordAndTakesPathAndTick) {
  // The reference is taken before begin runs and is read afterwards: the checks below pass only
  // because begin writes this same record.
  DecodePathRecord& record = decode_path_record();
  fill_with_last_load(record);
  // The two ticks bracket the moment begin stamps, so startTick must fall between them.
  const DWORD before = GetTickCount();
  decode_path_begin(L"D:\\pics\\\u732b.jpg");
  const DWORD after = GetTickCount();

  EXPECT_STREQ(record.path, L"D:\\pics\\\u732b.jpg");
  EXPECT_STREQ(record.method, "");
  EXPECT_EQ(record.decodeMs, 0.0);
  EXPECT_EQ(record.uiMs, 0.0);
  EXPECT_EQ(record.width, 0);
  EXPECT_EQ(record.origHeight, 0);
  EXPECT_FALSE(record.cacheHit);
  EXPECT_FALSE(record.tiled);
  EXPECT_FALSE(record.ok);
  EXPECT_EQ(record.bitsPerSample, 0);
  EXPECT_EQ(record.channels, 0);
  EXPECT_STREQ(record.colourModel, "");
  EXPECT_GE(record.startTick, before);
  EXPECT_LE(record.startTick, after);
}

TEST(DecodePathRecordTest, BeginWithoutPathOrWithALongOne) {
  fill_with_last_load(decode_path_record());
  // A null path leaves an empty string, not the previous load's path.
  decode_path_begin(nullptr);
  EXPECT_STREQ(decode_path_record().path, L"");

  // The 403-character path is cut to its first 259 characters, and the terminator stays in place.
  const std::wstring long_path = L"C:\\" + std::wstring(400, L'a');
  decode_path_begin(long_path.c_str());
  EXPECT_EQ(std::wstring(decode_path_record().path), long_path.substr(0, 259));
}

TEST(DecodePathRecordTest, EndFillsItsFieldsAndLeavesThePipelines) {
  decode_path_begin(L"C:\\a.png");
  DecodePathRecord& record = decode_path_record();
  // Written by the pipeline while it loads.
  record.origWidth = 8000;
  record.origHeight = 6000;
  record.cacheHit = true;
  record.tiled = true;
  record.bitsPerSample = 16;
  record.channels = 3;
  strcpy(record.colourModel, "srgb");
  // The start tick is saved so the test can show that end does not stamp it again.
  const uint32_t start = record.startTick;

  const DWORD before = GetTickCount();
  // The arguments are the method, decode ms, UI ms, width, height and ok. Only these fields
  // change; everything the pipeline wrote stays as it was.
  decode_path_end("bg-pending", 812.25, 14.5, 2048, 1536, 1);
  EXPECT_STREQ(record.method, "bg-pending");
  EXPECT_EQ(record.decodeMs, 812.25);
  EXPECT_EQ(record.uiMs, 14.5);
  EXPECT_EQ(record.width, 2048);
  EXPECT_EQ(record.height, 1536);
  EXPECT_TRUE(record.ok);
  EXPECT_STREQ(record.path, L"C:\\a.png");
  EXPECT_EQ(record.origWidth, 8000);
  EXPECT_EQ(record.origHeight, 6000);
  EXPECT_TRUE(record.cacheHit);
  EXPECT_TRUE(record.tiled);
  EXPECT_EQ(record.startTick, start);
  EXPECT_EQ(record.bitsPerSample, 16);
  EXPECT_EQ(record.channels, 3);
  EXPECT_STREQ(record.colourModel, "srgb");

  // end also passes both timings to the perf record and stamps its update tick.
  const PerfRecord& perf = perf_record();
  EXPECT_EQ(perf.lastDecode, 812.25);
  EXPECT_EQ(perf.lastUi, 14.5);
  EXPECT_GE(perf.lastUpdateTick, before);
}

TEST(DecodePathRecordTest, OkIsItsLowByteAndMethodIsCut) {
  struct Case {
    int ok;
    bool expected;
  };
  // Only the low byte of ok counts: 256 has a low byte of 0 and reads false, while -1 has a low
  // byte of 0xFF and reads true.
  for (const Case& c : {Case{1, true}, Case{0, false}, Case{2, true}, Case{256, false}, Case{-1, true}}) {
    SCOPED_TRACE(c.ok);
    decode_path_end("sync", 1, 1, 1, 1, c.ok);
    EXPECT_EQ(decode_path_record().ok, c.expected);
  }
  // A 100-character method is kept as its first 63 characters.
  const std::string long_method(100, 'm');
  decode_path_end(long_method.c_str(), 1, 1, 1, 1, 1);
  EXPECT_EQ(std::string(decode_path_record().method), long_method.substr(0, 63));
  // A null method leaves an empty string.
  decode_path_end(nullptr, 1, 1, 1, 1, 1);
  EXPECT_STREQ(decode_path_record().method, "");
}

TEST(DecodePathRecordTest, ReportsFollowTheRecords) {
  decode_path_begin(L"C:\\\u00e4\\b.jpg");
  decode_path_end("unknown", 10.0, 2.0, 0, 0, 0);
  // The wide path is written in UTF-8. A width and height of 0 show as "0x0", and a false
  // cacheHit, tiled or ok shows as MISS, NO or FAIL.
  EXPECT_EQ(decode_path_report(),
            "DECODE PATH: file=C:\\\xc3\xa4\\b.jpg  method=unknown  decode=10.0ms  ui=2.0ms  size=0x0  cache=MISS  "
            "tiled=NO  ok=FAIL");

  // A start without a file leaves the start-up figures at 0; the last load's show all the same.
  PerfRecord& perf = perf_record();
  // The perf record is reset to all zeros, which is how a start without a file leaves it.
  perf = PerfRecord{};
  decode_path_end("webp-sync", 31.5, 4.0, 640, 480, 1);
  EXPECT_EQ(perf_report(), "PERF: startup=0.0ms (prepRT=0.0 open=0.0 show=0.0)  lastDecode=31.5ms  lastUI=4.0ms");

  const DWORD before = GetTickCount();
  // The arguments are startup, prepRT, open and show, in that order, and each call also stamps
  // lastUpdateTick.
  perf_record_startup(250.0, 20.5, 30.0, 99.5);
  EXPECT_GE(perf.lastUpdateTick, before);
  EXPECT_EQ(perf_report(), "PERF: startup=250.0ms (prepRT=20.5 open=30.0 show=99.5)  lastDecode=31.5ms  lastUI=4.0ms");
}

TEST(DecodePathRecordTest, ReportOfALongNonAsciiPathIsWhole) {
  // 259 three-byte characters fill the report's 780-byte buffer without cutting.
  const std::wstring path(259, L'\u732b');
  decode_path_begin(path.c_str());
  const std::string report = decode_path_report();
  std::string utf8;
  for (int i = 0; i < 259; ++i) utf8 += "\xe7\x8c\xab";
  // The search takes in the text on both sides of the path, so a path cut short or spilling over
  // would not match.
  EXPECT_NE(report.find("file=" + utf8 + "  method="), std::string::npos);
}

}  // namespace
