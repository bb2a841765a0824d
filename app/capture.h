// Headless capture: every finished frame written as DIR/frame_00000.png, frame_00001.png ...
#pragma once

#include <cstdio>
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

// "frame i of N", rewritten in place for a person watching a terminal: nothing at all when
// `shown` is false (the caller passes whether `out` is a terminal), so logs stay clean.
class CaptureProgress {
 public:
  CaptureProgress(std::FILE* out, bool shown, unsigned total)
      : out_(out), shown_(shown), total_(total) {}
  ~CaptureProgress();
  CaptureProgress(const CaptureProgress&) = delete;
  CaptureProgress& operator=(const CaptureProgress&) = delete;

  void frame_done(unsigned done);

 private:
  std::FILE* out_;
  bool shown_;
  unsigned total_;
  bool written_ = false;
};

}  // namespace zelo
