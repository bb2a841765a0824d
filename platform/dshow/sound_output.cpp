// Choosing SDL's audio driver ourselves: SDL would try each in turn, and on a machine without
// sound ALSA prints its failures to stderr while the PulseAudio client, looking for a server that
// is not there, leaves a runtime link in ~/.config/pulse and an empty directory in /tmp.
#include "platform/dshow/sound_output.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>
#include <alsa/asoundlib.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/dshow/dshow.h"

namespace zelo {

namespace {

void ignore_alsa_message(const char*, int, const char*, int, const char*, ...) {}

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

bool exists(const std::string& path) {
  struct stat info {};
  return !path.empty() && stat(path.c_str(), &info) == 0;
}

std::string machine_id() {
  std::string id;
  std::ifstream("/etc/machine-id") >> id;
  return id;
}

// Where a PulseAudio client finds its server without starting one: the variables it honours,
// the session's runtime directory (or the older per-machine one), then the system-wide server.
bool pulse_server_listening() {
  if (!environment("PULSE_SERVER").empty()) return true;
  if (!environment("PULSE_RUNTIME_PATH").empty()) {
    return exists(environment("PULSE_RUNTIME_PATH") + "/native");
  }
  const std::string runtime_dir = environment("XDG_RUNTIME_DIR");
  const std::string session_socket =
      !runtime_dir.empty() ? runtime_dir + "/pulse/native"
                           : environment("HOME") + "/.config/pulse/" + machine_id() + "-runtime/native";
  return exists(session_socket) || exists("/run/pulse/native") ||
         exists("/var/run/pulse/native");
}

bool pipewire_listening() {
  const std::string remote = environment("PIPEWIRE_REMOTE");
  if (!remote.empty() && remote.front() == '/') return exists(remote);
  const std::string runtime_dir = environment("XDG_RUNTIME_DIR");
  return !runtime_dir.empty() && exists(runtime_dir + "/" + (remote.empty() ? "pipewire-0" : remote));
}

// sndio falls back to the raw device, through ALSA, with a complaint of its own when it fails:
// only a sndiod server (or a device the user named) is worth it; ALSA itself comes before it.
bool sndio_listening() {
  return !environment("AUDIODEVICE").empty() || exists("/tmp/sndio");
}

// SDL's drivers that are worth trying here: never the file and null outputs, which play to no
// one, and the sound servers only where one is listening.
bool worth_trying(const std::string& driver) {
  if (driver == "disk" || driver == "dummy") return false;
  if (driver == "pulseaudio") return pulse_server_listening();
  if (driver == "pipewire") return pipewire_listening();
  if (driver == "sndio") return sndio_listening();
  return true;
}

// `driver` null: SDL's choice, which follows SDL_AUDIODRIVER.
bool open_with(const char* driver, int rate, Uint16 format, int channels, int buffer_frames) {
  if (driver != nullptr) SDL_SetHint(SDL_HINT_AUDIODRIVER, driver);
  bool opened = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
  if (opened && Mix_OpenAudio(rate, format, channels, buffer_frames) != 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    opened = false;
  }
  if (driver != nullptr) SDL_ResetHint(SDL_HINT_AUDIODRIVER);
  return opened;
}

}  // namespace

bool open_sound_output(int rate, Uint16 format, int channels, int buffer_frames) {
  snd_lib_error_set_handler(ignore_alsa_message);
  // A driver the user named is the user's choice, complaints and all.
  if (!environment("SDL_AUDIODRIVER").empty()) {
    return open_with(nullptr, rate, format, channels, buffer_frames);
  }
  for (int i = 0; i < SDL_GetNumAudioDrivers(); ++i) {
    const char* driver = SDL_GetAudioDriver(i);
    if (worth_trying(driver) && open_with(driver, rate, format, channels, buffer_frames)) {
      return true;
    }
  }
  return false;
}

void play_without_sound_device() { setenv("SDL_AUDIODRIVER", "dummy", 0); }

void close_sound_output() {
  Mix_CloseAudio();
  Mix_Quit();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace zelo
