// The profile writer as a program of its own. Through crashes: a writer killed at random moments
// leaves a file that parses with each key at its old or its new value and every other line
// intact, and the temporary files of killed writers are cleared by the next write instead of
// piling up beside the profile. The same holds for a user's file written through the program's,
// which no write touches. And run by a user without privileges, it writes only where that user may.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/profile.h"
#include "temp_dir.h"
#include "x_desktop.h"

namespace zelo::test {
namespace {

namespace fs = std::filesystem;

constexpr int key_count = 4;
using Generations = std::array<long, key_count>;  // how often each key has been written

// The profile as it must read after the writer's writes: only the values in [crash] change.
std::string profile_text(const Generations& g) {
  std::string text = "; zelo's settings, rewritten by a writer that is killed mid-write\n"
                     "[ss]\nsec=30\nmax=50\n\n[crash]\n";
  for (int k = 0; k < key_count; ++k)
    text += "key" + std::to_string(k) + "=g" + std::to_string(g[k]) + "\n";
  return text + "\n[mob]\nbody_x=0\n";
}

std::set<std::string> names_in(const fs::path& dir) {
  std::set<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir))
    names.insert(entry.path().filename().string());
  return names;
}

pid_t spawn(const std::vector<std::string>& args, int stdout_fd) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (stdout_fd >= 0) posix_spawn_file_actions_adddup2(&actions, stdout_fd, STDOUT_FILENO);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// Starts the writer at write number `first`, lets it write for `delay` once it says it runs, and
// kills it. False when it could not be started or ended on its own.
// With `user_file`, the writer writes `ini` mapped to it.
bool run_and_kill_writer(const std::string& ini, const std::string& user_file, long first,
                         std::chrono::microseconds delay) {
  int out[2];
  if (::pipe(out) != 0) return false;
  std::vector<std::string> args = {ZELO_PROFILE_WRITER, ini, std::to_string(first),
                                   std::to_string(key_count)};
  if (!user_file.empty()) args.insert(args.end(), {"0", user_file});
  const pid_t pid = spawn(args, out[1]);
  ::close(out[1]);
  char ready[6];
  const bool started = pid > 0 && ::read(out[0], ready, sizeof ready) == sizeof ready;
  ::close(out[0]);
  if (started) std::this_thread::sleep_for(delay);
  if (pid > 0) ::kill(pid, SIGKILL);
  int status = 0;
  if (pid > 0) ::waitpid(pid, &status, 0);
  return started && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// Each key's generation from "g<n>"; -1 for a key that is missing or reads otherwise.
Generations read_generations(const std::string& ini) {
  Generations g;
  for (int k = 0; k < key_count; ++k) {
    std::string value;
    GetPrivateProfileStringA("crash", ("key" + std::to_string(k)).c_str(), "", &value,
                             ini.c_str());
    g[k] = value.size() > 1 && value[0] == 'g' ? std::atol(value.c_str() + 1) : -1;
  }
  return g;
}

// The writer goes round the keys in order, so a state it can have left is some keys one write
// ahead of the rest, the ahead ones first.
bool one_write_order(const Generations& g) {
  for (int k = 1; k < key_count; ++k)
    if (g[k] > g[k - 1]) return false;
  return g[0] >= 0 && g[0] - g[key_count - 1] <= 1;
}

long writes_in(const Generations& g) {
  long writes = 0;
  for (long n : g) writes += n;
  return writes;
}

// Kills the writer 200 times on `written` (in `dir`), written as itself or through `ini`.
void kill_writer_again_and_again(const TempDir& dir, const std::string& ini,
                                 const std::string& written) {
  const bool through_program = ini != written;
  std::mt19937 rng(4242);
  std::uniform_int_distribution<int> delay_us(0, 20'000);
  long writes = 0;  // as the file records them: the sum of the generations
  int kills_with_temp_left = 0;
  for (int kill = 0; kill < 200; ++kill) {
    ASSERT_TRUE(run_and_kill_writer(ini, through_program ? written : "", writes,
                                    std::chrono::microseconds(delay_us(rng))))
        << "kill " << kill;
    const Generations g = read_generations(written);
    ASSERT_TRUE(one_write_order(g)) << "kill " << kill << ": " << dir.read("zelo.ini");
    ASSERT_EQ(dir.read("zelo.ini"), profile_text(g)) << "kill " << kill;
    ASSERT_GE(writes_in(g), writes) << "kill " << kill << ": a written value was lost";
    writes = writes_in(g);
    // The killed writer's own temporary file at most: earlier ones went with its first write.
    const std::size_t temps = names_in(dir.path()).size() - 1;
    ASSERT_LE(temps, 1u) << "kill " << kill;
    kills_with_temp_left += temps == 1;
  }
  std::printf("[ profile crash ] 200 kills, %ld writes survived, %d kills left a temp file\n",
              writes, kills_with_temp_left);
  EXPECT_GT(writes, 0);

  ASSERT_TRUE(WritePrivateProfileStringA("ss", "sec", "31", written.c_str()));
  EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"zelo.ini"});
}

