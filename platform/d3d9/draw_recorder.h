// Private to the d3d9 backends: the draws of a scene recorded between BeginScene and EndScene
// (what each drew and with which world matrix) and the repeating runs they fall into, so they
// can be submitted as instanced draws in exactly their original order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

#include "platform/d3d9/types.h"
#include "platform/win32/com_ptr.h"

namespace zelo {

class DeviceTexture;
class DeviceVertexBuffer;
class DeviceIndexBuffer;

// What one DrawIndexedPrimitive drew, apart from its world matrix. Resources are named by
// content serial, so a key never matches a replaced or rewritten resource.
struct DrawKey {
  std::uint64_t vertices = 0, indices = 0, texture = 0;  // texture 0: none
  DWORD fvf = 0;
  UINT stride = 0, stream_offset = 0;
  INT base_vertex = 0;
  UINT start_index = 0, primitive_count = 0;
  bool operator==(const DrawKey&) const = default;
};

struct DrawKeyHash {
  std::size_t operator()(const DrawKey& key) const;
};

// A known draw with the resources it reads, each held by a reference while the kind is known.
struct DrawKind {
  DrawKey key;
  bool batchable = false;  // positions in space, no vertex colour, every index in range
  ComPtr<DeviceVertexBuffer> vertices;
  ComPtr<DeviceIndexBuffer> indices;
  ComPtr<DeviceTexture> texture;  // the first known texture with the same texels; null for none
};

// What submitting the recorded draws sent to the backend.
struct SubmittedDraws {
  unsigned calls = 0;
  std::uint64_t triangles = 0;
};

// `repeats` copies of the `period` draws that start at `first`.
struct DrawRun {
  std::size_t first = 0;
  std::size_t period = 0;
  std::size_t repeats = 0;
  bool operator==(const DrawRun&) const = default;
};

// Cuts a scene's kind ids into runs that cover it in order: where a pattern of at most
// `max_period` kinds repeats, one run of all its repeats (the pattern covering the most draws
// wins); draws that start no repetition are gathered into single runs of at most `max_period`.
void find_runs(std::span<const std::uint32_t> kinds, std::size_t max_period,
               std::vector<DrawRun>* runs);

class DrawRecorder {
 public:
  DrawRecorder() = default;
  DrawRecorder(const DrawRecorder&) = delete;
  DrawRecorder& operator=(const DrawRecorder&) = delete;

  // Records a draw of the bound stream, indices and texture; false when it cannot be batched,
  // and the caller draws it at once.
  bool record(const DrawKey& key, DeviceVertexBuffer* vertices, DeviceIndexBuffer* indices,
              DeviceTexture* texture, const D3DMATRIX& world);

  bool empty() const { return kinds_.empty(); }
  std::span<const std::uint32_t> kinds() const { return kinds_; }
  std::span<const D3DMATRIX> worlds() const { return worlds_; }
  const DrawKind& kind(std::uint32_t id) const { return known_[id]; }

  // After submission; keeps the memory, so a steady scene records without allocating.
  void clear();
  // Drops every known kind (releasing its resources) once the table has grown past its bound
  // or a resource is about to change; the ids are given out afresh afterwards.
  bool too_many_kinds() const { return known_.size() > max_kinds; }
  void forget_kinds();
  // Counts forget_kinds calls, so geometry built from old kinds can be dropped with them.
  std::uint64_t generation() const { return generation_; }

 private:
  static constexpr std::size_t max_kinds = 4096;

  std::uint32_t intern(const DrawKey& key, DeviceVertexBuffer* vertices, DeviceIndexBuffer* indices,
                       DeviceTexture* texture);
  DeviceTexture* texture_like(DeviceTexture* texture);

  std::vector<DrawKind> known_;
  std::unordered_map<DrawKey, std::uint32_t, DrawKeyHash> ids_;
  std::vector<ComPtr<DeviceTexture>> distinct_textures_;
  // Scenes repeat their draws in the same order: the kind that followed each kind last time.
  std::vector<std::uint32_t> followed_by_;
  std::vector<std::uint32_t> kinds_;
  std::vector<D3DMATRIX> worlds_;
  std::uint64_t generation_ = 0;
};

}  // namespace zelo
