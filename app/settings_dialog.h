// The settings dialog opened by the "/c" switch.
#pragma once

#include "platform/win32/types.h"

namespace zelo {

void show_settings_dialog(HINSTANCE instance);

}  // namespace zelo
