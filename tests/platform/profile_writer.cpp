// The writer the profile crash test kills: from write number FIRST on, rewrites KEYS keys of
// section "crash" in turn, write w giving key w % KEYS the value "g<w / KEYS + 1>", until killed
// or, given WRITES, after that many. With USER_FILE, FILE is mapped to it, as the program maps
// its zelo.ini to the user's. It says "ready" on stdout once running, so the test's random kill
// lands among the writes. Exits 1 at the first write refused.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/win32/profile.h"

namespace zelo::test {
namespace {

int write_keys(const char* file, long first, long keys, long writes) {
  std::fputs("ready\n", stdout);
  std::fflush(stdout);
  for (long w = first; writes == 0 || w < first + writes; ++w) {
    std::string key = "key", value = "g";
    key += std::to_string(w % keys);
    value += std::to_string(w / keys + 1);
    if (!WritePrivateProfileStringA("crash", key.c_str(), value.c_str(), file)) return 1;
  }
  return 0;
}

}  // namespace
}  // namespace zelo::test

int main(int argc, char** argv) {
  if (argc < 4 || argc > 6) {
    std::fputs("usage: zelo_profile_writer FILE FIRST KEYS [WRITES [USER_FILE]]\n", stderr);
    return 2;
  }
  if (argc == 6) zelo::map_private_profile(argv[1], argv[5]);
  return zelo::test::write_keys(argv[1], std::atol(argv[2]), std::atol(argv[3]),
                                argc >= 5 ? std::atol(argv[4]) : 0);
}
