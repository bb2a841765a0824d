// The device state as Direct3D 9 keeps it, the calls checked as it checks them, and the draws of
// a scene recorded for batched submission.
#include "platform/d3d9/tracked_device.h"

#include <array>
#include <bit>
#include <cstdint>

#include "platform/d3d9/resources.h"

namespace zelo {

namespace {

// Render states the device starts with, as Direct3D 9 defines them.
DeviceState default_state() {
  // DeviceState starts with every field zeroed and dirty set to dirty_all, so the first time a
  // backend applies state it pushes every group; only the render states whose Direct3D defaults
  // are not zero are set below.
  DeviceState s;
  auto& rs = s.render_states;
  rs[D3DRS_ZENABLE] = D3DZB_FALSE;  // no automatic depth buffer is ever asked for
  rs[D3DRS_ZWRITEENABLE] = 1;
  rs[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
  rs[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
  rs[D3DRS_CULLMODE] = D3DCULL_CCW;
  rs[D3DRS_SRCBLEND] = D3DBLEND_ONE;
  rs[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
  rs[D3DRS_LIGHTING] = 1;
  // Each matrix starts all zero, so setting its diagonal to 1 makes world, view and projection the
  // identity.
  for (D3DMATRIX* m : {&s.world, &s.view, &s.projection}) {
    for (int i = 0; i < 4; ++i) m->m[i][i] = 1.0f;
  }
  return s;
}

// Swaps in a new bound resource, keeping a reference as Direct3D does.
template <class T>
void rebind(T*& slot, T* resource) {
  // AddRef comes before Release for the case where resource is already in the slot and the slot
  // holds its only reference: releasing first could destroy it before the new reference is taken.
  if (resource) resource->AddRef();
  if (slot) slot->Release();
  slot = resource;
}

// Bitwise, so a matrix holding a NaN equals itself. Word by word, to leave at the first
// difference: a new world matrix for every draw differs in its first word.
template <class T>
bool same_value(const T& a, const T& b) {
  using Words = std::array<std::uint32_t, sizeof(T) / sizeof(std::uint32_t)>;
  // std::bit_cast needs equal sizes, so T must be a whole number of 32-bit words: a D3DMATRIX is
  // 16 words, a DWORD one. Being bitwise, +0.0f and -0.0f compare unequal and count as a change.
  const Words x = std::bit_cast<Words>(a), y = std::bit_cast<Words>(b);
  for (std::size_t i = 0; i < x.size(); ++i) {
    if (x[i] != y[i]) return false;
  }
  return true;
}

// A draw needs positions, either in world coordinates or already in screen pixels; both draw calls
// refuse an FVF with neither.
bool has_position(DWORD fvf) { return (fvf & (D3DFVF_XYZ | D3DFVF_XYZRHW)) != 0; }

}  // namespace

// Each resource the device makes gets host_, which outlives the device while any resource holds
// it. The back buffer starts at 0 x 0 with no framebuffer until cover_back_buffer sizes it.
TrackedDevice::TrackedDevice(std::unique_ptr<ResourceBackend> backend)
    : state_(default_state()),
      host_(std::make_shared<ResourceHost>(std::move(backend))),
      back_buffer_(new DeviceColourSurface(nullptr, 0, 0)) {
  host_->set_listener(this);
  // The target slot takes its own reference to the back buffer, besides the one back_buffer_
  // holds.
  rebind(state_.target, back_buffer_.get());
}

TrackedDevice::~TrackedDevice() {
  // Detaching the listener first keeps the host from calling resource_changing or texture_uploaded
  // on a device being destroyed.
  host_->set_listener(nullptr);
  recorder_.forget_kinds();
  // Rebinding each slot to null drops the reference that bind or rebind took for it.
  rebind<DeviceTexture>(state_.texture, nullptr);
  rebind<DeviceVertexBuffer>(state_.stream, nullptr);
  rebind<DeviceIndexBuffer>(state_.indices, nullptr);
  rebind<DeviceDepthSurface>(state_.depth, nullptr);
  rebind<DeviceColourSurface>(state_.target, nullptr);
}

// For example, SetRenderState marks dirty_raster, which recorded draws do not carry, so they are
// drawn first under the old raster state. A new world matrix marks only dirty_world, and recording
// goes on.
void TrackedDevice::before_change(unsigned groups) {
  if (groups & ~recorded_with_each_draw) submit_recorded();
  state_.dirty |= groups;
}

template <class T>
void TrackedDevice::change(T& slot, const T& value, unsigned groups) {
  // A repeated value neither submits recorded draws nor marks anything dirty.
  if (same_value(slot, value)) return;  // the show sets the same state for every mesh it draws
  before_change(groups);
  slot = value;
}

template <class T>
void TrackedDevice::bind(T*& slot, T* resource, unsigned groups) {
  // Pointers are compared, so binding the resource already bound costs nothing, not even a
  // reference count change.
  if (slot == resource) return;
  before_change(groups);
  rebind(slot, resource);
}

// The recorded draws read the resource's old contents, and the kinds made from it are stale.
void TrackedDevice::resource_changing() {
  // dirty_recorded is never among the groups recorded with each draw, so passing it always draws
  // what was recorded.
  before_change(dirty_recorded);
  recorder_.forget_kinds();
}

// A texture is carried by each recorded draw, so an upload only marks textures dirty and does not
// submit.
void TrackedDevice::texture_uploaded() { before_change(dirty_texture); }

HRESULT TrackedDevice::CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format,
                                                 D3DMULTISAMPLE_TYPE, DWORD, BOOL,
                                                 IDirect3DSurface9** surface, HANDLE*) {
  // Only 16-bit depth is made; multisampling, quality, discard and the shared handle are ignored.
  if (surface == nullptr || format != D3DFMT_D16 || width == 0 || height == 0) {
    return D3DERR_INVALIDCALL;
  }
  // Arguments are checked before readiness, so a bad call reports D3DERR_INVALIDCALL even while
  // the device is lost.
  if (!backend_ready()) return D3DERR_DEVICELOST;
  *surface = new DeviceDepthSurface(host_, width, height);
  return S_OK;
}

HRESULT TrackedDevice::SetDepthStencilSurface(IDirect3DSurface9* surface) {
  auto* depth = as_ours<DeviceDepthSurface>(surface);
  // A null surface unbinds the depth surface; a non-null one that is not a DeviceDepthSurface is
  // refused.
  if (surface != nullptr && depth == nullptr) return D3DERR_INVALIDCALL;
  // Returning here skips attachments_changed when the same surface is set again; bind alone would
  // not.
  if (depth == state_.depth) return S_OK;
  // dirty_recorded makes the recorded draws land in the old target and depth pair before the
  // switch.
  bind(state_.depth, depth, dirty_recorded | dirty_raster);
  attachments_changed();
  return S_OK;
}

HRESULT TrackedDevice::GetDepthStencilSurface(IDirect3DSurface9** surface) {
  if (surface == nullptr) return D3DERR_INVALIDCALL;
  *surface = state_.depth;
  if (state_.depth == nullptr) return D3DERR_NOTFOUND;
  state_.depth->AddRef();
  return S_OK;
}

HRESULT TrackedDevice::SetRenderTarget(DWORD index, IDirect3DSurface9* surface) {
  auto* target = as_ours<DeviceColourSurface>(surface);
  // A null target is refused, so state_.target is never null while the device lives;
  // GetRenderTarget, target_changed and draw_is_defined rely on this. A surface with a texture
  // whose target() is 0 is refused.
  if (index != 0 || target == nullptr || (target->texture() != nullptr && target->target() == 0)) {
    return D3DERR_INVALIDCALL;
  }
  // Screen-pixel vertices are placed by the target's size, which the vertex layout carries.
  bind(state_.target, target, dirty_recorded | dirty_raster | dirty_vertices);
  // This runs even when the same target is set again, so the viewport is reset to the whole target
  // each time.
  target_changed();
  return S_OK;
}

HRESULT TrackedDevice::GetRenderTarget(DWORD index, IDirect3DSurface9** surface) {
  if (index != 0 || surface == nullptr) return D3DERR_INVALIDCALL;
  state_.target->AddRef();
  *surface = state_.target;
  return S_OK;
}

HRESULT TrackedDevice::GetBackBuffer(UINT swap_chain, UINT index, D3DBACKBUFFER_TYPE type,
                                     IDirect3DSurface9** surface) {
  if (swap_chain != 0 || index != 0 || type != D3DBACKBUFFER_TYPE_MONO || surface == nullptr) {
    return D3DERR_INVALIDCALL;
  }
  // Each call adds a reference that the caller must release.
  back_buffer_->AddRef();
  *surface = back_buffer_.get();
  return S_OK;
}

void TrackedDevice::cover_back_buffer(UINT width, UINT height, std::uint32_t framebuffer) {
  // dirty_all includes dirty_recorded, so pending draws reach the old framebuffer before its size
  // and framebuffer change below.
  before_change(dirty_all);
  back_buffer_->width_ = width;
  back_buffer_->height_ = height;
  back_buffer_->target_ = framebuffer;
  // Unlike bind, rebind does not skip the same pointer: when the back buffer is already the
  // target, it adds and drops one reference, leaving the count unchanged.
  rebind(state_.target, back_buffer_.get());
  target_changed();
}

void TrackedDevice::target_changed() {
  // A target of 800 x 600 gives a viewport of {0, 0, 800, 600, 0.0f, 1.0f}.
  state_.viewport = {0, 0, state_.target->width(), state_.target->height(), 0.0f, 1.0f};
  attachments_changed();
}

// Direct3D leaves undefined a draw that samples the texture it draws into, or whose depth surface
// is smaller than its target: such draws are refused.
bool TrackedDevice::draw_is_defined() const {
  // Example: a render-target texture bound at stage 0 while its own surface is the target makes
  // every draw fail with D3DERR_INVALIDCALL.
  return (state_.texture == nullptr || state_.texture != state_.target->texture()) &&
         (state_.depth == nullptr || state_.depth->covers(*state_.target));
}

// A render target lives in the default pool only, as Direct3D has it.
HRESULT TrackedDevice::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage,
                                     D3DFORMAT format, D3DPOOL pool, IDirect3DTexture9** texture,
                                     HANDLE*) {
  const UINT largest = largest_texture_side();
  const bool render_target = (usage & D3DUSAGE_RENDERTARGET) != 0;
  // levels of 0 or 1 are accepted, and only 32-bit formats with or without alpha.
  if (texture == nullptr || width == 0 || height == 0 || levels > 1 || width > largest ||
      height > largest || (format != D3DFMT_A8R8G8B8 && format != D3DFMT_X8R8G8B8) ||
      (render_target && pool != D3DPOOL_DEFAULT)) {
    return D3DERR_INVALIDCALL;
  }
  if (!backend_ready()) return D3DERR_DEVICELOST;
  auto* made = new DeviceTexture(host_, width, height, render_target);
  // The object can exist while the backend failed to give it storage; it is released and the
  // caller's pointer is left as it was.
  if (!made->usable()) {
    made->Release();
    return D3DERR_NOTAVAILABLE;
  }
  *texture = made;
  return S_OK;
}

HRESULT TrackedDevice::CreateVertexBuffer(UINT length, DWORD, DWORD, D3DPOOL,
                                          IDirect3DVertexBuffer9** buffer, HANDLE*) {
  if (buffer == nullptr || length == 0) return D3DERR_INVALIDCALL;
  if (!backend_ready()) return D3DERR_DEVICELOST;
  *buffer = new DeviceVertexBuffer(host_, length);
  return S_OK;
}

HRESULT TrackedDevice::CreateIndexBuffer(UINT length, DWORD, D3DFORMAT format, D3DPOOL,
                                         IDirect3DIndexBuffer9** buffer, HANDLE*) {
  if (buffer == nullptr || length == 0 ||
      (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32)) {
    return D3DERR_INVALIDCALL;
  }
  if (!backend_ready()) return D3DERR_DEVICELOST;
  *buffer = new DeviceIndexBuffer(host_, length, format);
  return S_OK;
}

HRESULT TrackedDevice::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
  // Any DWORD may arrive as a state; values of 256 or more are refused rather than indexing past
  // the array.
  if (static_cast<std::size_t>(state) >= state_.render_states.size()) return D3DERR_INVALIDCALL;
  // Every render state falls under dirty_raster, so any real change to one draws what was recorded
  // first.
  change(state_.render_states[state], value, dirty_raster);
  return S_OK;
}

HRESULT TrackedDevice::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) {
  if (value == nullptr || static_cast<std::size_t>(state) >= state_.render_states.size()) {
    return D3DERR_INVALIDCALL;
  }
  *value = state_.render_states[state];
  return S_OK;
}

