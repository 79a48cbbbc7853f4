#include "toolkit/api/ui_api.h"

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