TEST(ProfileCrash, EveryKillLeavesEachKeyOldOrNewAndEveryOtherLineAsItWas) {
  TempDir dir;
  const std::string ini = dir.write("zelo.ini", profile_text({}));
  kill_writer_again_and_again(dir, ini, ini);
}

TEST(ProfileCrash, SoDoesAUsersFileWrittenThroughTheProgramsWhichStaysUntouched) {
  TempDir program, user;
  const std::string shipped = "; shipped\r\n[ss]\r\nsec=30\r\n";
  const std::string ini = program.write("zelo.ini", shipped);
  kill_writer_again_and_again(user, ini, user.write("zelo.ini", profile_text({})));
  EXPECT_EQ(program.read("zelo.ini"), shipped);
  EXPECT_EQ(names_in(program.path()), std::set<std::string>{"zelo.ini"});
}

TEST(ProfileCrash, AWriteRemovesOnlyTheTemporaryFilesOfWritersThatAreGone) {
  TempDir dir;
  const std::string ini = dir.write("zelo.ini", "[ss]\nsec=30\n");
  const pid_t gone = spawn({"/bin/true"}, -1);
  ASSERT_GT(gone, 0);
  ::waitpid(gone, nullptr, 0);
  const std::string dead = std::to_string(gone), alive = std::to_string(::getpid());
  const std::set<std::string> kept = {
      "zelo.ini",
      "zelo.ini.tmp-" + alive + "-a1B2c3",   // a writer still at work
      "zelo.ini.tmp-" + dead + "-a1B2",      // not a name a writer makes
      "zelo.ini.tmp-x" + dead + "-a1B2c3",   // ditto
      "zelo.ini.bak",
      "other.ini.tmp-" + dead + "-a1B2c3"};  // another profile's
  for (const std::string& name : kept) dir.write(name, "x");
  dir.write("zelo.ini.tmp-" + dead + "-a1B2c3", "[ss]\nsec=");

  ASSERT_TRUE(WritePrivateProfileStringA("ss", "sec", "40", ini.c_str()));
  EXPECT_EQ(names_in(dir.path()), kept);
  EXPECT_EQ(GetPrivateProfileIntA("ss", "sec", 0, ini.c_str()), 40u);
}

// A rename needs only the folder's permission: a file the writer may not write must not be
// replaced through it. Root writes past every permission, so the writer runs as a user without
// privileges; the first case shows that user can write where it may.
TEST(ProfileUnprivileged, WritesOnlyWhereTheUserMay) {
  const UnprivilegedUser user = unprivileged_user();
  const bool as_root = ::geteuid() == 0;
  struct Case {
    const char* what;
    mode_t folder_mode;  // the folder is the user's
    bool users_file;     // else root's: only a root run can make one
    mode_t file_mode;
    bool written;
  } cases[] = {
      {"the user's file in the user's folder", 0755, true, 0644, true},
      {"a read-only folder", 0555, true, 0644, false},
      {"a read-only file", 0755, true, 0444, false},
      {"someone else's file", 0755, false, 0644, false},
  };
  for (const Case& c : cases) {
    if (!c.users_file && !as_root) continue;
    TempDir dir;
    fs::permissions(dir.path(), fs::perms(0755));
    const fs::path folder = dir.path() / "settings";
    fs::create_directory(folder);
    const std::string original = "; kept\n[crash]\nkey0=g0\n";
    const std::string file = dir.write("settings/zelo.ini", original);
    ASSERT_EQ(::chown(folder.c_str(), user.uid, user.gid), 0);
    if (c.users_file) {
      ASSERT_EQ(::chown(file.c_str(), user.uid, user.gid), 0);
    }
    ASSERT_EQ(::chmod(file.c_str(), c.file_mode), 0);
    ASSERT_EQ(::chmod(folder.c_str(), c.folder_mode), 0);

    std::vector<std::string> argv = user.prefix;
    argv.insert(argv.end(), {ZELO_PROFILE_WRITER, file, "0", "1", "1"});
    ChildProcess writer(argv, {});
    EXPECT_EQ(writer.wait(60), c.written ? 0 : 1) << c.what << ": " << writer.errors();
    ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    EXPECT_EQ(dir.read("settings/zelo.ini"),
              c.written ? "; kept\n[crash]\nkey0=g1\n" : original) << c.what;
    EXPECT_EQ(names_in(folder), std::set<std::string>{"zelo.ini"}) << c.what;
  }
}

}  // namespace
}  // namespace zelo::test
