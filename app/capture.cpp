// PNG frames from the device's back buffer.
#include "app/capture.h"

#include <stb/stb_image_write.h>

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

namespace zelo {

FrameCapture::FrameCapture(std::string dir) : dir_(std::move(dir)) {
  std::error_code error;
  std::filesystem::create_directories(dir_, error);
  if (error || !std::filesystem::is_directory(dir_)) {
    error_ = "cannot make the capture directory " + dir_;
  }
}

void FrameCapture::frame_drawn(IDirect3DDevice9* device) {
  if (!ok()) return;
  char name[32];
  std::snprintf(name, sizeof name, "frame_%05u.png", frames_written_);
  const std::string path = (std::filesystem::path(dir_) / name).string();
  UINT width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
  if (FAILED(device->read_back_buffer(&width, &height, &rgba)) ||
      stbi_write_png(path.c_str(), static_cast<int>(width), static_cast<int>(height), 4,
                     rgba.data(), static_cast<int>(width * 4)) == 0) {
    error_ = "cannot write " + path;
    return;
  }
  ++frames_written_;
}

}  // namespace zelo
