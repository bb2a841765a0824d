// Win32 file moves: the rename a save ends with, refusing as Windows does to replace a read-only
// file.
#pragma once

#include "platform/win32/types.h"

namespace zelo {

constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x1;

// Renames `existing` to `new_name` on one file system. An existing `new_name` is replaced only
// with MOVEFILE_REPLACE_EXISTING, and never when it is read-only: without any write permission
// bit (whoever asks, root included) or not writable by the caller. Returns false, both files as
// they were, when the move is refused or fails.
BOOL MoveFileExA(const char* existing, const char* new_name, DWORD flags);

}  // namespace zelo
