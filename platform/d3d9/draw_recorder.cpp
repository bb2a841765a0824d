// Recording a scene's draws and finding the runs in which they repeat.
#include "platform/d3d9/draw_recorder.h"

#include <algorithm>
#include <cstring>

#include "platform/d3d9/resources.h"

namespace zelo {

namespace {

constexpr std::uint32_t no_kind = ~0u;

std::size_t mix(std::size_t seed, std::uint64_t value) {
  return (seed ^ value) * 0x9E3779B97F4A7C15ull + (seed >> 29);
}

// Bytes of the fields the batcher reads: position, then the normal it skips, then u and v.
UINT vertex_bytes_read(DWORD fvf) {
  return 3 * sizeof(float) + ((fvf & D3DFVF_NORMAL) ? 3 * sizeof(float) : 0) +
         ((fvf & D3DFVF_TEX1) ? 2 * sizeof(float) : 0);
}

// The batcher builds its geometry from the CPU copies, so every vertex read must lie inside.
bool batchable(const DrawKey& key, const DeviceVertexBuffer& vertices, const DeviceIndexBuffer& indices) {
  if ((key.fvf & D3DFVF_XYZ) == 0 || (key.fvf & (D3DFVF_XYZRHW | D3DFVF_DIFFUSE)) != 0 ||
      key.stride < vertex_bytes_read(key.fvf) || key.primitive_count == 0) {
    return false;
  }
  const std::size_t end = std::size_t{key.start_index} + std::size_t{key.primitive_count} * 3;
  if (end > indices.index_count()) return false;
  const std::int64_t size = static_cast<std::int64_t>(vertices.store().size());
  for (std::size_t i = key.start_index; i < end; ++i) {
    const std::int64_t vertex = std::int64_t{key.base_vertex} + indices.index_at(i);
    const std::int64_t at = std::int64_t{key.stream_offset} + vertex * key.stride;
    if (vertex < 0 || at + vertex_bytes_read(key.fvf) > size) return false;
  }
  return true;
}

// How many times the `period` kinds at `first` repeat back to back, counting the first.
std::size_t repeats_of(std::span<const std::uint32_t> kinds, std::size_t first,
                       std::size_t period) {
  std::size_t repeats = 1;
  while (first + (repeats + 1) * period <= kinds.size() &&
         std::equal(kinds.begin() + first, kinds.begin() + first + period,
                    kinds.begin() + first + repeats * period)) {
    ++repeats;
  }
  return repeats;
}

// The repeating run that starts at `first` and covers the most draws; repeats 1 when none.
DrawRun best_run_at(std::span<const std::uint32_t> kinds, std::size_t first,
                    std::size_t max_period) {
  DrawRun best{first, 1, 1};
  for (std::size_t period = 1; period <= max_period && first + 2 * period <= kinds.size();
       ++period) {
    if (kinds[first + period] != kinds[first]) continue;
    // Whole copies of a pattern already found repeat exactly as far as that pattern does.
    if (best.repeats > 1 && period % best.period == 0 && period <= best.period * best.repeats) {
      continue;
    }
    const std::size_t repeats = repeats_of(kinds, first, period);
    if (repeats > 1 && repeats * period > best.repeats * best.period) {
      best = {first, period, repeats};
    }
  }
  return best;
}

}  // namespace

std::size_t DrawKeyHash::operator()(const DrawKey& key) const {
  std::size_t h = mix(0, key.vertices);
  h = mix(h, key.indices);
  h = mix(h, key.texture);
  h = mix(h, key.fvf);
  h = mix(h, (std::uint64_t{key.stride} << 32) | key.stream_offset);
  h = mix(h, static_cast<std::uint32_t>(key.base_vertex));
  h = mix(h, (std::uint64_t{key.start_index} << 32) | key.primitive_count);
  return h;
}

void find_runs(std::span<const std::uint32_t> kinds, std::size_t max_period,
               std::vector<DrawRun>* runs) {
  runs->clear();
  std::size_t i = 0;
  while (i < kinds.size()) {
    const DrawRun run = best_run_at(kinds, i, max_period);
    const bool single = run.repeats == 1;
    if (single && !runs->empty() && runs->back().repeats == 1 &&
        runs->back().first + runs->back().period == i && runs->back().period < max_period) {
      runs->back().period += 1;  // joins the single draws just before it
    } else {
      runs->push_back(run);
    }
    i += run.period * run.repeats;
  }
}

bool DrawRecorder::record(const DrawKey& key, DeviceVertexBuffer* vertices, DeviceIndexBuffer* indices,
                          DeviceTexture* texture, const D3DMATRIX& world) {
  const std::uint32_t last = kinds_.empty() ? no_kind : kinds_.back();
  std::uint32_t id = last != no_kind ? followed_by_[last] : no_kind;
  if (id == no_kind || !(known_[id].key == key)) id = intern(key, vertices, indices, texture);
  if (!known_[id].batchable) return false;
  if (last != no_kind) followed_by_[last] = id;
  kinds_.push_back(id);
  worlds_.push_back(world);
  return true;
}

std::uint32_t DrawRecorder::intern(const DrawKey& key, DeviceVertexBuffer* vertices,
                                   DeviceIndexBuffer* indices, DeviceTexture* texture) {
  if (const auto found = ids_.find(key); found != ids_.end()) return found->second;
  DrawKind kind;
  kind.key = key;
  kind.batchable = batchable(key, *vertices, *indices);
  kind.vertices = another_reference(vertices);
  kind.indices = another_reference(indices);
  if (texture != nullptr) kind.texture = another_reference(texture_like(texture));
  const auto id = static_cast<std::uint32_t>(known_.size());
  known_.push_back(std::move(kind));
  followed_by_.push_back(no_kind);
  ids_.emplace(key, id);
  return id;
}

// Meshes that each load their own copy of one image share it here, so a pattern of many
// meshes samples few texture units.
DeviceTexture* DrawRecorder::texture_like(DeviceTexture* texture) {
  for (const ComPtr<DeviceTexture>& known : distinct_textures_) {
    if (known.get() == texture || known->same_texels(*texture)) return known.get();
  }
  distinct_textures_.push_back(another_reference(texture));
  return texture;
}

void DrawRecorder::clear() {
  kinds_.clear();
  worlds_.clear();
}

void DrawRecorder::forget_kinds() {
  clear();
  known_.clear();
  ids_.clear();
  distinct_textures_.clear();
  followed_by_.clear();
  ++generation_;
}

}  // namespace zelo
