// Entry point. The show's window and device come next; until then the program says so.
#include <cstdio>

int main() {
  std::puts("zelo: the show window is not built yet; ./test runs the show logic's tests.");
  return 0;
}