HRESULT TrackedDevice::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
  if (matrix == nullptr) return D3DERR_INVALIDCALL;
  switch (state) {
    case D3DTS_WORLD: change(state_.world, *matrix, dirty_world); break;
    case D3DTS_VIEW: change(state_.view, *matrix, dirty_camera); break;
    case D3DTS_PROJECTION: change(state_.projection, *matrix, dirty_camera); break;
    default: return D3DERR_INVALIDCALL;
  }
  return S_OK;
}

HRESULT TrackedDevice::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) {
  if (matrix == nullptr) return D3DERR_INVALIDCALL;
  switch (state) {
    case D3DTS_WORLD: *matrix = state_.world; break;
    case D3DTS_VIEW: *matrix = state_.view; break;
    case D3DTS_PROJECTION: *matrix = state_.projection; break;
    default: return D3DERR_INVALIDCALL;
  }
  return S_OK;
}

HRESULT TrackedDevice::GetViewport(D3DVIEWPORT9* viewport) {
  if (viewport == nullptr) return D3DERR_INVALIDCALL;
  *viewport = state_.viewport;
  return S_OK;
}

// Lighting is off in every scene and nothing reads a material back, so there is nothing to
// keep: the show sets one for every mesh it draws.
HRESULT TrackedDevice::SetMaterial(const D3DMATERIAL9* material) {
  return material == nullptr ? D3DERR_INVALIDCALL : S_OK;
}

