// A machine without sound: the music stays silent without a word from the audio libraries on
// stderr (a daemon's log) and without files left by probing for a sound server.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "audio/music_player.h"
#include "disk_audio.h"
#include "temp_dir.h"

namespace zelo {
namespace {

namespace fs = std::filesystem;

std::set<fs::path> pulse_directories_in_tmp() {
  std::set<fs::path> found;
  for (const auto& entry : fs::directory_iterator("/tmp")) {
    if (entry.path().filename().string().rfind("pulse-", 0) == 0) found.insert(entry.path());
  }
  return found;
}

// In a child process, so the environment and stderr it changes are its own: no audio driver
// chosen, no session runtime directory, a fresh home; plays the tone for a moment.
void play_in_a_child(const std::string& home, const std::string& tone, const std::string& log) {
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    const int err = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(err, STDERR_FILENO);
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("XDG_RUNTIME_DIR");
    unsetenv("PULSE_SERVER");
    setenv("HOME", home.c_str(), 1);
    {
      MusicPlayer player(tone);
      player.rewind_and_play();
      player.has_ended();
    }
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST(SoundOutput, NoSoundDeviceIsSilentOnStderrAndLeavesNoFiles) {
  test::TempDir dir;
  const std::string home = dir.file("home");
  fs::create_directory(home);
  const std::string tone = test::write_tone(dir.file("tone.wav"), 0.2);
  const std::set<fs::path> pulse_before = pulse_directories_in_tmp();

  play_in_a_child(home, tone, dir.file("stderr.txt"));

  EXPECT_EQ(dir.read("stderr.txt"), "");
  EXPECT_TRUE(fs::is_empty(home)) << fs::directory_iterator(home)->path();
  EXPECT_EQ(pulse_directories_in_tmp(), pulse_before);
}

}  // namespace
}  // namespace zelo
