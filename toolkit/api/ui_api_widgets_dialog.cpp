// Dialogs of the flat interface. A dialog is drawn as part of its window's tree; while shown it is
// the window's active dialog, which takes every key. Its hidden hook clears that slot by window id,
// so a dialog that outlives its window touches nothing.
#include "toolkit/api/ui_api.h"

#include <string>

#include "toolkit/api/ui_api_internal.h"
#include "toolkit/widgets/dialog.h"

using namespace ui::flat;

namespace {

std::wstring Text(const wchar_t* text) { return text ? std::wstring(text) : std::wstring(); }

void ForgetActiveDialog(uint64_t window, ui::DialogWidget* dialog) {
  if (ui::UiWindowImpl* win = Win(window); win && win->activeDialog == dialog) win->activeDialog = nullptr;
}

void Relayout(ui::UiWindowImpl* win) {
  win->LayoutRoot();
  win->Invalidate();
}

}  // namespace

void ui_dialog_show(uint64_t dialog, uint64_t window, const wchar_t* title, const wchar_t* message,
                    UiDialogCallback callback, void* user) {
  auto* d = As<ui::DialogWidget>(dialog);
  ui::UiWindowImpl* win = Win(window);
  if (!d || !win) return;
  std::function<void(bool)> result;
  if (callback) result = [callback, dialog, user](bool ok) { callback(dialog, ok ? 1 : 0, user); };
  d->onHidden = [window, d] { ForgetActiveDialog(window, d); };
  d->Show(Text(title), Text(message), std::move(result));
  win->activeDialog = d;
  Relayout(win);
}

void ui_dialog_hide(uint64_t dialog, uint64_t window) {
  auto* d = As<ui::DialogWidget>(dialog);
  ui::UiWindowImpl* win = Win(window);
  if (d) {
    // Hiding from here answers nothing: the stored result function must not run later either.
    d->onResult = nullptr;
    d->Hide();
  }
  if (win) {
    if (d) ForgetActiveDialog(window, d);
    Relayout(win);
  }
}

void ui_dialog_set_ok_text(uint64_t dialog, const wchar_t* text) {
  if (auto* d = As<ui::DialogWidget>(dialog); d && text) d->SetOkText(text);
}

void ui_dialog_set_cancel_text(uint64_t dialog, const wchar_t* text) {
  if (auto* d = As<ui::DialogWidget>(dialog); d && text) d->SetCancelText(text);
}

void ui_dialog_set_show_cancel(uint64_t dialog, int show) {
  if (auto* d = As<ui::DialogWidget>(dialog)) d->SetShowCancel(show != 0);
}
