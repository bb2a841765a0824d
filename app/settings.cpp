// The start-up settings reader.
#include "app/settings.h"

#include "platform/win32/profile.h"

namespace zelo {

Settings read_settings(const std::string& ini_path) {
  const char* ini = ini_path.c_str();
  Settings s;
  s.max = GetPrivateProfileIntA("ss", "max", 50, ini);
  s.sec = GetPrivateProfileIntA("ss", "sec", 30, ini);
  s.eye_sec = GetPrivateProfileIntA("ss", "eye_sec", 100, ini);
  s.windowed = GetPrivateProfileIntA("ss", "windowed", 0, ini);
  s.rand = GetPrivateProfileIntA("ss", "rand", 0, ini);
  GetPrivateProfileStringA("ss", "mp3", "Orvaskendal_zelo.mp3", &s.mp3, ini);
  return s;
}

}  // namespace zelo
