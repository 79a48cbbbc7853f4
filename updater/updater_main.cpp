#include <windows.h>

#include "toolkit/api/ui_api.h"

// The updater's workflow is not built yet: the program only proves that it loads bexa-ui.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  return ui_bexa_version_build() == 4 ? 1 : 2;
}
