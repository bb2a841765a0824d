// The frame driver: one frame of the show, from the director's tick to Present.
#pragma once

#include "app/saver.h"

namespace zelo {

// Called with the finished back buffer, after EndScene and before Present.
class FrameObserver {
 public:
  virtual void frame_drawn(IDirect3DDevice9* device) = 0;

 protected:
  ~FrameObserver() = default;
};

// The result of the frame's Present. A failed Present is followed by one Reset.
HRESULT render_frame(Saver& saver, FrameObserver* observer = nullptr);

// The status line: frame rate, whole seconds of the current pass, camera-move progress.
std::string status_line(const ShowState& state);
// The status line's second figure, as it prints it.
int pass_seconds(const ShowState& state);

}  // namespace zelo
