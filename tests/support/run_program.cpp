// Child processes for end-to-end tests: posix_spawn with the output captured in temp files.
#include "run_program.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "temp_dir.h"

// This process's environment, copied as the base of the child's environment.
extern char** environ;

namespace zelo::test {

namespace {

// The whole file as bytes; empty when it cannot be opened.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

ProgramResult run_zelo(const std::vector<std::string>& args,
                       const std::vector<std::string>& extra_env, const std::string& cwd) {
  // The scratch directory holds the child's output files. It is removed when run_zelo returns,
  // after both files are read.
  TempDir scratch;
  const std::string out_path = scratch.file("out"), err_path = scratch.file("err");

  // argv[0] is also the path posix_spawn runs, so there is no PATH search.
  std::vector<std::string> arg_strings = {ZELO_BINARY};
  arg_strings.insert(arg_strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // argv points into arg_strings, so the strings must outlive the spawn; data() gives the
  // non-const char* it needs.
  for (std::string& a : arg_strings) argv.push_back(a.data());
  argv.push_back(nullptr);

  std::vector<std::string> env_strings;
  for (char** e = environ; *e; ++e) env_strings.emplace_back(*e);
  // Extra entries follow the inherited ones, so a name that is already set appears twice in envp.
  env_strings.insert(env_strings.end(), extra_env.begin(), extra_env.end());
  std::vector<char*> envp;
  for (std::string& e : env_strings) envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child's standard input is /dev/null, so a read sees end of file instead of waiting.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // Only the child changes directory; this process keeps its own.
  if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  pid_t pid = 0;
  ProgramResult result;
  // When the spawn fails, exit_code stays -1 and the output files are never created, so out and
  // err come back empty.
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by a signal leaves exit_code at -1.
    if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  result.out = slurp(out_path);
  result.err = slurp(err_path);
  return result;
}

}  // namespace zelo::test
