// The six user settings of section "ss" in zelo.ini, as the show reads them at start-up.
#pragma once

#include <string>

namespace zelo {

struct Settings {
  unsigned max = 50;      // largest crowd for random growth and the '2' key
  unsigned sec = 30;      // random mode: ticks between two growth steps
  unsigned eye_sec = 100; // ticks of a camera move
  unsigned windowed = 0;  // 0 full screen, 1 a 640 x 480 window
  unsigned rand = 0;      // 0 schedule mode, anything else random mode
  std::string mp3 = "Orvaskendal_zelo.mp3";  // music file, relative to the program directory
};

// Reads the settings from `ini_path`; each missing key keeps its start-up default. Values are
// taken as the profile functions return them, without range checks.
Settings read_settings(const std::string& ini_path);

}  // namespace zelo
