// The start-up reader of the six user settings of section "ss" in zelo.ini, and where zelo.ini
// lives: the user's own file first, key by key, then the program's.
#pragma once

#include <string>

#include "show/show_settings.h"

namespace zelo {

// Reads the settings from `ini_path`; each missing key keeps its start-up default. Values are
// taken as the profile functions return them, without range checks.
Settings read_settings(const std::string& ini_path);

// The user's own zelo.ini: `xdg_config_home`/zelo/zelo.ini, or `home`/.config/zelo/zelo.ini when
// the former is null or not an absolute path; empty when neither is absolute.
std::string user_settings_path(const char* xdg_config_home, const char* home);

// From now on every read of exe_dir + "zelo.ini" looks in the user's file first (found from
// XDG_CONFIG_HOME, HOME or the user's account), and its writes go there; the program's file
// keeps the shipped settings and the part table. A user without a home has the program's file
// alone.
void use_user_settings(const std::string& exe_dir);

}  // namespace zelo