HRESULT TrackedDevice::SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) {
  auto* ours = as_ours<DeviceTexture>(texture);
  if (stage != 0 || (texture != nullptr && ours == nullptr)) return D3DERR_INVALIDCALL;
  bind(state_.texture, ours, dirty_texture);
  return S_OK;
}

HRESULT TrackedDevice::SetFVF(DWORD fvf) {
  change(state_.fvf, fvf, dirty_vertices);
  return S_OK;
}

HRESULT TrackedDevice::SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset,
                                       UINT stride) {
  auto* ours = as_ours<DeviceVertexBuffer>(buffer);
  if (stream != 0 || (buffer != nullptr && ours == nullptr)) return D3DERR_INVALIDCALL;
  bind(state_.stream, ours, dirty_vertices);
  // Offset and stride are compared one by one and stored even when the buffer is null.
  change(state_.stream_offset, offset, dirty_vertices);
  change(state_.stream_stride, stride, dirty_vertices);
  return S_OK;
}

HRESULT TrackedDevice::SetIndices(IDirect3DIndexBuffer9* buffer) {
  auto* ours = as_ours<DeviceIndexBuffer>(buffer);
  if (buffer != nullptr && ours == nullptr) return D3DERR_INVALIDCALL;
  bind(state_.indices, ours, dirty_vertices);
  return S_OK;
}

