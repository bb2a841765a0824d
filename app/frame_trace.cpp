// Trace lines and the trace file.
#include "app/frame_trace.h"

#include <cerrno>
#include <cstring>

#include "app/frame.h"
#include "show/scenes.h"

namespace zelo {

namespace {

// Puts the separator before each field, so every field after the frame number starts with its
// comma; snprintf cuts any value longer than 47 characters.
void append(std::string& line, const char* format, auto value) {
  char field[48];
  std::snprintf(field, sizeof field, format, value);
  line += ',';
  line += field;
}

// Writes x, y and z as three columns and leaves w out.
void append_point(std::string& line, const D3DXVECTOR4& point) {
  append(line, "%.6g", point.x);
  append(line, "%.6g", point.y);
  append(line, "%.6g", point.z);
}

}  // namespace

std::string trace_header() {
  return "frame,now_ms,scene,variation,crowd_count,camera_mode,eye_x,eye_y,eye_z,look_x,look_y,"
         "look_z,move_progress,move_ticks,pass_seconds";
}

std::string trace_line(unsigned frame, const ShowState& state) {
  std::string line = std::to_string(frame);
  append(line, "%u", static_cast<unsigned>(state.now_ms));
  append(line, "%d", state.scene);
  append(line, "%d", state.variation);
  append(line, "%u", state.crowd_count);
  append(line, "%d", state.camera_mode);
  if (const auto camera = formation_camera(state.scene, state)) {
    append_point(line, camera->eye);
    append_point(line, camera->look);
  } else {
    // The six empty fields stand for eye_x to look_z, so the line keeps the header's fifteen
    // columns and later columns stay aligned.
    line += ",,,,,,";
  }
  append(line, "%u", state.move_progress);
  append(line, "%u", state.move_ticks);
  append(line, "%d", pass_seconds(state));
  return line;
}

FrameTrace::FrameTrace(std::string path) : path_(std::move(path)) {
  file_ = std::fopen(path_.c_str(), "w");
  if (file_ == nullptr) {
    error_ = "cannot write the trace " + path_ + ": " + std::strerror(errno);
    return;
  }
  if (std::fprintf(file_, "%s\n", trace_header().c_str()) < 0) {
    error_ = "cannot write the trace " + path_;
  }
}

FrameTrace::~FrameTrace() { finish(); }

void FrameTrace::frame_drawn(const ShowState& state) {
  if (!ok()) return;
  // After the first failure ok() is false and later calls return at once, so error_ keeps the
  // cause of the first failed write.
  if (std::fprintf(file_, "%s\n", trace_line(frames_, state).c_str()) < 0) {
    error_ = "cannot write the trace " + path_ + ": " + std::strerror(errno);
  }
  // frames_ grows even after a failed write, so it counts every frame handed in.
  ++frames_;
}

bool FrameTrace::finish() {
  // Never opened, or already closed: the destructor's call after an explicit finish() closes
  // nothing twice and returns the recorded state.
  if (file_ == nullptr) return ok();
  // errno is read right after fflush, before fclose can change it; of the two, the earlier failure
  // is the one reported.
  int failure = std::fflush(file_) == 0 ? 0 : errno;
  if (std::fclose(file_) != 0 && failure == 0) failure = errno;
  file_ = nullptr;
  // An error from an earlier write stays the reported one.
  if (failure != 0 && ok()) {
    error_ = "cannot write the trace " + path_ + ": " + std::strerror(failure);
  }
  return ok();
}

}  // namespace zelo
