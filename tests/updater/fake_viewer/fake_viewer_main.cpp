// A stand-in for a running viewer in the updater's tests: one visible top-level window. It ends
// with exit code 7 when asked to close, unless started with "--ignore-close", in which case it
// keeps running until it is terminated. The tests copy it under the viewer's executable names.
#include <windows.h>

#include <cwchar>

namespace {

bool g_ignore_close = false;

LRESULT CALLBACK window_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CLOSE:
      if (g_ignore_close) return 0;
      DestroyWindow(hwnd);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(7);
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
  // A hidden helper window of the same process, which must not be sent anything.
  CreateWindowExW(0, L"TalvoFakeViewer", L"hidden", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                  nullptr, instance, nullptr);
  HWND hwnd = CreateWindowExW(0, L"TalvoFakeViewer", L"fake viewer", WS_OVERLAPPEDWINDOW, 10, 10,
                              200, 150, nullptr, nullptr, instance, nullptr);
  if (!hwnd) return 3;
  ShowWindow(hwnd, SW_SHOWNOACTIVATE);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return static_cast<int>(msg.wParam);
}
