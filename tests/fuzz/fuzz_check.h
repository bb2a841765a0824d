// The fuzz targets' property check: a broken property aborts, so libFuzzer saves the input.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace zelo::test {

inline void fuzz_check(bool holds, const char* property) {
  if (holds) return;
  std::fprintf(stderr, "property broken: %s\n", property);
  std::abort();
}

}  // namespace zelo::test
