// A file drop as the shell hands it to a window with WM_DROPFILES: a DROPFILES header followed by
// the wide, zero-separated paths and a closing zero. The receiver frees it (DragFinish).
#pragma once

#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

namespace testsupport {

// Null when the block cannot be allocated.
HDROP MakeShellDrop(const std::vector<std::wstring>& paths);

}  // namespace testsupport
