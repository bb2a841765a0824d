// The writer the profile crash test kills: from write number FIRST on, rewrites KEYS keys of
// section "crash" in turn, write w giving key w % KEYS the value "g<w / KEYS + 1>", until killed.
// It says "ready" on stdout once running, so the test's random kill lands among the writes.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/win32/profile.h"

namespace zelo::test {
namespace {

int write_forever(const char* file, long first, long keys) {
  std::fputs("ready\n", stdout);
  std::fflush(stdout);
  for (long w = first;; ++w) {
    std::string key = "key", value = "g";
    key += std::to_string(w % keys);
    value += std::to_string(w / keys + 1);
    if (!WritePrivateProfileStringA("crash", key.c_str(), value.c_str(), file)) return 1;
  }
}

}  // namespace
}  // namespace zelo::test

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fputs("usage: zelo_profile_writer FILE FIRST KEYS\n", stderr);
    return 2;
  }
  return zelo::test::write_forever(argv[1], std::atol(argv[2]), std::atol(argv[3]));
}
