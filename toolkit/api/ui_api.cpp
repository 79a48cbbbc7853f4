// Version and life cycle of the flat interface.
#include "toolkit/api/ui_api.h"

#include <windows.h>

#include "toolkit/api/ui_api_internal.h"
#include "toolkit/render/renderer.h"
#include "toolkit/render/theme.h"
#include "version/bexa_version.h"

using namespace ui::flat;

// The build fails if either record gains padding or members, since programs pass them by value as
// four floats.
static_assert(sizeof(UiRect) == 16, "UiRect is four floats");
static_assert(sizeof(UiColor) == 16, "UiColor is four floats");

void ui_bexa_version(int* major, int* minor, int* patch) {
  if (major) *major = ui::kBexaVersionMajor;
  if (minor) *minor = ui::kBexaVersionMinor;
  if (patch) *patch = ui::kBexaVersionPatch;
}

int ui_bexa_version_build(void) { return ui::kBexaVersionBuild; }

const char* ui_bexa_version_string(void) { return ui::kBexaVersionString; }

int ui_init(void) {
  // Returns 0 when the context starts and -1 when it fails.
  return Ctx().Init() ? 0 : -1;
}

int ui_init_with_theme(int mode) {
  const int result = ui_init();
  // The theme is set only after init succeeds; a mode of 1 selects light and any other value
  // selects dark.
  if (result == 0) theme::SetMode(mode == 1 ? theme::Light : theme::Dark);
  return result;
}

void ui_shutdown(void) { Ctx().Shutdown(); }

int ui_run(void) {
  MSG msg;
  for (;;) {
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    // A zero result means WM_QUIT was received, whose wParam is the code given to ui_quit.
    if (got == 0) return int(msg.wParam);
    // -1 is an invalid call, which cannot happen with these arguments; stop rather than spin.
    if (got == -1) return -1;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// Queues WM_QUIT on the calling thread; ui_run then returns this code.
void ui_quit(int code) { PostQuitMessage(code); }

void ui_flush_gpu(uint64_t window) {
  // An unknown window does nothing.
  if (ui::UiWindowImpl* w = Win(window)) w->GetRenderer()->FlushAndTrimGpu();
}
