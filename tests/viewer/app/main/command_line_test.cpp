// The viewer's command line. No Windows calls: also built natively.
#include <gtest/gtest.h>

#include "viewer/app/main/command_line.h"

namespace {

using Action = CommandLine::Action;

// Arguments that begin with "-" or "/" are skipped, and the first remaining argument becomes the
// file. --thumb-apply-elevated takes effect only when an argument follows it, which becomes the
// list file. When the action is not Run, the file stays empty even if a path was given. Switches
// match only whole and only in their exact case.
TEST(CommandLineTest, SwitchesAndTheFile) {
  struct Case {
    std::vector<std::wstring> args;
    Action action;
    std::wstring list_file;
    std::wstring file;
  } cases[] = {
      {{L"v.exe"}, Action::Run, L"", L""},
      {{L"v.exe", L"C:\\a.jpg"}, Action::Run, L"", L"C:\\a.jpg"},
      {{L"v.exe", L"/x", L"-y", L"C:\\a.jpg", L"C:\\b.jpg"}, Action::Run, L"", L"C:\\a.jpg"},
      {{L"v.exe", L"--thumb-apply-elevated"}, Action::Run, L"", L""},  // no list file after it
      {{L"v.exe", L"--thumb-apply-elevated", L"C:\\l.txt"}, Action::ThumbApplyElevated, L"C:\\l.txt", L""},
      {{L"v.exe", L"C:\\a.jpg", L"--register-file-assoc"}, Action::RegisterFileAssoc, L"", L""},
      {{L"v.exe", L"--unregister-file-assoc", L"--register-file-assoc"}, Action::UnregisterFileAssoc, L"", L""},
      {{L"v.exe", L"--register-file-assoc", L"--thumb-apply-elevated", L"l"}, Action::ThumbApplyElevated, L"l", L""},
      {{L"v.exe", L"--Register-File-Assoc", L"a.png"}, Action::Run, L"", L"a.png"},  // case-sensitive
      {{L"v.exe", L"--register-file-assoc=1"}, Action::Run, L"", L""},             // whole
  };
  // Each case is parsed on its own; the argument count in the message tells the cases apart.
  for (const Case& c : cases) {
    const CommandLine line = parse_command_line(c.args);
    EXPECT_EQ(line.action, c.action) << c.args.size();
    EXPECT_EQ(line.list_file, c.list_file);
    EXPECT_EQ(line.file, c.file);
  }
}

TEST(CommandLineTest, PathArguments) {
  // Any non-empty argument that does not begin with "-" or "/" counts as a path, relative ones
  // included.
  EXPECT_TRUE(is_path_argument(L"a.jpg"));
  EXPECT_TRUE(is_path_argument(L"..\\a.jpg"));
  EXPECT_FALSE(is_path_argument(L"-x"));
  EXPECT_FALSE(is_path_argument(L"/x"));
  EXPECT_FALSE(is_path_argument(L""));
}

}  // namespace
