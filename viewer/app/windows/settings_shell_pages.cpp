// The file-association and thumbnail pages: a hint, select-all / select-none / Apply, and one
// check box per extension, three to a row.
#include <windows.h>

#include <vector>

#include "toolkit/api/ui_api.h"
#include "viewer/app/text/language_table.h"
#include "viewer/app/windows/settings_pages.h"
#include "viewer/app/windows/settings_shell_calls.h"
#include "viewer/app/windows/settings_window.h"

namespace {

// One page's state. rows and count come from the shell calls before building, and boxes gets one
// handle per row. selection reads boxes by row index up to count, so boxes must have been sized
// from that same count by build_check_page.
struct CheckPage {
  const ShellExtensionRow* rows = nullptr;
  int count = 0;
  std::vector<uint64_t> boxes;  // one per table row, in table order
};

// One per page, filled when that page is built. The click handlers reach these through globals,
// because each callback carries only a function pointer.
CheckPage g_assoc;
CheckPage g_thumb;

uint64_t expanding_spacer() {
  const uint64_t spacer = ui_spacer(0);
  ui_widget_set_expand(spacer, 1);
  return spacer;
}

// state.rows and state.count must be set before this call. Each box starts ticked from `ticked`,
// which is read once here, so the boxes show the state of the shell as it was when the page was
// built.
uint64_t build_check_page(CheckPage& state, const char* heading, const char* hint, const char* apply_key,
                          void (*select_all)(), void (*select_none)(), void (*apply)(),
                          bool (*ticked)(const wchar_t*)) {
  const uint64_t page = settings_page_box(8);
  add_page_heading(page, heading);
  // Both hints wrap: a sentence cut with an ellipsis would hide what the page is for.
  const uint64_t hint_label = settings_label(hint);
  ui_label_set_wrap(hint_label, 1);
  ui_widget_add_child(page, hint_label);
  ui_widget_add_child(page, ui_spacer(8));

  const uint64_t buttons = ui_hbox();
  ui_widget_set_gap(buttons, 8);
  ui_widget_set_height(buttons, 30);
  // Both pages share the select-all and select-none texts; only the Apply text differs.
  const uint64_t all = settings_button("assoc_select_all");
  const uint64_t none = settings_button("assoc_deselect_all");
  const uint64_t apply_button = settings_button(apply_key);
  ui_button_set_type(apply_button, 1);
  // A captureless lambda converts to the plain callback type. The page's handler travels as the
  // user pointer and is cast back and called on each click.
  auto call = [](uint64_t, void* user) { reinterpret_cast<void (*)()>(user)(); };
  ui_widget_on_click(all, call, reinterpret_cast<void*>(select_all));
  ui_widget_on_click(none, call, reinterpret_cast<void*>(select_none));
  ui_widget_on_click(apply_button, call, reinterpret_cast<void*>(apply));
  ui_widget_add_child(buttons, all);
  ui_widget_add_child(buttons, none);
  ui_widget_add_child(buttons, expanding_spacer());
  ui_widget_add_child(buttons, apply_button);
  ui_widget_add_child(page, buttons);
  ui_widget_add_child(page, ui_separator());

  // Resized to count and zeroed, so boxes[i] always belongs to rows[i].
  state.boxes.assign(static_cast<size_t>(state.count), 0);
  uint64_t row = 0;
  for (int i = 0; i < state.count; ++i) {
    // A new row starts every third box. With 41 extensions this makes 13 full rows and a
    // fourteenth with two boxes.
    if (i % 3 == 0) {
      row = ui_hbox();
      ui_widget_set_gap(row, 4);
      ui_widget_set_height(row, 26);
      ui_widget_add_child(page, row);
    }
    const uint64_t box = ui_checkbox(state.rows[i].extension);
    ui_widget_set_expand(box, 1);
    ui_checkbox_set_checked(box, ticked(state.rows[i].extension) ? 1 : 0);
    ui_widget_add_child(row, box);
    state.boxes[static_cast<size_t>(i)] = box;
  }
  // Spacers keep the columns of a short last row as wide as the others.
  if (state.count % 3 != 0) {
    // With 41 boxes, 41 % 3 = 2, so one spacer is added; with 25 boxes, 25 % 3 = 1, so two are
    // added.
    for (int i = 0; i < 3 - state.count % 3; ++i) ui_widget_add_child(row, expanding_spacer());
  }
  return make_scroll_page(page);
}

// This only changes the boxes; nothing reaches the shell until Apply.
void set_all(CheckPage& state, bool checked) {
  for (uint64_t box : state.boxes) ui_checkbox_set_checked(box, checked ? 1 : 0);
  if (settings_window()) ui_window_invalidate(settings_window());
}

// The table's extensions whose boxes are ticked (or not), in table order.
std::vector<const wchar_t*> selection(const CheckPage& state, bool ticked) {
  std::vector<const wchar_t*> out;
  for (int i = 0; i < state.count; ++i) {
    if ((ui_checkbox_get_checked(state.boxes[static_cast<size_t>(i)]) != 0) == ticked) {
      out.push_back(state.rows[i].extension);
    }
  }
  return out;
}

}  // namespace

