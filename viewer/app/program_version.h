// The viewer's version: one constant pair, used by the version check, the About page, the
// updater's request and the debug report. The version resources carry the same number
// (cmake/TalvoVersion.cmake).
#pragma once

inline constexpr const char* kProgramVersion = "2.1.4";
inline constexpr int kProgramBuild = 42;
