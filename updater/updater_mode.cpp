/*
 * Scans the arguments after the program's name and returns the mode of the first exact "--auto" or
 * "--manual", skipping null entries; manual otherwise.
 */
#include "updater/updater_mode.h"

#include <cwchar>

namespace updater {

UpdaterMode parse_mode(int argc, const wchar_t* const* argv) {
  if (!argv) return UpdaterMode::Manual;
  for (int i = 1; i < argc; ++i) {
    if (!argv[i]) continue;
    if (std::wcscmp(argv[i], L"--auto") == 0) return UpdaterMode::Automatic;
    if (std::wcscmp(argv[i], L"--manual") == 0) return UpdaterMode::Manual;
  }
  return UpdaterMode::Manual;
}

}  // namespace updater
