// A program that crashes on purpose. The harness runs it and expects a quick non-zero exit: under
// Wine a crash must neither hang on a debugger dialog nor pass as success.
#include <cstdio>

int main() {
  std::puts("crashing on purpose");
  std::fflush(stdout);
  volatile int* volatile p = nullptr;
  *p = 1;
  return 0;
}
