// IDirect3D9 on SDL and OpenGL: the desktop's display mode and device creation.
#include <SDL2/SDL.h>

#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/gl/device.h"
#include "platform/win32/sdl_window.h"

namespace zelo {

namespace {

class GlDirect3D final : public IDirect3D9 {
 public:
  DWORD Release() override {
    delete this;
    return 0;
  }

  HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) override {
    if (adapter != D3DADAPTER_DEFAULT || mode == nullptr) return D3DERR_INVALIDCALL;
    SDL_DisplayMode desktop;
    if (!sdl_video_ready() || SDL_GetDesktopDisplayMode(0, &desktop) != 0) {
      return D3DERR_NOTAVAILABLE;
    }
    mode->Width = static_cast<UINT>(desktop.w);
    mode->Height = static_cast<UINT>(desktop.h);
    mode->RefreshRate = static_cast<UINT>(desktop.refresh_rate);
    mode->Format = SDL_BITSPERPIXEL(desktop.format) == 16 ? D3DFMT_R5G6B5 : D3DFMT_X8R8G8B8;
    return S_OK;
  }

  // The hardware device type asks for an accelerated GL context, the reference type for a
  // software one (Mesa's rasteriser where there is no GPU).
  HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focus_window, DWORD,
                       D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice9** device) override {
    if (adapter != D3DADAPTER_DEFAULT || parameters == nullptr || device == nullptr) {
      return D3DERR_INVALIDCALL;
    }
    *device = nullptr;
    D3DPRESENT_PARAMETERS used = *parameters;
    if (used.hDeviceWindow == nullptr) used.hDeviceWindow = focus_window;
    GlDevice* made = GlDevice::create(used, type == D3DDEVTYPE_REF);
    if (made == nullptr) return D3DERR_NOTAVAILABLE;
    *device = made;
    return S_OK;
  }

 private:
  ~GlDirect3D() = default;
};

}  // namespace

IDirect3D9* Direct3DCreate9(UINT sdk_version) {
  return sdk_version == D3D_SDK_VERSION ? new GlDirect3D : nullptr;
}

}  // namespace zelo
