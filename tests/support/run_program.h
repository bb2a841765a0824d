// Runs the real zelo program for end-to-end tests and collects what it said and returned.
#pragma once

#include <string>
#include <vector>

namespace zelo::test {

struct ProgramResult {
  int exit_code = -1;  // -1: did not exit normally (killed by a signal)
  std::string out;
  std::string err;
};

// Runs the built zelo with `args`, environment `extra_env` ("NAME=value") added to this
// process's, in `cwd` (this process's when empty), with no standard input, and waits for it.
ProgramResult run_zelo(const std::vector<std::string>& args,
                       const std::vector<std::string>& extra_env = {},
                       const std::string& cwd = "");

}  // namespace zelo::test
