// Run once by scripts/test before the tests, with its output detached: the first program of a
// fresh Wine prefix that uses the window system or COM makes Wine start helper processes (the
// desktop process, the RPC service), which inherit that program's standard handles and keep them
// open. Started from a test, they hold ctest's pipes until the test times out; started from here,
// they hold nothing.
#include <objbase.h>
#include <windows.h>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = instance;
  wc.lpszClassName = L"TalvoWineWarmup";
  RegisterClassW(&wc);
  HWND hwnd = CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP, 0, 0, 16, 16, nullptr, nullptr, instance, nullptr);
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  if (hwnd) DestroyWindow(hwnd);
  if (SUCCEEDED(com)) CoUninitialize();
  return 0;
}
