// The crowd benchmark's floor: the triangles a frame submits, drawn by the smallest program that
// can draw them. A log on the GL-free device keeps the frame's indexed draws; the floor draws
// each repeated pattern of them as one instanced indexed draw with a constant colour, leaves out
// the instances the device leaves out, and reads the pixels back as the device's frames end.
// It has a GL context of its own, so the device's cached GL state never sees it.
#pragma once

#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include <cstdint>
#include <map>
#include <span>
#include <vector>

#include "platform/d3d9/null/device.h"
#include "platform/d3d9/view_volume.h"

namespace zelo {

struct FloorVertex {
  float x = 0, y = 0, z = 0;
  std::int32_t slot = 0;  // the draw within its pattern
};

// Keeps the indexed draws of the last scene begun: which triangles of which buffers, and where.
class SceneCapture final : public DeviceCallLog {
 public:
  HRESULT called(const DeviceCall& call) override;
  void made(IDirect3DResource9* resource) override;

  // Per draw: its shape (the same triangles of the same buffers) and its world matrix.
  std::span<const std::uint32_t> shapes_drawn() const { return shapes_drawn_; }
  std::span<const D3DMATRIX> worlds() const { return worlds_; }
  // The camera as last set; the formations keep one camera through a scene.
  const D3DMATRIX& view() const { return view_; }
  const D3DMATRIX& projection() const { return projection_; }
  // A shape's triangles corner by corner, as DrawIndexedPrimitive fetches them.
  void append_corners(std::uint32_t shape, std::int32_t slot, std::vector<FloorVertex>* out) const;

 private:
  struct Shape {
    const void* vertices = nullptr;
    const void* indices = nullptr;
    UINT stride = 0;
    INT base_vertex = 0;
    UINT start_index = 0, primitive_count = 0;
    auto operator<=>(const Shape&) const = default;
  };
  struct Buffer {
    UINT length = 0;
    D3DFORMAT format = D3DFMT_UNKNOWN;  // of indices
  };

  void draw_called(const DeviceCall& call);

  std::map<const void*, Buffer> buffers_;
  DeviceCall last_;  // its name and numbers only: what it points to is gone
  Shape bound_;
  D3DMATRIX world_{}, view_{}, projection_{};
  std::map<Shape, std::uint32_t> shape_ids_;
  std::vector<Shape> shapes_;
  std::vector<std::uint32_t> shapes_drawn_;
  std::vector<D3DMATRIX> worlds_;
};

class CrowdFloor {
 public:
  CrowdFloor(int width, int height);
  ~CrowdFloor();
  CrowdFloor(const CrowdFloor&) = delete;
  CrowdFloor& operator=(const CrowdFloor&) = delete;

  bool ready() const { return program_ != 0; }

  struct Frame {
    double ms = 0;                // from the first GL call to the pixels read back
    std::uint64_t triangles = 0;  // in its draws, after leaving out what cannot show
  };
  // Draws what `scene` captured. Makes its own context current: the device makes its own
  // current again on its next Clear or BeginScene.
  Frame draw(const SceneCapture& scene);

 private:
  struct Pattern {
    std::vector<std::uint32_t> shapes;
    std::vector<BoundingSphere> bounds;  // per draw, in its model space
    GLuint vertex_array = 0, vertices = 0, indices = 0;
    GLsizei index_count = 0;
  };
  struct Batch {
    std::size_t pattern = 0;
    std::size_t first = 0;  // its first matrix in worlds_
    std::size_t instances = 0;
  };

  std::size_t pattern_for(std::span<const std::uint32_t> shapes, const SceneCapture& scene);
  void gather(const SceneCapture& scene);

  int width_, height_;
  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  GLuint program_ = 0;
  GLint view_projection_ = -1, period_ = -1, first_ = -1;
  GLuint framebuffer_ = 0, colour_ = 0, depth_ = 0;
  GLuint matrix_buffer_ = 0, matrix_texture_ = 0;
  std::vector<Pattern> patterns_;
  std::vector<D3DMATRIX> worlds_;
  std::vector<Batch> batches_;
  std::vector<std::uint8_t> pixels_;
};

}  // namespace zelo
