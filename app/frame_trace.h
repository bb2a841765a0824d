// --trace: one CSV line per frame with the show state and the camera the frame's view was built
// from, so authors of show scripts can see what their schedule and camera keys do over time.
#pragma once

#include <cstdio>
#include <string>

#include "show/director.h"

namespace zelo {

// The CSV header line, without its line end.
std::string trace_header();
// The line of frame `frame` (0 for the first) drawn from `state`, without its line end. Floats
// have six significant digits; the camera fields are empty for a scene that draws nothing.
std::string trace_line(unsigned frame, const ShowState& state);

class FrameTrace {
 public:
  // Creates or empties `path` and writes the header; ok() tells whether that worked.
  explicit FrameTrace(std::string path);
  ~FrameTrace();
  FrameTrace(const FrameTrace&) = delete;
  FrameTrace& operator=(const FrameTrace&) = delete;

  // Appends the line of the frame just drawn.
  void frame_drawn(const ShowState& state);
  // Writes out what is buffered and closes the file; false (see error()) when any write failed.
  bool finish();

  bool ok() const { return error_.empty(); }
  // What went wrong, naming the file.
  const std::string& error() const { return error_; }

 private:
  std::string path_;
  std::FILE* file_ = nullptr;
  unsigned frames_ = 0;
  std::string error_;
};

}  // namespace zelo
