// GetModuleFileNameA: the path of the running program, read from /proc/self/exe.
#pragma once

#include <string>

#include "platform/win32/types.h"

namespace zelo {

// Only the running program (a null module) is supported. Writes the whole path into `file_name`
// and returns its length, or returns 0 and leaves `file_name` empty when it cannot be read.
DWORD GetModuleFileNameA(HMODULE module, std::string* file_name);

}  // namespace zelo
