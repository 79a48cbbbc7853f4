// The diagnostics log on disk: created empty once per folder, one CR LF line per message in the
// exact format, readable while the viewer runs, and never interleaved between threads.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "shared/settings/settings.h"
#include "tests/viewer/app/viewer_test_util.h"
#include "viewer/app/log/memlog.h"

namespace {

using viewertest::LogFolder;

// The groups capture the tick, the padded message, the working set and the page file. The message
// group ends where the two-space separator before WorkingSet begins.
const std::regex kLine(R"(\[ *(\d+) ms\] (.*)  WorkingSet= *(\d+) MB  PageFile= *(\d+) MB)");

TEST(Memlog, FirstLineOfARunReplacesTheOldLog) {
  testsupport::TempDir temp;
  const std::wstring file = temp.Path() + L"\\memlog.txt";
  // An older log of two lines lies in the folder before the run; after the first write only this
  // run's two lines remain.
  FILE* old = _wfopen(file.c_str(), L"wb");
  ASSERT_NE(old, nullptr);
  fputs("[       1 ms] old run\r\n[       2 ms] old run\r\n", old);
  fclose(old);

  memlog_set_folder(temp.Path().c_str());
  memlog_write("IPC: first");
  memlog_write("IPC: second");
  const auto lines = viewertest::crlf_lines(viewertest::read_file(file));
  // The folder goes back to the default after the file is read, so later tests do not write into
  // this temporary folder.
  memlog_set_folder(nullptr);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(viewertest::message_of(lines[0]), "IPC: first");
  EXPECT_EQ(viewertest::message_of(lines[1]), "IPC: second");
}

TEST(Memlog, LineCarriesTickMessageAndMemoryFigures) {
  LogFolder log;
  // The ticks before and after the write bracket the tick the line records.
  const DWORD before = GetTickCount();
  memlog_write("load_current: a.jpg");
  const DWORD after = GetTickCount();

  const std::string text = viewertest::read_file(log.File());
  // The size is asserted first so that substr(size - 2) cannot start out of range.
  ASSERT_GE(text.size(), 2u);
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
  const auto lines = viewertest::crlf_lines(text);
  ASSERT_EQ(lines.size(), 1u);
  std::smatch parts;
  ASSERT_TRUE(std::regex_match(lines[0], parts, kLine)) << lines[0];
  const unsigned long tick = std::stoul(parts[1]);
  EXPECT_GE(tick, before);
  EXPECT_LE(tick, after);
  // "load_current: a.jpg" is 19 bytes long, so 16 spaces pad it to 35; the group keeps that
  // padding.
  EXPECT_EQ(parts[2].str(), "load_current: a.jpg" + std::string(35 - 19, ' '));
  // The test program itself holds some memory: the working set is not reported as 0.
  EXPECT_GT(std::stoul(parts[3]), 0ul);
}

TEST(Memlog, LinesFromManyThreadsNeverInterleave) {
  LogFolder log;
  // Eight writers of 150 lines each give 1200 lines in total.
  constexpr int kThreads = 8;
  constexpr int kLinesEach = 150;
  // All writers start together on a log not yet open, so they race for the opening too.
  std::atomic<int> ready{0};
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t) {
    writers.emplace_back([t, &ready] {
      // Each writer counts itself in and then yields until all eight have arrived, so that they
      // start writing together.
      ready.fetch_add(1);
      while (ready.load() < kThreads) std::this_thread::yield();
      for (int i = 0; i < kLinesEach; ++i) {
        // Messages of several lengths, some past the 35-column padding.
        const std::string message = "bg_thread: writer " + std::to_string(t) + " line " + std::to_string(i) +
                                    std::string(size_t(i % 4) * 9, 'x');
        memlog_write(message.c_str());
      }
    });
  }
  for (std::thread& writer : writers) writer.join();

  const std::string text = viewertest::read_file(log.File());
  const auto lines = viewertest::crlf_lines(text);
  // Every line arrives, and none is lost to the race.
  ASSERT_EQ(lines.size(), size_t(kThreads * kLinesEach));
  std::set<std::string> messages;
  for (const std::string& line : lines) {
    // A line whose text was broken into by another thread's write would fail the whole-line match.
    ASSERT_TRUE(std::regex_match(line, kLine)) << line;
    messages.insert(viewertest::message_of(line));
  }
  // 1200 distinct messages mean that no line was duplicated.
  EXPECT_EQ(messages.size(), size_t(kThreads * kLinesEach));
  // Each writer's own lines keep their order.
  for (int t = 0; t < kThreads; ++t) {
    int expected = 0;
    const std::string tag = "bg_thread: writer " + std::to_string(t) + " line ";
    for (const std::string& line : lines) {
      const std::string message = viewertest::message_of(line);
      // rfind with position 0 tests the prefix, which picks out this writer's lines.
      if (message.rfind(tag, 0) != 0) continue;
      // stoi reads the line number and stops at the x padding.
      EXPECT_EQ(std::stoi(message.substr(tag.size())), expected++);
    }
    EXPECT_EQ(expected, kLinesEach);
  }
}

// The folder does not exist yet, so the log cannot be opened.
TEST(Memlog, UnopenableFolderDropsLinesAndLaterOpens) {
  testsupport::TempDir temp;
  const std::wstring folder = temp.Path() + L"\\later";
  memlog_set_folder(folder.c_str());
  // This line is dropped, not held back: once the folder exists, the next write opens the log and
  // only "scan: kept" appears.
  memlog_write("scan: dropped");
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  memlog_write("scan: kept");
  const auto lines = viewertest::crlf_lines(viewertest::read_file(folder + L"\\memlog.txt"));
  memlog_set_folder(nullptr);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(viewertest::message_of(lines[0]), "scan: kept");
}

TEST(Memlog, OpenLogIsNeverReopenedOrTruncated) {
  LogFolder log;
  memlog_write("loading: one");
  // Calling memlog_open on a log that is already open neither reopens nor truncates it, so the
  // first line survives.
  memlog_open();
  memlog_write("loading: two");
  const auto lines = log.Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(viewertest::message_of(lines[0]), "loading: one");
}

TEST(Memlog, DefaultFolderIsTheSettingsFolder) {
  testsupport::TempDir program;
  // With the settings located in the temporary program folder, the default log lands in its data
  // subfolder.
  ASSERT_TRUE(locate_settings_file_in(program.Path().c_str(), nullptr));
  memlog_set_folder(nullptr);
  memlog_write("version_check: default folder");
  const auto lines = viewertest::crlf_lines(viewertest::read_file(program.Path() + L"\\data\\memlog.txt"));
  memlog_set_folder(nullptr);
  // Both the folder and the settings location are reset so that later tests use their own.
  locate_settings_file_in(nullptr, nullptr);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(viewertest::message_of(lines[0]), "version_check: default folder");
}

TEST(Memlog, NonAsciiFolder) {
  testsupport::TempDir temp;
  // The folder name holds CJK characters, a space and "ä", and it is passed as a wide path.
  const std::wstring folder = temp.Path() + L"\\\u65e5\u5fd7 \u00e4";
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  memlog_set_folder(folder.c_str());
  // The message is given as UTF-8 bytes and is read back unchanged.
  memlog_write("IPC: \xe6\x89\x93\xe5\xbc\x80");
  const auto lines = viewertest::crlf_lines(viewertest::read_file(folder + L"\\memlog.txt"));
  memlog_set_folder(nullptr);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(viewertest::message_of(lines[0]), "IPC: \xe6\x89\x93\xe5\xbc\x80");
}

}  // namespace
