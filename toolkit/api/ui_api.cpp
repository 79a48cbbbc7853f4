#include "toolkit/api/ui_api.h"

#include <windows.h>

namespace {
constexpr int kMajor = 1, kMinor = 3, kPatch = 0, kBuild = 4;
}

void ui_bexa_version(int* major, int* minor, int* patch) {
  if (major) *major = kMajor;
  if (minor) *minor = kMinor;
  if (patch) *patch = kPatch;
}

int ui_bexa_version_build(void) { return kBuild; }

const char* ui_bexa_version_string(void) { return "1.3.0.4"; }

int ui_run(void) {
  MSG msg;
  for (;;) {
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0) return int(msg.wParam);
    // -1 is an invalid call, which cannot happen with these arguments; stop rather than spin.
    if (got == -1) return -1;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}
static_assert(sizeof(UiRect) == 16, "UiRect is four floats");
