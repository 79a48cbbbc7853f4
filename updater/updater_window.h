// The updater's window content, built with bexa-ui's flat interface alone, and the UpdateView
// that writes the workflow's states into it. UI thread only.
#pragma once

#include <cstdint>

#include "toolkit/api/ui_api.h"
#include "updater/update_workflow.h"

namespace updater {

// Handles of the widgets the workflow changes; the window's tree owns the widgets.
struct UpdaterWidgets {
  uint64_t version_label = 0;
  uint64_t latest_label = 0;
  uint64_t changelog_heading = 0;
  uint64_t text_area = 0;
  uint64_t check_button = 0;
  uint64_t official_site_button = 0;
  uint64_t update_button = 0;
};

// The click callbacks the buttons get; user is handed back unchanged.
struct UpdaterClicks {
  UiClickCallback on_check = nullptr;
  UiClickCallback on_official_site = nullptr;
  UiClickCallback on_update = nullptr;
  void* user = nullptr;
};

// The root (title bar and content) of the window; fills widgets.
uint64_t build_updater_ui(const UpdaterClicks& clicks, UpdaterWidgets* widgets);
// The card with the running and the latest version; fills the two label handles.
uint64_t build_info_card(UpdaterWidgets* widgets);

class FlatUpdaterView final : public UpdateView {
 public:
  FlatUpdaterView(uint64_t window, const UpdaterWidgets& widgets)
      : window_(window), widgets_(widgets) {}

  void set_latest_version_text(const std::wstring& text) override;
  void set_body_text(const std::wstring& text) override;
  void set_buttons_enabled(bool check, bool official_site, bool update) override;
  void show() override;
  void invalidate() override;
  void quit(int exit_code) override;

 private:
  uint64_t window_;
  UpdaterWidgets widgets_;
};

}  // namespace updater