HRESULT TrackedDevice::BeginScene() {
  // Counts are reset only when a scene really begins, so draw_counts read after EndScene gives the
  // last scene's totals.
  if (in_scene_) return D3DERR_INVALIDCALL;
  const HRESULT begun = begin_scene();
  if (FAILED(begun)) return begun;
  in_scene_ = true;
  counts_ = {};
  return S_OK;
}

HRESULT TrackedDevice::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT base_vertex, UINT, UINT,
                                            UINT start_index, UINT primitive_count) {
  // The end is summed in 64 bits: start_index 0xFFFFFFF0 with 16 primitives would wrap to 32 in 32
  // bits and pass, but here it exceeds any index count. min_index and vertex_count are not
  // checked.
  if (type != D3DPT_TRIANGLELIST || !state_.stream || !state_.indices ||
      !has_position(state_.fvf) || state_.stream_stride == 0 ||
      std::uint64_t{start_index} + std::uint64_t{primitive_count} * 3 >
          state_.indices->index_count() ||
      !draw_is_defined()) {
    return D3DERR_INVALIDCALL;
  }
  ++counts_.draws;
  // Batched draws are never alpha-tested, so their program can leave the test out.
  if (recording() && state_.render_states[D3DRS_ALPHATESTENABLE] == 0) {
    if (record_draw(base_vertex, start_index, primitive_count)) return S_OK;
    before_change(dirty_recorded);
  }
  draw_indexed_now(base_vertex, start_index, primitive_count);
  ++counts_.gl_draw_calls;
  counts_.triangles += primitive_count;
  return S_OK;
}

