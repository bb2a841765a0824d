// The program's resources: the settings dialog, its display name and its icon, with the ids the
// show code addresses them by.
#pragma once

#include "platform/win32/types.h"

namespace zelo {

constexpr WORD settings_dialog_id = 101;
constexpr UINT display_name_string_id = 1;
constexpr WORD program_icon_id = 102;

// The edit controls of the settings dialog.
constexpr int sec_edit_id = 1000;
constexpr int max_edit_id = 1001;
constexpr int eye_sec_edit_id = 1002;
constexpr int windowed_edit_id = 1003;
constexpr int rand_edit_id = 1004;
constexpr int mp3_edit_id = 1005;

// The instance handle that carries these resources, for WinMain and everything it passes it to.
HINSTANCE program_instance();

}  // namespace zelo
