// The Direct3D 9 interfaces the show and D3DX draw through: abstract classes, released with
// Release as COM objects are. The OpenGL device and the GL-free one (platform/d3d9/null/)
// implement them.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/d3d9/types.h"

namespace zelo {

class IDirect3DResource9 {
 public:
  virtual DWORD Release() = 0;

 protected:
  ~IDirect3DResource9() = default;
};

class IDirect3DSurface9 : public IDirect3DResource9 {
 protected:
  ~IDirect3DSurface9() = default;
};

class IDirect3DBaseTexture9 : public IDirect3DResource9 {
 protected:
  ~IDirect3DBaseTexture9() = default;
};

// 32-bit A8R8G8B8 textures of one level: D3DX gives point-sampled textures no mip filtering.
// A render target (D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT) is drawn into through its level's
// surface and cannot be locked.
class IDirect3DTexture9 : public IDirect3DBaseTexture9 {
 public:
  virtual HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) = 0;
  virtual HRESULT UnlockRect(UINT level) = 0;
  // Adds a reference to the texture, which lives while its surface is held.
  virtual HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) = 0;

 protected:
  ~IDirect3DTexture9() = default;
};

class IDirect3DVertexBuffer9 : public IDirect3DResource9 {
 public:
  virtual HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) = 0;
  virtual HRESULT Unlock() = 0;

 protected:
  ~IDirect3DVertexBuffer9() = default;
};

class IDirect3DIndexBuffer9 : public IDirect3DResource9 {
 public:
  virtual HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) = 0;
  virtual HRESULT Unlock() = 0;

 protected:
  ~IDirect3DIndexBuffer9() = default;
};

class IDirect3DDevice9 {
 public:
  virtual DWORD Release() = 0;

  virtual HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format,
                                            D3DMULTISAMPLE_TYPE multisample, DWORD quality,
                                            BOOL discard, IDirect3DSurface9** surface,
                                            HANDLE* shared) = 0;
  // A depth surface smaller than the render target leaves the device refusing draws, as
  // Direct3D finds them invalid.
  virtual HRESULT SetDepthStencilSurface(IDirect3DSurface9* surface) = 0;
  // Adds a reference; D3DERR_NOTFOUND, with null, when none is set.
  virtual HRESULT GetDepthStencilSurface(IDirect3DSurface9** surface) = 0;
  // One render target (index 0), a render-target texture's surface or the back buffer; setting
  // one makes the viewport cover it. Get and GetBackBuffer add a reference.
  virtual HRESULT SetRenderTarget(DWORD index, IDirect3DSurface9* surface) = 0;
  virtual HRESULT GetRenderTarget(DWORD index, IDirect3DSurface9** surface) = 0;
  virtual HRESULT GetBackBuffer(UINT swap_chain, UINT index, D3DBACKBUFFER_TYPE type,
                                IDirect3DSurface9** surface) = 0;
  virtual HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage,
                                D3DFORMAT format, D3DPOOL pool, IDirect3DTexture9** texture,
                                HANDLE* shared) = 0;
  virtual HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                     IDirect3DVertexBuffer9** buffer, HANDLE* shared) = 0;
  virtual HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                    IDirect3DIndexBuffer9** buffer, HANDLE* shared) = 0;

  virtual HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) = 0;
  virtual HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) = 0;
  virtual HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) = 0;
  virtual HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) = 0;
  // The whole render target, since nothing here sets another viewport.
  virtual HRESULT GetViewport(D3DVIEWPORT9* viewport) = 0;
  virtual HRESULT SetMaterial(const D3DMATERIAL9* material) = 0;
  virtual HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) = 0;
  virtual HRESULT SetFVF(DWORD fvf) = 0;
  virtual HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset,
                                  UINT stride) = 0;
  virtual HRESULT SetIndices(IDirect3DIndexBuffer9* buffer) = 0;

  virtual HRESULT Clear(DWORD rect_count, const D3DRECT* rects, DWORD flags, D3DCOLOR color,
                        float z, DWORD stencil) = 0;
  virtual HRESULT BeginScene() = 0;
  virtual HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT base_vertex, UINT min_index,
                                       UINT vertex_count, UINT start_index,
                                       UINT primitive_count) = 0;
  virtual HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitive_count,
                                  const void* vertices, UINT stride) = 0;
  virtual HRESULT EndScene() = 0;
  virtual HRESULT Present(const RECT* source, const RECT* dest, HWND window,
                          const void* dirty_region) = 0;
  // The back buffer becomes the render target again. Render-target textures should be released
  // first, as Direct3D requires; those that are not stay usable here.
  virtual HRESULT Reset(D3DPRESENT_PARAMETERS* parameters) = 0;

  // Linux addition for headless capture: the back buffer as rows of RGBA bytes, top row first.
  // Call it after EndScene and before Present.
  virtual HRESULT read_back_buffer(UINT* width, UINT* height, std::vector<std::uint8_t>* rgba) = 0;

 protected:
  ~IDirect3DDevice9() = default;
};

class IDirect3D9 {
 public:
  virtual DWORD Release() = 0;
  virtual HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) = 0;
  virtual HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focus_window,
                               DWORD behavior_flags, D3DPRESENT_PARAMETERS* parameters,
                               IDirect3DDevice9** device) = 0;

 protected:
  ~IDirect3D9() = default;
};

// Null when OpenGL 3.3 cannot be had at all.
IDirect3D9* Direct3DCreate9(UINT sdk_version);

// Linux additions for benchmarks and tests. The OpenGL device batches by default: draws between
// BeginScene and EndScene are recorded and submitted in order as instanced draws, before any
// state change that would alter them and at EndScene. Immediate makes one GL call per draw.
enum class DrawSubmission { batched, immediate };
// D3DERR_INVALIDCALL for a device that is not the OpenGL one.
HRESULT set_draw_submission(IDirect3DDevice9* device, DrawSubmission submission);

// What the last scene (since BeginScene) asked for and what reached GL.
struct DrawCounts {
  UINT draws = 0;          // DrawIndexedPrimitive and DrawPrimitiveUP calls accepted
  UINT gl_draw_calls = 0;  // GL draw calls made for them
  std::uint64_t triangles = 0;  // triangles in those GL draw calls
};
HRESULT get_draw_counts(IDirect3DDevice9* device, DrawCounts* counts);

}  // namespace zelo