bool TrackedDevice::record_draw(INT base_vertex, UINT start_index, UINT primitive_count) {
  DrawKey key;
  // The key holds the storage serials and every setting the draw depends on except the world
  // matrix, which goes to the recorder beside it.
  key.vertices = state_.stream->store().serial();
  key.indices = state_.indices->store().serial();
  key.texture = state_.texture ? state_.texture->serial() : 0;
  key.fvf = state_.fvf;
  key.stride = state_.stream_stride;
  key.stream_offset = state_.stream_offset;
  key.base_vertex = base_vertex;
  key.start_index = start_index;
  key.primitive_count = primitive_count;
  return recorder_.record(key, state_.stream, state_.indices, state_.texture, state_.world);
}

void TrackedDevice::submit_recorded() {
  // While the backend is not ready the recorded draws stay in the recorder for a later submission.
  if (recorder_.empty() || !backend_ready()) return;
  const SubmittedDraws submitted = submit(recorder_);
  counts_.gl_draw_calls += submitted.calls;
  counts_.triangles += submitted.triangles;
  recorder_.clear();
  if (recorder_.too_many_kinds()) recorder_.forget_kinds();
  // A backend's submit sets its own state, so every group is marked dirty and the next immediate
  // draw applies all of it again.
  state_.dirty = dirty_all;
}

HRESULT TrackedDevice::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitive_count,
                                       const void* vertices, UINT stride) {
  if (type != D3DPT_TRIANGLELIST || vertices == nullptr || stride == 0 ||
      !has_position(state_.fvf) || !draw_is_defined()) {
    return D3DERR_INVALIDCALL;
  }
  // Zero primitives pass the checks and draw nothing, and are not counted.
  if (primitive_count == 0) return S_OK;
  ++counts_.draws;
  ++counts_.gl_draw_calls;
  counts_.triangles += primitive_count;
  // User-pointer draws are never recorded; submitting first keeps them after the draws already
  // recorded.
  before_change(dirty_recorded);
  draw_user_now(primitive_count, vertices, stride);
  return S_OK;
}

HRESULT TrackedDevice::EndScene() {
  if (!in_scene_) return D3DERR_INVALIDCALL;
  // Recorded draws are submitted before scene_ended, so the backend can start on the whole scene.
  before_change(dirty_recorded);
  scene_ended();
  in_scene_ = false;
  return S_OK;
}

void TrackedDevice::set_submission(DrawSubmission submission) {
  // recording() depends on submission_, so what was recorded under the old mode is drawn before
  // the switch.
  before_change(dirty_recorded);
  submission_ = submission;
}

}  // namespace zelo
