// The settings dialog's entry point. The GTK dialog itself comes with its own change; until
// then "/c" says so and ends, leaving zelo.ini as it is.
#include "app/settings_dialog.h"

#include <cstdio>

namespace zelo {

void show_settings_dialog(HINSTANCE) {
  std::fputs("zelo: the settings dialog is not built yet; edit zelo.ini by hand\n", stderr);
}

}  // namespace zelo
