#include "viewer/app/windows/info_window.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "shared/win/thread.h"
#include "toolkit/api/ui_api.h"
#include "toolkit/markup/ui_markup.h"
#include "toolkit/widgets/label.h"
#include "toolkit/widgets/title_bar.h"
#include "toolkit/window/ui_context.h"
#include "viewer/app/files/file_list.h"
#include "viewer/app/log/decode_path.h"
#include "viewer/app/main/later_features.h"
#include "viewer/app/main/main_window.h"
#include "viewer/app/text/language_table.h"
#include "viewer/app/text/text_fit.h"
#include "viewer/app/windows/info_reader.h"
#include "viewer/app/windows/secondary_windows.h"
#include "viewer/pipeline/large_image_controller.h"

namespace {

struct InfoWindowState {
  uint64_t window = 0;
  HWND hwnd = nullptr;
  bool visible = false;
  std::wstring last_path;  // the file of the last refresh; empty before the first
  bool refreshed = false;   // a refresh has run (with or without a file)
  win::Thread reader;       // the current reader until joined; let go when a refresh outdates it
  UINT_PTR poll_timer = 0;
  ui::UiMarkup markup;
  WNDPROC toolkit_proc = nullptr;
};

InfoWindowState& state() {
  static InfoWindowState* s = new InfoWindowState;  // lives until the process ends
  return *s;
}

void invalidate() {
  if (state().window) ui_window_invalidate(state().window);
}

void reset_info_panel() {
  for (int i = 0; i < kInfoFieldCount; ++i) {
    if (auto* label = state().markup.FindByIdAs<ui::LabelWidget>(info_value_id(i))) label->SetText(L"...");
  }
  invalidate();
}

std::wstring bit_depth_fallback() {
  const DecodePathRecord& record = decode_path_record();
  if (record.bitsPerSample < 1 || record.channels < 1) return {};
  const int bits = record.bitsPerSample * record.channels;
  wchar_t model[17] = L"";
  MultiByteToWideChar(CP_UTF8, 0, record.colourModel, -1, model, 16);
  model[16] = L'\0';
  wchar_t buf[64];
  if (model[0]) {
    swprintf(buf, 64, L"%d bit / %ls", bits, model);
  } else {
    swprintf(buf, 64, L"%d bit", bits);
  }
  return buf;
}

void fill_info_panel() {
  InfoTexts texts = info_take_result();
  int width = 0, height = 0;
  if (g_large_image && g_large_image->imageWidth() > 0) {
    width = g_large_image->imageWidth();
    height = g_large_image->imageHeight();
    // The controller gives the source's size; shown after a quarter turn, the sides exchange.
    if ((ui_image_get_rotation(g_main.image_view) / 90) % 2 != 0) std::swap(width, height);
  } else {
    width = ui_image_width(g_main.image_view);  // already as shown
    height = ui_image_height(g_main.image_view);
  }
  texts.field[kInfoDims] = info_dims_text(width, height);
  if (texts.field[kInfoBpp].empty()) texts.field[kInfoBpp] = bit_depth_fallback();
  for (int i = 0; i < kInfoFieldCount; ++i) {
    auto* label = state().markup.FindByIdAs<ui::LabelWidget>(info_value_id(i));
    if (!label) continue;
    const std::wstring& text = texts.field[i];
    if (text.empty()) {
      label->SetText(L"-");
    } else {
      label->SetText(i == kInfoName ? info_shown_name(text) : text);
    }
  }
  invalidate();
}

void CALLBACK info_poll_timer(HWND, UINT, UINT_PTR, DWORD) {
  if (!info_result_done()) return;
  KillTimer(nullptr, state().poll_timer);
  state().poll_timer = 0;
  if (state().reader.joinable()) state().reader.join();
  fill_info_panel();
}

void refresh_info_panel() {
  InfoWindowState& s = state();
  if (s.poll_timer) {
    KillTimer(nullptr, s.poll_timer);
    s.poll_timer = 0;
  }
  if (s.reader.joinable()) s.reader.detach();  // abandoned: it finds its request stale
  const uint32_t request = info_begin_request();
  reset_info_panel();
  wchar_t path[260];
  s.refreshed = true;
  if (!g_file_list.currentPath(path, 260)) {
    s.last_path.clear();
    return;
  }
  s.last_path = path;
  // The file is held from before the thread exists: a delete in the moment between its start and
  // its first step waits for it.
  s.reader = win::Thread([p = std::wstring(path), request, hold = FileHold(path)]() mutable {
    read_image_info(p, request, std::move(hold));
  });
  // No thread: the fields keep their placeholders until the next refresh.
  if (s.reader.joinable()) s.poll_timer = SetTimer(nullptr, 0, 50, info_poll_timer);
}

LRESULT CALLBACK info_wnd_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_CLOSE) {
    hide_secondary_window(hwnd);
    state().visible = false;
    return 0;
  }
  return CallWindowProcW(state().toolkit_proc, hwnd, message, wparam, lparam);
}

// Tab toggles the window, so here it hides it. Escape closes what lies on top: this window, or
// one above it.
void on_info_window_key(uint64_t, int virtual_key, void*) {
  if (virtual_key == VK_TAB || (virtual_key == VK_ESCAPE && !close_top_secondary_window())) show_info_window();
}

