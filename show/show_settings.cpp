// The settings as text, for the dialog's defaults, the data check's list and the data generator.
#include "show/show_settings.h"

#include <utility>

namespace zelo {

std::string setting_text(const Settings& settings, std::string_view key) {
  const std::pair<std::string_view, std::string> values[] = {
      {"max", std::to_string(settings.max)},
      {"sec", std::to_string(settings.sec)},
      {"eye_sec", std::to_string(settings.eye_sec)},
      {"windowed", std::to_string(settings.windowed)},
      {"rand", std::to_string(settings.rand)},
      {"mp3", settings.mp3},
      {"lod", std::to_string(settings.lod)},
  };
  for (const auto& [name, value] : values) {
    if (name == key) return value;
  }
  return "";
}

}  // namespace zelo
