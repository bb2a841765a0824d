// A device for long runs: it draws nothing and keeps no record of its calls, only counts of the
// world and view matrices and draws it was given and of the matrices that were not finite.
// Its textures and buffers are real blocks of memory, so the shipped meshes load onto it.
#pragma once

#include <cmath>
#include <cstdint>

#include "memory_device.h"

namespace zelo::test {

class CountingDevice final : public IDirect3DDevice9 {
 public:
  std::int64_t world_matrices = 0;
  std::int64_t view_matrices = 0;
  std::int64_t non_finite_matrices = 0;  // world or view with a NaN or an infinity
  std::int64_t draws = 0;
  std::int64_t frames = 0;  // Presents
  int live_resources = 0;

  DWORD Release() override { return 0; }
  HRESULT CreateDepthStencilSurface(UINT, UINT, D3DFORMAT, D3DMULTISAMPLE_TYPE, DWORD, BOOL,
                                    IDirect3DSurface9** surface, HANDLE*) override {
    *surface = new MemoryResource(0, 0, &live_resources);
    return S_OK;
  }
  HRESULT SetDepthStencilSurface(IDirect3DSurface9*) override { return S_OK; }
  HRESULT CreateTexture(UINT width, UINT height, UINT, DWORD, D3DFORMAT, D3DPOOL,
                        IDirect3DTexture9** texture, HANDLE*) override {
    *texture = new MemoryResource(std::size_t{width} * 4 * height, width, &live_resources);
    return S_OK;
  }
  HRESULT CreateVertexBuffer(UINT length, DWORD, DWORD, D3DPOOL, IDirect3DVertexBuffer9** buffer,
                             HANDLE*) override {
    *buffer = new MemoryResource(length, 0, &live_resources);
    return S_OK;
  }
  HRESULT CreateIndexBuffer(UINT length, DWORD, D3DFORMAT, D3DPOOL,
                            IDirect3DIndexBuffer9** buffer, HANDLE*) override {
    *buffer = new MemoryResource(length, 0, &live_resources);
    return S_OK;
  }
  HRESULT SetRenderState(D3DRENDERSTATETYPE, DWORD) override { return S_OK; }
  HRESULT GetRenderState(D3DRENDERSTATETYPE, DWORD* value) override {
    *value = 0;
    return S_OK;
  }
  HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* m) override {
    if (state == D3DTS_WORLD) ++world_matrices;
    if (state == D3DTS_VIEW) ++view_matrices;
    if ((state == D3DTS_WORLD || state == D3DTS_VIEW) && !is_finite(*m)) ++non_finite_matrices;
    return S_OK;
  }
  HRESULT SetMaterial(const D3DMATERIAL9*) override { return S_OK; }
  HRESULT SetTexture(DWORD, IDirect3DBaseTexture9*) override { return S_OK; }
  HRESULT SetFVF(DWORD) override { return S_OK; }
  HRESULT SetStreamSource(UINT, IDirect3DVertexBuffer9*, UINT, UINT) override { return S_OK; }
  HRESULT SetIndices(IDirect3DIndexBuffer9*) override { return S_OK; }
  HRESULT Clear(DWORD, const D3DRECT*, DWORD, D3DCOLOR, float, DWORD) override { return S_OK; }
  HRESULT BeginScene() override { return S_OK; }
  HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE, INT, UINT, UINT, UINT, UINT) override {
    ++draws;
    return S_OK;
  }
  HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE, UINT, const void*, UINT) override {
    ++draws;
    return S_OK;
  }
  HRESULT EndScene() override { return S_OK; }
  HRESULT Present(const RECT*, const RECT*, HWND, const void*) override {
    ++frames;
    return S_OK;
  }
  HRESULT Reset(D3DPRESENT_PARAMETERS*) override { return S_OK; }
  HRESULT read_back_buffer(UINT* width, UINT* height, std::vector<std::uint8_t>* rgba) override {
    *width = *height = 0;
    rgba->clear();
    return S_OK;
  }

 private:
  static bool is_finite(const D3DMATRIX& m) {
    for (const auto& row : m.m)
      for (float v : row)
        if (!std::isfinite(v)) return false;
    return true;
  }
};

}  // namespace zelo::test
