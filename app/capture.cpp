// PNG frames from the device's back buffer, and the progress line.
#include "app/capture.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/d3dx9/png_file.h"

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
  if (!save_back_buffer_png(device, path)) {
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
