// Entry point of every test program: COM on the main thread (WIC, the shell and the toolkit's
// windows all want a single-threaded apartment), then GoogleTest.
#include <objbase.h>
#include <windows.h>

#include <cstdio>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  const int result = RUN_ALL_TESTS();
  if (SUCCEEDED(com)) CoUninitialize();
  // The verdict is in. Ending here skips the system libraries' detach code at process exit, which
  // under Wine with a loaded machine now and then hangs or fails after every test has passed
  // (Direct3D, DirectWrite and the window system tearing down); that is not ours to test.
  std::fflush(stdout);
  std::fflush(stderr);
  TerminateProcess(GetCurrentProcess(), UINT(result));
  return result;
}
