// Linux addition: a frame as a PNG file, for headless captures and previews.
#pragma once

#include <string>

#include "platform/d3d9/d3d9.h"

namespace zelo {

// Writes what the device's back buffer holds now; false when it cannot be read or written.
bool save_back_buffer_png(IDirect3DDevice9* device, const std::string& path);

}  // namespace zelo
