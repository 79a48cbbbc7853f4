// The updater's command line: "--auto" when the viewer starts it at its own start-up (stay hidden
// unless an update is found), "--manual" from the About page (show the window at once).
#pragma once

#include <cstdint>

namespace updater {

enum class UpdaterMode : int32_t { Automatic = 0, Manual = 1 };

// argv[0] is the program; the first of "--auto" and "--manual" among the rest decides, compared
// case-sensitively and whole; without either the mode is manual.
UpdaterMode parse_mode(int argc, const wchar_t* const* argv);

}  // namespace updater
