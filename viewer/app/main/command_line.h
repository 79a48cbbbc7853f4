// The viewer's command line: the one-shot switches and the file to open. No Windows calls; the
// caller splits the line (CommandLineToArgvW) and makes path arguments absolute first.
#pragma once

#include <string>
#include <vector>

struct CommandLine {
  enum class Action { Run, ThumbApplyElevated, RegisterFileAssoc, UnregisterFileAssoc };
  Action action = Action::Run;
  std::wstring list_file;  // the argument after --thumb-apply-elevated
  std::wstring file;       // the first argument that starts with neither "/" nor "-"; empty: none
};

// args[0] is the program. Switches are compared case-sensitively and whole:
// --thumb-apply-elevated counts only with an argument after it and wins over everything;
// then --register-file-assoc or --unregister-file-assoc, whichever comes first.
CommandLine parse_command_line(const std::vector<std::wstring>& args);

// Whether an argument can be a path (it starts with neither "/" nor "-"); such arguments are made
// absolute against the folder the program was started from before anything else happens.
bool is_path_argument(const std::wstring& arg);
