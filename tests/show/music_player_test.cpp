// The looping music player heard through SDL's disk audio driver: it plays, it ends, the message
// loop's poll restarts it from the start; files it cannot play leave a player that does nothing;
// and the track the build composes plays for its intended length.
#include <algorithm>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "audio/music_player.h"
#include "disk_audio.h"
#include "temp_dir.h"
#include "tools/music/track_form.h"

namespace zelo {
namespace {

using test::DiskAudio;
using test::TempDir;

// The message loop's poll, until `restarts` restarts have happened.
bool loop_until_restarted(MusicPlayer& player, int restarts) {
  int done = 0;
  return test::wait_until([&] {
    if (player.has_ended()) {
      player.rewind_and_play();
      ++done;
    }
    return done == restarts;
  });
}

TEST(MusicPlayer, EndsAndEachRestartPlaysThePieceFromTheStart) {
  TempDir dir;
  DiskAudio audio(dir);
  const std::string tone = test::write_tone(dir.file("tone.wav"), 0.3);
  {
    MusicPlayer player(tone);
    EXPECT_FALSE(player.has_ended()) << "nothing has played yet";
    EXPECT_EQ(player.rewind_and_play(), S_OK);
    ASSERT_TRUE(test::wait_until([&] { return player.has_ended(); }));
    EXPECT_TRUE(player.has_ended()) << "polling changes nothing";
    player.rewind_and_play();
    EXPECT_FALSE(player.has_ended());
    ASSERT_TRUE(loop_until_restarted(player, 3));
    ASSERT_TRUE(test::wait_until([&] { return player.has_ended(); }));
  }
  // The first play, the restart by hand and three by the loop: five whole pieces.
  EXPECT_NEAR(test::sounding_seconds(audio.samples()), 5 * 0.3, 0.1);
}

TEST(MusicPlayer, HoldsTheThreadsComApartmentForItsLifetime) {
  void* graph = nullptr;
  {
    MusicPlayer player("absent.mp3");
    ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER,
                               IID_IGraphBuilder, &graph),
              S_OK);
    static_cast<IGraphBuilder*>(graph)->Release();
  }
  EXPECT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                             &graph),
            CO_E_NOTINITIALIZED);
}

// However the music is missing or broken, every call works, nothing ever counts as ended (so the
// loop never restarts anything), and the show goes on. Each case is polled for longer than the
// tone would take to play, so a player that played it after all would be seen ending.
TEST(MusicPlayer, WithoutPlayableMusicEveryCallWorksAndNothingEnds) {
  TempDir dir;
  constexpr double tone_seconds = 0.2;
  const std::string tone = test::write_tone(dir.file("tone.wav"), tone_seconds);
  struct Case {
    const char* what;
    std::string path;
    bool audio_device;
  } cases[] = {
      {"missing file", dir.file("Orvaskendal_zelo.mp3"), true},
      {"text file named .mp3", dir.write("text.mp3", "[ss]\nmp3=text.mp3\n"), true},
      {"missing, 300 characters", dir.file(std::string(300, 'm')), true},
      {"empty path", "", true},
      {"the program directory itself", dir.path().string() + "/", true},
      {"no audio device", tone, false},
  };
  for (const Case& c : cases) {
    DiskAudio audio(dir);
    std::optional<test::NoAudioDevice> no_audio;
    if (!c.audio_device) no_audio.emplace();
    MusicPlayer player(c.path);
    player.rewind_and_play();
    EXPECT_FALSE(test::wait_until([&] { return player.has_ended(); }, 3 * tone_seconds)) << c.what;
    player.rewind_and_play();
    EXPECT_FALSE(player.has_ended()) << c.what;
  }
}

// No name is cut or mangled on its way to the decoder, however long and whatever its bytes.
TEST(MusicPlayer, PlaysFilesOfAnyName) {
  TempDir dir;
  const std::filesystem::path deep =
      dir.path() / std::string(120, 'd') / std::string(120, 'e') / std::string(40, 'f');
  std::filesystem::create_directories(deep);
  const std::string names[] = {
      (deep / "tone.wav").string(),
      dir.file("caf\xE9 (Latin-1).wav"),
      dir.file("\xE6\x97\xA5\xE6\x9C\xAC \xC3\xA9t\xC3\xA9.wav"),
  };
  ASSERT_GT(names[0].size(), 300u);
  for (const std::string& name : names) {
    DiskAudio audio(dir);
    {
      MusicPlayer player(test::write_tone(name, 0.2));
      player.rewind_and_play();
      EXPECT_TRUE(test::wait_until([&] { return player.has_ended(); }, 10.0)) << name;
    }
    EXPECT_NEAR(test::sounding_seconds(audio.samples()), 0.2, 0.05) << name;
  }
}

LONGLONG stop_position_of(const std::string& path) {
  CoInitialize(nullptr);
  IMediaControl* control = nullptr;
  IMediaSeeking* seeking = nullptr;
  CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IMediaControl,
                   reinterpret_cast<void**>(&control));
  control->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&seeking));
  const std::wstring wide(path.begin(), path.end());  // the build directory's path is ASCII
  LONGLONG stop = -1;
  if (SUCCEEDED(control->RenderFile(wide.c_str()))) seeking->GetStopPosition(&stop);
  seeking->Release();
  control->Release();
  CoUninitialize();
  return stop;
}

// The build's own track, beside the program: exactly the length it was composed to, decoded
// without the encoder's padding, and sound in every bar.
TEST(MusicTrack, PlaysForExactlyItsComposedLengthWithSoundInEveryBar) {
  const std::filesystem::path track =
      std::filesystem::path(ZELO_BINARY).parent_path() / "Orvaskendal_zelo.mp3";
  ASSERT_TRUE(std::filesystem::is_regular_file(track)) << track << " was not built";
  TempDir dir;
  DiskAudio audio(dir);
  const LONGLONG composed = LONGLONG{music::total_samples} * 10'000'000 / music::sample_rate;
  EXPECT_EQ(stop_position_of(track.string()), composed);
  {
    MusicPlayer player(track.string());
    player.rewind_and_play();
    ASSERT_TRUE(test::wait_until([&] { return player.has_ended(); }, 60.0));
  }
  const std::vector<std::int16_t> output = audio.samples();
  const double seconds = static_cast<double>(music::total_samples) / music::sample_rate;
  EXPECT_NEAR(test::sounding_seconds(output), seconds, 0.1);

  // The output is silent, exactly zero, until the piece starts.
  const auto start =
      std::find_if(output.begin(), output.end(), [](std::int16_t s) { return s != 0; });
  constexpr std::size_t bar = music::samples_per_beat * music::beats_per_bar * music::channels;
  ASSERT_GE(static_cast<std::size_t>(output.end() - start), music::bars * bar);
  for (std::size_t b = 0; b < music::bars; ++b) {
    EXPECT_GT(test::rms_dbfs(std::span(start + b * bar, bar)), -30.0) << "bar " << b + 1;
  }
}

}  // namespace
}  // namespace zelo
