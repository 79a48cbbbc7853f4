/*
 * Picks the viewer's one-shot action, or else the file to open, in three passes over the arguments
 * after args[0]. Each pass outranks the next, wherever its switch stands on the line.
 */
#include "viewer/app/main/command_line.h"

bool is_path_argument(const std::wstring& arg) { return !arg.empty() && arg[0] != L'/' && arg[0] != L'-'; }

CommandLine parse_command_line(const std::vector<std::wstring>& args) {
  CommandLine line;
  if (args.size() < 2) return line;
  // The bound i + 1 < size skips a final --thumb-apply-elevated, which would have no list file
  // after it.
  for (size_t i = 1; i + 1 < args.size(); ++i) {
    if (args[i] == L"--thumb-apply-elevated") {
      line.action = CommandLine::Action::ThumbApplyElevated;
      line.list_file = args[i + 1];
      return line;
    }
  }
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == L"--register-file-assoc") {
      line.action = CommandLine::Action::RegisterFileAssoc;
      return line;
    }
    if (args[i] == L"--unregister-file-assoc") {
      line.action = CommandLine::Action::UnregisterFileAssoc;
      return line;
    }
  }
  for (size_t i = 1; i < args.size(); ++i) {
    // An empty argument has no first character, so it cannot be the file either.
    if (is_path_argument(args[i])) {
      line.file = args[i];
      // Only the first argument that looks like a path becomes the file.
      break;
    }
  }
  return line;
}
