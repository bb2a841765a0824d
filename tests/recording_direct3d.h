// A Direct3D object that hands out a given test device as its one device, so a RenderDevice (and
// with it a Saver) can be built on a device that records instead of drawing.
#pragma once

#include "platform/d3d9/d3d9.h"

namespace zelo::test {

class RecordingDirect3D final : public IDirect3D9 {
 public:
  explicit RecordingDirect3D(IDirect3DDevice9* device) : device_(device) {}
  DWORD Release() override {
    delete this;
    return 0;
  }
  HRESULT GetAdapterDisplayMode(UINT, D3DDISPLAYMODE* mode) override {
    *mode = {640, 480, 60, D3DFMT_X8R8G8B8};
    return S_OK;
  }
  HRESULT CreateDevice(UINT, D3DDEVTYPE, HWND, DWORD, D3DPRESENT_PARAMETERS*,
                       IDirect3DDevice9** device) override {
    *device = device_;
    return S_OK;
  }

 private:
  ~RecordingDirect3D() = default;
  IDirect3DDevice9* device_;
};

}  // namespace zelo::test
