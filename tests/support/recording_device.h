// A device that draws nothing and records the calls made on it, for tests that need to see
// what the show asks of the device. Results can be set per call name to simulate failures.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/d3d9/d3d9.h"

namespace zelo::test {

// One recorded call. Fields that a call does not use keep their zero defaults.
struct DeviceCall {
  std::string name;
  DWORD state = 0;  // transform or render-state slot, texture stage, subset start
  DWORD value = 0;  // render-state value, primitive count
  D3DMATRIX matrix{};
  D3DMATERIAL9 material{};
  const void* object = nullptr;  // texture or surface
};

class RecordingDevice : public IDirect3DDevice9 {
 public:
  std::vector<DeviceCall> calls;
  // A result set here applies to every call of that name, and a call that fails is still recorded.
  std::map<std::string, HRESULT> results;  // calls not named here succeed

  // Copies of the calls with this name, in the order they were made; empty when there are none.
  std::vector<DeviceCall> named(const std::string& name) const {
    std::vector<DeviceCall> found;
    for (const DeviceCall& c : calls)
      if (c.name == name) found.push_back(c);
    return found;
  }

  // The result recorded for "Release" comes back converted to DWORD.
  DWORD Release() override { return record({"Release"}); }
  // The create calls record and return a result but leave their out-pointer untouched;
  // MemoryDevice fills it after a success here.
  HRESULT CreateDepthStencilSurface(UINT, UINT, D3DFORMAT, D3DMULTISAMPLE_TYPE, DWORD, BOOL,
                                    IDirect3DSurface9**, HANDLE*) override {
    return record({"CreateDepthStencilSurface"});
  }
  HRESULT SetDepthStencilSurface(IDirect3DSurface9* s) override {
    return record({"SetDepthStencilSurface", 0, 0, {}, {}, s});
  }
  HRESULT CreateTexture(UINT, UINT, UINT, DWORD, D3DFORMAT, D3DPOOL, IDirect3DTexture9**,
                        HANDLE*) override {
    return record({"CreateTexture"});
  }
  HRESULT CreateVertexBuffer(UINT, DWORD, DWORD, D3DPOOL, IDirect3DVertexBuffer9**,
                             HANDLE*) override {
    return record({"CreateVertexBuffer"});
  }
  HRESULT CreateIndexBuffer(UINT, DWORD, D3DFORMAT, D3DPOOL, IDirect3DIndexBuffer9**,
                            HANDLE*) override {
    return record({"CreateIndexBuffer"});
  }
  // Keeps the latest value per state so that GetRenderState can return it, then logs the call.
  HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override {
    render_states[state] = value;
    return record({"SetRenderState", static_cast<DWORD>(state), value});
  }
  // This call is not recorded and always succeeds. A state never set reads 0, because the map
  // inserts a default.
  HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override {
    *value = render_states[state];
    return S_OK;
  }
  // The matrix is copied, so it stays readable after the caller's copy is gone; `m` must not be
  // null.
  HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* m) override {
    return record({"SetTransform", static_cast<DWORD>(state), 0, *m});
  }
  HRESULT SetMaterial(const D3DMATERIAL9* m) override {
    return record({"SetMaterial", 0, 0, {}, *m});
  }
  HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture9* t) override {
    return record({"SetTexture", stage, 0, {}, {}, t});
  }
  HRESULT SetFVF(DWORD fvf) override { return record({"SetFVF", 0, fvf}); }
  HRESULT SetStreamSource(UINT, IDirect3DVertexBuffer9* b, UINT, UINT) override {
    return record({"SetStreamSource", 0, 0, {}, {}, b});
  }
  HRESULT SetIndices(IDirect3DIndexBuffer9* b) override {
    return record({"SetIndices", 0, 0, {}, {}, b});
  }
  // The clear flags go in `state` and the colour in `value`.
  HRESULT Clear(DWORD, const D3DRECT*, DWORD flags, D3DCOLOR color, float, DWORD) override {
    return record({"Clear", flags, color});
  }
  HRESULT BeginScene() override { return record({"BeginScene"}); }
  // Only the start index and primitive count are kept; MemoryDevice records the other arguments.
  HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE, INT, UINT, UINT, UINT start,
                               UINT count) override {
    return record({"DrawIndexedPrimitive", start, count});
  }
  HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE, UINT count, const void*, UINT) override {
    return record({"DrawPrimitiveUP", 0, count});
  }
  HRESULT EndScene() override { return record({"EndScene"}); }
  HRESULT Present(const RECT*, const RECT*, HWND, const void*) override {
    return record({"Present"});
  }
  HRESULT Reset(D3DPRESENT_PARAMETERS*) override { return record({"Reset"}); }
  // Produces no pixels: the size comes back as zero and rgba as empty, with whatever result is
  // set.
  HRESULT read_back_buffer(UINT* width, UINT* height, std::vector<std::uint8_t>* rgba) override {
    *width = *height = 0;
    rgba->clear();
    return record({"read_back_buffer"});
  }

 private:
  // The result is looked up before `call` is moved into the list, while call.name is still intact.
  HRESULT record(DeviceCall call) {
    const auto it = results.find(call.name);
    calls.push_back(std::move(call));
    return it == results.end() ? S_OK : it->second;
  }
  // Holds values written by SetRenderState for GetRenderState to read.
  std::map<D3DRENDERSTATETYPE, DWORD> render_states;
};

}  // namespace zelo::test
