// Version and life cycle of the flat interface.
#include "toolkit/api/ui_api.h"

#include <windows.h>

#include "toolkit/api/ui_api_internal.h"
#include "toolkit/render/renderer.h"
#include "toolkit/render/theme.h"

using namespace ui::flat;

namespace {
constexpr int kMajor = 1, kMinor = 3, kPatch = 0, kBuild = 4;
}

static_assert(sizeof(UiRect) == 16, "UiRect is four floats");
static_assert(sizeof(UiColor) == 16, "UiColor is four floats");

void ui_bexa_version(int* major, int* minor, int* patch) {
  if (major) *major = kMajor;
  if (minor) *minor = kMinor;
  if (patch) *patch = kPatch;
}

int ui_bexa_version_build(void) { return kBuild; }

const char* ui_bexa_version_string(void) { return "1.3.0.4"; }

int ui_init(void) {
  return Ctx().Init() ? 0 : -1;
}

int ui_init_with_theme(int mode) {
  const int result = ui_init();
  if (result == 0) theme::SetMode(mode == 1 ? theme::Light : theme::Dark);
  return result;
}

void ui_shutdown(void) { Ctx().Shutdown(); }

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

void ui_quit(int code) { PostQuitMessage(code); }

void ui_flush_gpu(uint64_t window) {
  if (ui::UiWindowImpl* w = Win(window)) w->GetRenderer()->FlushAndTrimGpu();
}
