// A recording device whose textures and buffers are real blocks of memory, so D3DX code that
// creates and fills resources can be tested without a GPU. Draws are recorded, not rendered.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "recording_device.h"

namespace zelo::test {

// A texture or buffer whose bytes stay readable after Unlock; counts its own lifetime.
class MemoryResource final : public IDirect3DTexture9,
                             public IDirect3DVertexBuffer9,
                             public IDirect3DIndexBuffer9,
                             public IDirect3DSurface9 {
 public:
  MemoryResource(std::size_t bytes, UINT width, int* live, UINT pitch = 0)
      : bytes(bytes), width(width), pitch(pitch != 0 ? pitch : width * 4), live(live) {
    ++*live;
  }
  DWORD Release() override {
    --*live;
    delete this;
    return 0;
  }
  HRESULT LockRect(UINT, D3DLOCKED_RECT* locked, const RECT*, DWORD) override {
    locked->Pitch = static_cast<INT>(pitch);
    locked->pBits = bytes.data();
    return S_OK;
  }
  HRESULT UnlockRect(UINT) override { return S_OK; }
  HRESULT Lock(UINT offset, UINT, void** data, DWORD) override {
    *data = bytes.data() + offset;
    return S_OK;
  }
  HRESULT Unlock() override { return S_OK; }

  std::vector<std::uint8_t> bytes;
  UINT width;  // texels per row, for textures
  UINT pitch;  // bytes per row, for textures

 private:
  ~MemoryResource() = default;
  int* live;
};

class MemoryDevice : public RecordingDevice {
 public:
  int live_resources = 0;  // created and not yet released
  std::vector<MemoryResource*> textures;  // every texture made, in order (may be released)
  std::vector<MemoryResource*> buffers;   // every vertex and index buffer made, in order (ditto)
  UINT texture_row_padding = 0;  // bytes after each texture row, so Pitch differs from width * 4

  // Every DrawIndexedPrimitive with all its arguments, and the last stream stride set.
  struct IndexedDraw {
    D3DPRIMITIVETYPE type;
    INT base_vertex;
    UINT min_index, vertex_count, start_index, primitive_count;
  };
  std::vector<IndexedDraw> indexed_draws;
  UINT stream_stride = 0;

  // What one DrawPrimitiveUP was given: the caller's vertices are gone once it returns.
  struct UserDraw {
    UINT primitive_count;
    UINT stride;
    std::vector<std::uint8_t> vertices;  // 3 vertices per primitive: triangle lists only
  };
  std::vector<UserDraw> user_draws;

  HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT count, const void* vertices,
                          UINT stride) override {
    const auto* bytes = static_cast<const std::uint8_t*>(vertices);
    user_draws.push_back({count, stride, {}});
    if (bytes != nullptr)
      user_draws.back().vertices.assign(bytes, bytes + std::size_t{count} * 3 * stride);
    return RecordingDevice::DrawPrimitiveUP(type, count, vertices, stride);
  }

  HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                        D3DPOOL pool, IDirect3DTexture9** texture, HANDLE* shared) override {
    const HRESULT hr = RecordingDevice::CreateTexture(width, height, levels, usage, format, pool,
                                                      texture, shared);
    if (FAILED(hr)) return hr;
    const UINT pitch = width * 4 + texture_row_padding;
    auto* made = new MemoryResource(std::size_t{pitch} * height, width, &live_resources, pitch);
    textures.push_back(made);
    *texture = made;
    return S_OK;
  }
  HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                             IDirect3DVertexBuffer9** buffer, HANDLE* shared) override {
    const HRESULT hr = RecordingDevice::CreateVertexBuffer(length, usage, fvf, pool, buffer, shared);
    if (FAILED(hr)) return hr;
    auto* made = new MemoryResource(length, 0, &live_resources);
    buffers.push_back(made);
    *buffer = made;
    return S_OK;
  }
  HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                            IDirect3DIndexBuffer9** buffer, HANDLE* shared) override {
    const HRESULT hr = RecordingDevice::CreateIndexBuffer(length, usage, format, pool, buffer, shared);
    if (FAILED(hr)) return hr;
    auto* made = new MemoryResource(length, 0, &live_resources);
    buffers.push_back(made);
    *buffer = made;
    return S_OK;
  }
  HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format,
                                    D3DMULTISAMPLE_TYPE multisample, DWORD quality, BOOL discard,
                                    IDirect3DSurface9** surface, HANDLE* shared) override {
    const HRESULT hr = RecordingDevice::CreateDepthStencilSurface(
        width, height, format, multisample, quality, discard, surface, shared);
    if (FAILED(hr)) return hr;
    *surface = new MemoryResource(0, 0, &live_resources);
    return S_OK;
  }
  HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset,
                          UINT stride) override {
    stream_stride = stride;
    return RecordingDevice::SetStreamSource(stream, buffer, offset, stride);
  }
  HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT base_vertex, UINT min_index,
                               UINT vertex_count, UINT start_index, UINT primitive_count) override {
    indexed_draws.push_back(
        {type, base_vertex, min_index, vertex_count, start_index, primitive_count});
    return RecordingDevice::DrawIndexedPrimitive(type, base_vertex, min_index, vertex_count,
                                                 start_index, primitive_count);
  }
};

}  // namespace zelo::test
