// Headless capture: every finished frame written as DIR/frame_00000.png, frame_00001.png ...
#pragma once

#include <string>

#include "app/frame.h"

namespace zelo {

class FrameCapture final : public FrameObserver {
 public:
  // Creates `dir` when it does not exist; ok() tells whether that worked.
  explicit FrameCapture(std::string dir);

  void frame_drawn(IDirect3DDevice9* device) override;

  bool ok() const { return error_.empty(); }
  // What went wrong, naming the file or directory.
  const std::string& error() const { return error_; }
  unsigned frames_written() const { return frames_written_; }

 private:
  std::string dir_;
  std::string error_;
  unsigned frames_written_ = 0;
};

}  // namespace zelo
