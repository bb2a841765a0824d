// The start-up settings reader, and the user's zelo.ini placed in front of the program's.
#include "app/settings.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/win32/profile.h"
#include "resources/show_files.h"

namespace zelo {

namespace {

bool absolute(const char* path) { return path != nullptr && path[0] == '/'; }

// HOME as the shell sets it, else the account's home: a saver started by a daemon or a
// desktop entry may have no HOME.
const char* home_directory() {
  const char* home = std::getenv("HOME");
  if (absolute(home)) return home;
  const passwd* account = ::getpwuid(::getuid());
  return account != nullptr ? account->pw_dir : nullptr;
}

}  // namespace

Settings read_settings(const std::string& ini_path) {
  const char* ini = ini_path.c_str();
  const Settings defaults;
  Settings s;
  s.max = GetPrivateProfileIntA("ss", "max", defaults.max, ini);
  s.sec = GetPrivateProfileIntA("ss", "sec", defaults.sec, ini);
  s.eye_sec = GetPrivateProfileIntA("ss", "eye_sec", defaults.eye_sec, ini);
  s.windowed = GetPrivateProfileIntA("ss", "windowed", defaults.windowed, ini);
  s.rand = GetPrivateProfileIntA("ss", "rand", defaults.rand, ini);
  GetPrivateProfileStringA("ss", "mp3", defaults.mp3.c_str(), &s.mp3, ini);
  s.lod = GetPrivateProfileIntA("ss", "lod", defaults.lod, ini);
  return s;
}

std::string user_settings_path(const char* xdg_config_home, const char* home) {
  namespace fs = std::filesystem;
  fs::path config;
  if (absolute(xdg_config_home)) {
    config = xdg_config_home;
  } else if (absolute(home)) {
    config = fs::path(home) / ".config";
  } else {
    return "";
  }
  return (config / "zelo" / show_files::settings).string();
}

void use_user_settings(const std::string& exe_dir) {
  const std::string user_file =
      user_settings_path(std::getenv("XDG_CONFIG_HOME"), home_directory());
  map_private_profile((exe_dir + show_files::settings).c_str(), user_file.c_str());
}

}  // namespace zelo
