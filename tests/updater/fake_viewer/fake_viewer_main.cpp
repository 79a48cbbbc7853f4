// A stand-in for a running viewer in the updater's tests: one visible top-level window and one
// hidden one. It ends with exit code 7 when its visible window is asked to close (9 when the
// hidden window was asked too, which the updater must never do), unless started with
// "--ignore-close": then it runs until it is terminated. The tests copy it under the viewer's
// executable names.
#include <windows.h>

#include <cwchar>

namespace {

bool g_ignore_close = false;
HWND g_hidden = nullptr;
HWND g_main = nullptr;
bool g_hidden_closed = false;

LRESULT CALLBACK window_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CLOSE:
      if (hwnd == g_hidden) {
        g_hidden_closed = true;
        return 0;
      }
      if (g_ignore_close) return 0;
      DestroyWindow(hwnd);
      return 0;
    case WM_DESTROY:
      if (hwnd == g_main) {
        // A close posted to the hidden window may still wait in the queue.
        MSG pending;
        if (PeekMessageW(&pending, g_hidden, WM_CLOSE, WM_CLOSE, PM_REMOVE)) g_hidden_closed = true;
        DestroyWindow(g_hidden);
        PostQuitMessage(g_hidden_closed ? 9 : 7);
      }
      return 0;
    default:
      return DefWindowProcW(hwnd, msg, wp, lp);
  }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR command_line, int) {
  g_ignore_close = command_line && std::wcsstr(command_line, L"--ignore-close") != nullptr;
  WNDCLASSW wc = {};
  wc.lpfnWndProc = window_proc;
  wc.hInstance = instance;
  wc.lpszClassName = L"TalvoFakeViewer";
  RegisterClassW(&wc);
  g_hidden = CreateWindowExW(0, L"TalvoFakeViewer", L"hidden", WS_OVERLAPPEDWINDOW, 0, 0, 100,
                             100, nullptr, nullptr, instance, nullptr);
  g_main = CreateWindowExW(0, L"TalvoFakeViewer", L"fake viewer", WS_OVERLAPPEDWINDOW, 10, 10,
                           200, 150, nullptr, nullptr, instance, nullptr);
  if (!g_main) return 3;
  ShowWindow(g_main, SW_SHOWNOACTIVATE);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return static_cast<int>(msg.wParam);
}
