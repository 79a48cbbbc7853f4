// Where the pictures tests save go. A picture a test reads back for its checks belongs in the
// test's own temporary folder (testsupport::TempDir); a picture only for people to look at goes
// to the folder TALVO_TEST_PNG_DIR names, else to the build's screenshots folder. Nothing is
// written beside the program.
#pragma once

#include <string>

namespace testsupport {

// A path for a picture for people: `name` in TALVO_TEST_PNG_DIR when set, else in the build's
// screenshots folder (made when missing).
std::wstring ScreenshotPath(const std::wstring& name);

// The same path only when TALVO_TEST_PNG_DIR is set, else empty: for pictures that cost a test
// time to make (a repaint, a wait) and are made only when someone asked for them.
std::wstring RequestedScreenshotPath(const std::wstring& name);

}  // namespace testsupport