ui::TitleBarWidget* find_titlebar(bool by_id) {
  if (by_id) {
    if (auto* bar = state().markup.FindByIdAs<ui::TitleBarWidget>("titlebar")) return bar;
  }
  auto root = state().markup.Root();
  if (!root) return nullptr;
  for (const auto& child : root->Children()) {
    if (auto* bar = dynamic_cast<ui::TitleBarWidget*>(child.get())) return bar;
  }
  return nullptr;
}

void colour_titlebar(ui::TitleBarWidget* bar) {
  if (!bar) return;
  const UiColor c = ui_theme_content_bg();
  bar->SetCustomBgColor(D2D1::ColorF(c.r, c.g, c.b, c.a));
}

// Left edge of the main window, 50 pixels below its top, size kept, not activated; the toolkit
// keeps it within the work area (a main window near the bottom would put its last rows off the
// screen).
void place_at_main_window(HWND insert_after) {
  RECT main{};
  if (!state().hwnd || !g_main.hwnd || !GetWindowRect(g_main.hwnd, &main)) return;
  ui_window_set_position(state().window, main.left, main.top + 50);
  SetWindowPos(state().hwnd, insert_after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void collect_key_labels(ui::Widget* widget, std::vector<ui::LabelWidget*>& out) {
  if (auto* label = dynamic_cast<ui::LabelWidget*>(widget); label && label->textKey.rfind("info_key_", 0) == 0) {
    out.push_back(label);
  }
  for (const auto& child : widget->Children()) collect_key_labels(child.get(), out);
}

// Makes every key label as wide as the widest key text of any language and a little room after
// it (and at least as wide as the document made the column), so no language cuts a key and a
// language change never moves the values. Returns how much the column grew.
float fit_key_column() {
  constexpr float kRoomAfterKey = 8;
  std::vector<ui::LabelWidget*> keys;
  if (const auto root = state().markup.Root()) collect_key_labels(root.get(), keys);
  float designed = 0, column = 0;
  for (const ui::LabelWidget* label : keys) {
    designed = std::max(designed, label->width);
    column = std::max(column, widest_language_text(label->textKey.c_str(), label->fontSize, label->bold ? 600 : 400));
  }
  column = std::max(designed, std::ceil(column) + kRoomAfterKey);
  for (ui::LabelWidget* label : keys) label->width = column;
  return column - designed;
}

bool build_info_window() {
  InfoWindowState& s = state();
  if (!s.markup.LoadStringW(kInfoWindowMarkup)) return false;
  s.markup.LoadLanguageString(build_language_text());
  s.markup.ApplyLanguage();
  // The window grows with the key column, so the values keep the room the document gives them.
  const float grown = fit_key_column();
  const ui::WindowHints& hints = s.markup.Hints();
  UiWindowDesc desc{};
  desc.title = tr("info_title");
  desc.width = (hints.width > 0 ? static_cast<int32_t>(hints.width) : 330) + static_cast<int32_t>(std::ceil(grown));
  desc.height = hints.height > 0 ? static_cast<int32_t>(hints.height) : 600;
  desc.noActivate = 1;
  s.window = ui_window_create(&desc);
  if (!s.window) return false;
  s.hwnd = ui_window_hwnd(s.window);
  if (s.hwnd && g_main.hwnd) {
    SetWindowLongPtrW(s.hwnd, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(g_main.hwnd));
    s.toolkit_proc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(s.hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(info_wnd_proc)));
    place_at_main_window(HWND_TOP);
  }
  const uint64_t root = ui::GetContext()->handles.Insert(s.markup.Root());
  ui_window_set_root(s.window, root);
  ui_window_on_key(s.window, on_info_window_key, nullptr);
  colour_titlebar(find_titlebar(true));
  return true;
}

}  // namespace

void show_info_window() {
  InfoWindowState& s = state();
  if (!s.window && !build_info_window()) return;
  if (s.visible) {
    hide_secondary_window(s.hwnd);
    s.visible = false;
    return;
  }
  place_at_main_window(is_pinned() ? HWND_TOPMOST : HWND_TOP);
  ui_window_show(s.window);
  if (g_main.hwnd) SetForegroundWindow(g_main.hwnd);
  s.visible = true;
  wchar_t path[260];
  const std::wstring current = g_file_list.currentPath(path, 260) ? std::wstring(path) : std::wstring();
  if (!s.refreshed || current != s.last_path) refresh_info_panel();
}

void refresh_info_if_visible() {
  if (state().window && state().visible) refresh_info_panel();
}

uint64_t info_window() { return state().window; }
bool info_window_visible() { return state().visible; }

void apply_info_language() {
  InfoWindowState& s = state();
  if (!s.window) return;
  s.markup.LoadLanguageString(build_language_text());
  s.markup.ApplyLanguage();
  if (s.hwnd) SetWindowTextW(s.hwnd, tr("info_title"));
  if (s.visible) {
    refresh_info_panel();
  } else {
    invalidate();
  }
}

void apply_info_theme() {
  if (!state().window) return;
  colour_titlebar(find_titlebar(false));
  invalidate();
}
