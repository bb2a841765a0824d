// PNG frames from the device's back buffer, and the progress line.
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

void CaptureProgress::frame_done(unsigned done) {
  if (!shown_) return;
  std::fprintf(out_, "\rframe %u of %u", done, total_);
  std::fflush(out_);
  written_ = true;
}

// The shell's prompt goes below the last count, not over it.
CaptureProgress::~CaptureProgress() {
  if (written_) std::fputc('\n', out_);
}

}  // namespace zelo
