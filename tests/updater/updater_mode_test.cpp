// The updater's command line: which of "--auto" and "--manual" decides the mode.
#include <gtest/gtest.h>

#include <vector>

#include "updater/updater_mode.h"

namespace updater {
namespace {

// Each case runs parse_mode on a full argv, with the program name followed by the case's
// arguments. The first exact "--auto" or "--manual" fixes the mode, and other words are skipped.
// For example, {"--verbose", "--auto"} gives Automatic, while no arguments gives Manual.
TEST(UpdaterMode, FirstModeArgumentDecides) {
  struct Case {
    std::vector<const wchar_t*> args;  // after the program name
    UpdaterMode expected;
  };
  const Case cases[] = {
      {{}, UpdaterMode::Manual},
      {{L"--auto"}, UpdaterMode::Automatic},
      {{L"--manual"}, UpdaterMode::Manual},
      {{L"--manual", L"--auto"}, UpdaterMode::Manual},
      {{L"--auto", L"--manual"}, UpdaterMode::Automatic},
      {{L"--verbose", L"--auto"}, UpdaterMode::Automatic},
      // Compared case-sensitively and whole.
      {{L"--AUTO"}, UpdaterMode::Manual},
      {{L"--auto=1"}, UpdaterMode::Manual},
      {{L"-auto"}, UpdaterMode::Manual},
      {{L"auto"}, UpdaterMode::Manual},
  };
  for (const Case& c : cases) {
    // The program name goes first because parse_mode is handed argc and argv as a process receives
    // them.
    std::vector<const wchar_t*> argv = {L"talvo-view-updater.exe"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    SCOPED_TRACE(testing::Message() << "arguments: " << c.args.size());
    EXPECT_EQ(parse_mode(static_cast<int>(argv.size()), argv.data()), c.expected);
  }
}

TEST(UpdaterMode, ProgramNameIsNotExamined) {
  const wchar_t* argv[] = {L"--auto"};
  // With argc 1 the lone entry is the program name, so "--auto" there is not read.
  EXPECT_EQ(parse_mode(1, argv), UpdaterMode::Manual);
  // argc 0 with a null argv must also fall back to Manual.
  EXPECT_EQ(parse_mode(0, nullptr), UpdaterMode::Manual);
}

}  // namespace
}  // namespace updater
