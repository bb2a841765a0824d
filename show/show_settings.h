// The seven user settings of section "ss" in zelo.ini as the show runs on them, and their text as
// the file holds it; app/settings reads them from the file. Each member starts at the value the
// show takes for a missing key.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "resources/show_files.h"

namespace zelo {

struct Settings {
  unsigned max = 50;      // largest crowd for random growth and the '2' key
  unsigned sec = 30;      // random mode: ticks between two growth steps
  unsigned eye_sec = 100; // ticks of a camera move
  unsigned windowed = 0;  // 0 full screen, anything else a 640 x 480 window
  unsigned rand = 0;      // 0 schedule mode, anything else random mode
  std::string mp3 = show_files::music;  // music file, relative to the program directory
  unsigned lod = 1;       // 0 every dancer at full detail, anything else small ones simplified
};

// The seven keys, in the order start-up reads them.
constexpr std::array<const char*, 7> setting_keys = {"max", "sec",  "eye_sec", "windowed",
                                                     "rand", "mp3", "lod"};

// A setting's value as zelo.ini holds it; empty for a key that is none of the seven.
std::string setting_text(const Settings& settings, std::string_view key);

}  // namespace zelo
