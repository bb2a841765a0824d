// Private to the d3d9 backends: the device state as plain data. Every Set* stores its value and
// marks a dirty group; a backend turns dirty groups into its own calls in one place.
#pragma once

#include <array>

#include "platform/d3d9/types.h"

namespace zelo {

class DeviceTexture;
class DeviceVertexBuffer;
class DeviceIndexBuffer;
class DeviceDepthSurface;

enum DirtyGroup : unsigned {
  dirty_world = 1u << 0,
  dirty_camera = 1u << 1,  // view and projection
  dirty_raster = 1u << 2,  // depth, culling, blending
  dirty_texture = 1u << 3,
  dirty_vertices = 1u << 4,  // stream, layout and indices
  // Nothing to apply again: the target is about to be read or written, or a resource about to
  // change, so the draws recorded so far must be drawn first.
  dirty_recorded = 1u << 5,
  dirty_all = ~0u,
};

// What every recorded draw carries with it; a change to anything else would alter the draws
// recorded before it, so they are drawn first.
constexpr unsigned recorded_with_each_draw = dirty_world | dirty_texture | dirty_vertices;

struct DeviceState {
  D3DMATRIX world{}, view{}, projection{};
  D3DVIEWPORT9 viewport{0, 0, 0, 0, 0.0f, 1.0f};
  std::array<DWORD, 256> render_states{};  // by D3DRENDERSTATETYPE
  DeviceTexture* texture = nullptr;
  DWORD fvf = 0;
  DeviceVertexBuffer* stream = nullptr;
  UINT stream_offset = 0;
  UINT stream_stride = 0;
  DeviceIndexBuffer* indices = nullptr;
  DeviceDepthSurface* depth = nullptr;
  unsigned dirty = dirty_all;
};

}  // namespace zelo
