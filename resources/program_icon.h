// The program's icon images, for icon group 102.
#pragma once

#include "platform/win32/resource.h"

namespace zelo {

extern const IconImage program_icon_images[2];  // 32 x 32, then 16 x 16

}  // namespace zelo
