// stb_image_write stays behind this file, as every image library stays inside the platform.
#include "platform/d3dx9/png_file.h"

#include <stb/stb_image_write.h>

#include <cstdint>
#include <vector>

namespace zelo {

bool save_back_buffer_png(IDirect3DDevice9* device, const std::string& path) {
  UINT width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
  return SUCCEEDED(device->read_back_buffer(&width, &height, &rgba)) &&
         stbi_write_png(path.c_str(), static_cast<int>(width), static_cast<int>(height), 4,
                        rgba.data(), static_cast<int>(width * 4)) != 0;
}

}  // namespace zelo
