// Private to the d3d9 backend: the device state as plain data. Every Set* stores its value and
// marks a dirty group; the draw path turns dirty groups into GL calls in one place.
#pragma once

#include <array>

#include "platform/d3d9/types.h"

namespace zelo {

class GlTexture;
class GlVertexBuffer;
class GlIndexBuffer;
class GlDepthSurface;

enum DirtyGroup : unsigned {
  dirty_transform = 1u << 0,
  dirty_raster = 1u << 1,  // depth, culling, blending
  dirty_texture = 1u << 2,
  dirty_vertices = 1u << 3,  // stream, layout and indices
  dirty_all = ~0u,
};

struct DeviceState {
  D3DMATRIX world{}, view{}, projection{};
  std::array<DWORD, 256> render_states{};  // by D3DRENDERSTATETYPE
  GlTexture* texture = nullptr;
  DWORD fvf = 0;
  GlVertexBuffer* stream = nullptr;
  UINT stream_offset = 0;
  UINT stream_stride = 0;
  GlIndexBuffer* indices = nullptr;
  GlDepthSurface* depth = nullptr;
  unsigned dirty = dirty_all;
};

}  // namespace zelo
