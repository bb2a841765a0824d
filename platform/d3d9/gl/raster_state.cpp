// Render states turned into GL raster settings, and the cache in front of GL.
#include "platform/d3d9/gl/raster_state.h"

namespace zelo {

namespace {

// Only zero, source alpha and inverse source alpha get their own GL factor; every other D3DBLEND
// value, D3DBLEND_ONE among them, becomes GL_ONE.
GLenum blend_factor(DWORD blend) {
  switch (blend) {
    case D3DBLEND_ZERO: return GL_ZERO;
    case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    default: return GL_ONE;
  }
}

// LESS and ALWAYS map directly; any other D3DCMPFUNC is drawn as GL_LEQUAL.
GLenum depth_function(DWORD compare) {
  switch (compare) {
    case D3DCMP_LESS: return GL_LESS;
    case D3DCMP_ALWAYS: return GL_ALWAYS;
    default: return GL_LEQUAL;
  }
}

void set_capability(GLenum capability, bool on) {
  if (on) {
    glEnable(capability);
  } else {
    glDisable(capability);
  }
}

}  // namespace

GlRaster gl_raster(const std::array<DWORD, 256>& render_states, bool has_depth, bool upside_down) {
  const auto& rs = render_states;
  GlRaster r;
  r.depth_test = has_depth && rs[D3DRS_ZENABLE] != D3DZB_FALSE;
  r.depth_function = depth_function(rs[D3DRS_ZFUNC]);
  r.depth_writes = rs[D3DRS_ZWRITEENABLE] != 0;
  // Direct3D names the winding that is culled, as seen on screen; GL names the front face and
  // culls the back one, its initial choice.
  r.culling = rs[D3DRS_CULLMODE] != D3DCULL_NONE;
  // Example: D3DCULL_CCW drawn right side up culls counter-clockwise triangles, so GL's front face
  // is GL_CW; drawn upside down, the on-screen winding flips and so does the answer.
  r.front_face = (rs[D3DRS_CULLMODE] == D3DCULL_CCW) != upside_down ? GL_CW : GL_CCW;
  r.blending = rs[D3DRS_ALPHABLENDENABLE] != 0;
  r.source_factor = blend_factor(rs[D3DRS_SRCBLEND]);
  r.destination_factor = blend_factor(rs[D3DRS_DESTBLEND]);
  r.dither = rs[D3DRS_DITHERENABLE] != 0;
  return r;
}

// On a fresh context every setting is sent, since nothing is assumed of GL's state; after that
// only the fields that differ from applied_ are sent.
void RasterCache::apply(const GlRaster& wanted) {
  const GlRaster& had = applied_;
  const bool all = !known_;
  if (all || wanted.depth_test != had.depth_test) set_capability(GL_DEPTH_TEST, wanted.depth_test);
  if (all || wanted.depth_function != had.depth_function) glDepthFunc(wanted.depth_function);
  if (all || wanted.depth_writes != had.depth_writes) glDepthMask(wanted.depth_writes);
  if (all || wanted.culling != had.culling) set_capability(GL_CULL_FACE, wanted.culling);
  if (all || wanted.front_face != had.front_face) glFrontFace(wanted.front_face);
  if (all || wanted.blending != had.blending) set_capability(GL_BLEND, wanted.blending);
  // Both factors go through one glBlendFunc call, so a change in either resends the pair.
  if (all || wanted.source_factor != had.source_factor ||
      wanted.destination_factor != had.destination_factor) {
    glBlendFunc(wanted.source_factor, wanted.destination_factor);
  }
  if (all || wanted.dither != had.dither) set_capability(GL_DITHER, wanted.dither);
  applied_ = wanted;
  known_ = true;
}

// The mask is forced on for the clear and recorded in applied_, so the next apply turns it off
// again if the render states want no depth writes.
void RasterCache::write_depth() {
  if (known_ && applied_.depth_writes) return;
  glDepthMask(GL_TRUE);
  applied_.depth_writes = true;
}

}  // namespace zelo
