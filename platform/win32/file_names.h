// File names as Windows resolves them, for names that come from inside data files written on
// Windows: '\' separates directories, and letter case does not matter.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zelo {

// The existing file `name` means: '\' read as '/', and where the name does not exist exactly,
// each element matched to an existing one that differs only in ASCII letter case (the first in
// byte order when several do). Without a match, the name with '/' separators.
std::string windows_file_name(std::string_view name);

// The whole file `name` means, or nothing when there is none or it cannot be read.
std::optional<std::string> read_windows_file(std::string_view name);

}  // namespace zelo
