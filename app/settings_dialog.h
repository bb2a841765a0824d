// The settings dialog opened by the "/c" switch: section "ss" of zelo.ini shown as text, edited
// and written back.
#pragma once

#include <string>

#include "platform/win32/types.h"

namespace zelo {

// Runs the dialog on the zelo.ini of `exe_dir` (which ends in '/'); returns the process's exit
// code: 0 once the dialog has closed, 1 when it could not open (no display), with the reason
// on stderr.
int show_settings_dialog(HINSTANCE instance, const std::string& exe_dir);

// The dialog procedure: fills the fields at WM_INITDIALOG, saves them on OK, closes on Cancel.
BOOL settings_dialog_proc(HWND dialog, UINT message, WPARAM w_param, LPARAM l_param);

}  // namespace zelo
