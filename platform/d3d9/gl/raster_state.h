// Private to the d3d9 backend: the GL depth, culling, blending and dither settings that the
// device's render states ask for, and a cache of what GL has, so only a setting that changes
// reaches GL.
#pragma once

#include <epoxy/gl.h>

#include <array>

#include "platform/d3d9/types.h"

namespace zelo {

struct GlRaster {
  bool depth_test = false;
  GLenum depth_function = GL_LEQUAL;
  bool depth_writes = true;
  bool culling = false;
  GLenum front_face = GL_CCW;
  bool blending = false;
  GLenum source_factor = GL_ONE;
  GLenum destination_factor = GL_ZERO;
  bool dither = false;
};

// What GL must have for `render_states` (by D3DRENDERSTATETYPE); depth is tested only with a
// depth surface attached. A picture drawn upside down is wound the other way.
GlRaster gl_raster(const std::array<DWORD, 256>& render_states, bool has_depth, bool upside_down);

class RasterCache {
 public:
  void apply(const GlRaster& wanted);
  // For a clear, which writes depth whatever the write state.
  void write_depth();

 private:
  GlRaster applied_;
  bool known_ = false;  // nothing has been set on a fresh context yet
};

}  // namespace zelo
