// talvo-view-updater: the entry point and the run function. The window, its callbacks and the
// 100 ms timer reach the workflow through one process-wide pointer that lives while ui_run runs.
#include <windows.h>
#include <objbase.h>
#include <shellapi.h>

#include <memory>

#include "shared/settings/settings.h"
#include "shared/win/unique_handle.h"
#include "toolkit/api/ui_api.h"
#include "updater/product_backend.h"
#include "updater/update_types.h"
#include "updater/update_workflow.h"
#include "updater/updater_mode.h"
#include "updater/updater_settings.h"
#include "updater/updater_window.h"

namespace updater {
namespace {

// The id and period of the timer whose procedure calls UpdateWorkflow::poll.
constexpr UINT_PTR kPollTimerId = 1;
constexpr UINT kPollIntervalMs = 100;

// Members are destroyed in reverse order, so the workflow, which joins its worker, goes before the
// view and the backend it points to.
struct UpdaterState {
  uint64_t window = 0;
  UpdaterWidgets widgets;
  std::unique_ptr<ProductBackend> backend;
  std::unique_ptr<FlatUpdaterView> view;
  std::unique_ptr<UpdateWorkflow> workflow;  // holds the worker and the shared record
};

// Points to run_updater_app's local state while it runs. The callbacks do nothing while it is null
// or the workflow is not yet made.
UpdaterState* g_state = nullptr;

void CALLBACK poll_timer_proc(HWND, UINT, UINT_PTR, DWORD) {
  if (g_state && g_state->workflow) g_state->workflow->poll();
}

// The toolkit's widget id and user pointer are ignored; each click reaches the one workflow
// through g_state.
void on_check_clicked(uint64_t, void*) {
  if (g_state && g_state->workflow) g_state->workflow->on_check_clicked();
}

void on_official_site_clicked(uint64_t, void*) {
  if (g_state && g_state->workflow) g_state->workflow->on_official_site_clicked();
}

void on_update_clicked(uint64_t, void*) {
  if (g_state && g_state->workflow) g_state->workflow->on_update_clicked();
}

void on_updater_window_close(uint64_t, void*) {
  if (g_state && g_state->workflow) g_state->workflow->on_window_close();
}

// Order matters: the window and its widgets first, then the backend, view and workflow that use
// them, then the timer and begin. After the loop, finish joins the worker before the window is
// destroyed.
int run_updater_app(UpdaterMode mode, const ClientInfo& client, int current_version_code) {
  UpdaterState state;
  g_state = &state;

  ui_init_with_theme(read_theme_setting() != 0 ? 1 : 0);
  ui_theme_set_cjk_font(L"Segoe UI", L"Microsoft YaHei UI");
  ui_theme_set_text_render_mode(1);

  UiWindowDesc desc = {};
  desc.title = L"TalvoView 版本更新";
  desc.width = 640;
  desc.height = 460;
  desc.systemFrame = 0;
  desc.resizable = 0;
  desc.acceptFiles = 0;
  desc.noActivate = 0;
  desc.noLayered = 1;
  state.window = ui_window_create(&desc);
  // Without a window, the toolkit is shut down, g_state cleared and 1 returned.
  if (state.window == 0) {
    ui_shutdown();
    g_state = nullptr;
    return 1;
  }

  ui_window_on_close(state.window, &on_updater_window_close, nullptr);
  UpdaterClicks clicks{&on_check_clicked, &on_official_site_clicked, &on_update_clicked, nullptr};
  ui_window_set_root(state.window, build_updater_ui(clicks, &state.widgets));

  state.backend = std::make_unique<ProductBackend>();
  state.view = std::make_unique<FlatUpdaterView>(state.window, state.widgets);
  state.workflow = std::make_unique<UpdateWorkflow>(mode, client, current_version_code,
                                                    state.backend.get(), state.view.get());

  HWND hwnd = ui_window_hwnd(state.window);
  // The timer procedure runs on this thread from the message loop in ui_run, so poll stays on the
  // UI thread.
  SetTimer(hwnd, kPollTimerId, kPollIntervalMs, &poll_timer_proc);

  state.workflow->begin();
  const int exit_code = ui_run();

  state.workflow->finish();
  // The timer is killed only while the handle still names a window.
  if (IsWindow(hwnd)) KillTimer(hwnd, kPollTimerId);
  ui_window_destroy(state.window);
  ui_shutdown();
  g_state = nullptr;
  return exit_code;
}

}  // namespace
}  // namespace updater

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  using namespace updater;
  // COM is uninitialized on each exit only when this call succeeded.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

  int argc = 0;
  const win::UniqueLocal<LPWSTR*> argv(CommandLineToArgvW(GetCommandLineW(), &argc));
  // When CommandLineToArgvW fails, argc 0 and a null argv give manual mode.
  const UpdaterMode mode = parse_mode(argv ? argc : 0, argv.get());

  // Must come before is_check_too_early and the install id, which read the settings file.
  locate_settings_file();

  // A too-early automatic run exits with 0 before any window exists.
  if (mode == UpdaterMode::Automatic && is_check_too_early()) {
    if (SUCCEEDED(com)) CoUninitialize();
    return 0;
  }

  ClientInfo client;
  client.install_id = load_or_create_install_id();
  client.app_version = kProgramVersion;
  client.version_code = kProgramBuild;

  const int exit_code = run_updater_app(mode, client, kProgramBuild);
  if (SUCCEEDED(com)) CoUninitialize();
  return exit_code;
}
