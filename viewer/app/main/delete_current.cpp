// Deleting the shown file: to the recycle bin, then the next file of the folder. The shell cannot
// move a file that is open, and the viewer's own threads may be reading it (a large picture's
// first read or whole decode, its tile workers, the minimap's picture, the information window's
// reader): they are stopped first, and the delete waits on a timer, with the window answering,
// until the last of them has let go (file_holds.h). When the shell still refuses, the picture
// reads on and a toast says so.
#include <windows.h>
#include <shellapi.h>

#include <cwchar>
#include <string>

#include "toolkit/api/ui_api.h"
#include "viewer/app/files/file_list.h"
#include "viewer/app/log/memlog.h"
#include "viewer/app/main/main_window.h"
#include "viewer/app/main/view_actions.h"
#include "viewer/app/text/language_table.h"
#include "viewer/pipeline/file_holds.h"
#include "viewer/pipeline/large_image_controller.h"
#include "viewer/pipeline/load_road.h"

namespace {

constexpr UINT kHoldPollMs = 16;
struct PendingDelete {
  std::wstring path;
  std::wstring folder;
  std::wstring name;
  ULONGLONG since = 0;
  UINT_PTR timer = 0;
};
PendingDelete g_pending;

void toast(const wchar_t* text, int icon) { ui_toast_ex(g_main.window, text, 2000, 0, icon); }

bool same_path(const wchar_t* a, const wchar_t* b) { return a && b && _wcsicmp(a, b) == 0; }

// The deleted file leaves the list; the file the user moved on to stays current and shown.
void forget_listed(const PendingDelete& d) {
  if (!same_path(g_file_list.dir(), d.folder.c_str())) return;
  const int shown = g_file_list.index();
  for (int i = 0; i < g_file_list.count(); ++i) {
    g_file_list.index() = i;
    if (i == shown || !same_path(g_file_list.currentName(), d.name.c_str())) continue;
    g_file_list.removeCurrent();
    g_file_list.index() = i < shown ? shown - 1 : shown;
    update_index_label();
    return;
  }
  g_file_list.index() = shown;
}

void finish_delete() {
  PendingDelete d = std::move(g_pending);
  g_pending = PendingDelete{};
  const bool recycled = recycle_file(d.path.c_str());
  wchar_t current[260];
  const bool stillShown = g_file_list.currentPath(current, 260) && same_path(current, d.path.c_str());
  if (!recycled) {
    memlog_write("delete_current: the shell refused");
    // The picture reads on; an open that was stopped before its end starts again.
    const bool readsOn = !g_large_image || g_large_image->resumeFile();
    if (!readsOn && stillShown) load_current();
    toast(tr("delete_fail"), 2);
    return;
  }
  toast(tr("deleted"), 1);
  if (!stillShown) {
    forget_listed(d);
    return;
  }
  g_file_list.removeCurrent();
  if (g_file_list.count() <= 0) {
    show_empty_state();
  } else {
    load_current();
  }
}

void CALLBACK delete_hold_poll(HWND, UINT, UINT_PTR id, DWORD) {
  if (file_hold_count(g_pending.path) > 0 && GetTickCount64() - g_pending.since < kDeleteLongestWaitMs) return;
  KillTimer(nullptr, id);
  g_pending.timer = 0;
  finish_delete();
}

}  // namespace

bool recycle_file(const wchar_t* path) {
  if (!path) return false;
  const size_t n = wcslen(path);
  if (n == 0 || n > 259) return false;
  wchar_t from[261] = {};
  wmemcpy(from, path, n);  // the list ends with two terminators
  SHFILEOPSTRUCTW op{};
  op.wFunc = FO_DELETE;
  op.pFrom = from;
  // To the recycle bin without asking; but where the file cannot be recycled (a drive without a
  // recycle bin) the shell still warns before destroying it, instead of taking the missing
  // confirmation as a yes.
  op.fFlags = FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_WANTNUKEWARNING | FOF_SILENT | FOF_NOERRORUI;
  const int result = SHFileOperationW(&op);
  return result == 0 && !op.fAnyOperationsAborted;
}

bool delete_pending() { return !g_pending.path.empty(); }

void delete_current() {
  if (g_file_list.count() <= 0 || delete_pending()) return;
  wchar_t path[260];
  if (!g_file_list.currentPath(path, 260)) {
    toast(tr("delete_fail"), 2);
    return;
  }
  if (g_large_image) g_large_image->releaseFile();
  g_pending.path = path;
  g_pending.folder = g_file_list.dir();
  g_pending.name = g_file_list.currentName();
  g_pending.since = GetTickCount64();
  if (file_hold_count(g_pending.path) == 0) {
    finish_delete();
    return;
  }
  memlog_write("delete_current: waiting for the file's readers to let go");
  g_pending.timer = SetTimer(nullptr, 0, kHoldPollMs, delete_hold_poll);
  if (!g_pending.timer) finish_delete();
}