bool association_ticked(const wchar_t* extension) { return settings_association_listed(extension); }

uint64_t build_settings_file_assoc() {
  g_assoc.count = settings_association_rows(&g_assoc.rows);
  return build_check_page(g_assoc, "settings_file_assoc", "assoc_hint", "assoc_apply", on_assoc_select_all,
                          on_assoc_deselect_all, apply_file_assoc, association_ticked);
}

uint64_t build_settings_thumb() {
  g_thumb.count = settings_thumbnail_rows(&g_thumb.rows);
  return build_check_page(g_thumb, "settings_thumb_assoc", "thumb_hint", "thumb_apply", thumb_select_all,
                          thumb_deselect_all, apply_thumb_provider, settings_thumb_bound);
}

const std::vector<uint64_t>& settings_assoc_boxes() { return g_assoc.boxes; }
const std::vector<uint64_t>& settings_thumb_boxes() { return g_thumb.boxes; }

void on_assoc_select_all() { set_all(g_assoc, true); }
void on_assoc_deselect_all() { set_all(g_assoc, false); }
void thumb_select_all() { set_all(g_thumb, true); }
void thumb_deselect_all() { set_all(g_thumb, false); }

// Apply writes the whole table: ticked rows are registered and the rest unregistered, so unticking
// a box removes the viewer. An empty list skips its call and keeps ok true. Writing `call && ok`
// runs the second call even when the first one failed.
void apply_file_assoc() {
  const std::vector<const wchar_t*> ticked = selection(g_assoc, true);
  const std::vector<const wchar_t*> unticked = selection(g_assoc, false);
  bool ok = true;
  if (!ticked.empty()) ok = settings_register_extensions(ticked.data(), static_cast<int>(ticked.size())) && ok;
  if (!unticked.empty()) ok = settings_unregister_extensions(unticked.data(), static_cast<int>(unticked.size())) && ok;
  if (ok) {
    ui_toast_ex(settings_window(), tr("assoc_updated"), 2000, 1, 1);
  } else {
    ui_toast_ex(settings_window(), tr("assoc_failed"), 3000, 1, 2);
  }
}

// The thumbnail call receives only the ticked list, even when it is empty. A result of 1, where
// the user declined elevation, shows no toast.
void apply_thumb_provider() {
  const std::vector<const wchar_t*> ticked = selection(g_thumb, true);
  const int result = settings_apply_thumbnails(ticked.data(), static_cast<int>(ticked.size()));
  if (result == 0) {
    ui_toast_ex(settings_window(), tr("thumb_applied"), 2000, 1, 1);
  } else if (result != 1) {
    ui_toast_ex(settings_window(), tr("thumb_install_failed"), 3000, 1, 2);
  }
}
