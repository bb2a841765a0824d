// A Direct3D object that hands out a given test device as its one device, so a RenderDevice (and
// with it a Saver) can be built on a device that records instead of drawing. It can report a
// display mode of any format and keep what each device was created with.
#pragma once

#include <vector>

#include "platform/d3d9/d3d9.h"

namespace zelo::test {

struct DeviceCreation {
  D3DDEVTYPE type;
  DWORD flags;
  HWND focus_window;
  D3DPRESENT_PARAMETERS parameters;
};

class RecordingDirect3D final : public IDirect3D9 {
 public:
  // `creations`, when given, must outlive this object, which its RenderDevice releases.
  explicit RecordingDirect3D(IDirect3DDevice9* device,
                             D3DFORMAT display_format = D3DFMT_X8R8G8B8,
                             std::vector<DeviceCreation>* creations = nullptr)
      : device_(device), display_format_(display_format), creations_(creations) {}
  DWORD Release() override {
    delete this;
    return 0;
  }
  HRESULT GetAdapterDisplayMode(UINT, D3DDISPLAYMODE* mode) override {
    *mode = {640, 480, 60, display_format_};
    return S_OK;
  }
  HRESULT CreateDevice(UINT, D3DDEVTYPE type, HWND focus_window, DWORD flags,
                       D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice9** device) override {
    if (creations_ != nullptr) creations_->push_back({type, flags, focus_window, *parameters});
    *device = device_;
    return S_OK;
  }

 private:
  ~RecordingDirect3D() = default;
  IDirect3DDevice9* device_;
  D3DFORMAT display_format_;
  std::vector<DeviceCreation>* creations_;
};

}  // namespace zelo::test
