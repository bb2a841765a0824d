// Device creation: the display mode's format for the back buffer, hardware first, then software
// vertex processing, then the reference rasteriser; a separate 16-bit depth surface.
#include "render/render_device.h"

#include "platform/win32/gdi.h"

namespace zelo {

// Direct3DCreate9's result goes straight to the other constructor, which takes it over; when it is
// null, that constructor returns before making anything, so device() stays null.
RenderDevice::RenderDevice(HWND window, unsigned width, unsigned height, unsigned windowed)
    : RenderDevice(window, width, height, windowed, Direct3DCreate9(D3D_SDK_VERSION)) {}

RenderDevice::RenderDevice(HWND window, unsigned width, unsigned height, unsigned windowed,
                           IDirect3D9* d3d)
    : width_(width), height_(height), d3d_(d3d) {
  if (!d3d_) return;
  D3DDISPLAYMODE mode{};
  // If the display mode cannot be read, the object is left with no device: the back-buffer format
  // below depends on the mode.
  if (FAILED(d3d_->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode))) return;

  present_parameters_.BackBufferWidth = width;
  present_parameters_.BackBufferHeight = height;
  present_parameters_.BackBufferFormat = mode.Format;
  present_parameters_.BackBufferCount = 1;
  present_parameters_.MultiSampleType = D3DMULTISAMPLE_NONE;
  present_parameters_.SwapEffect = D3DSWAPEFFECT_DISCARD;
  present_parameters_.hDeviceWindow = window;
  present_parameters_.Windowed = static_cast<BOOL>(windowed);
  // No automatic depth buffer: create_depth_buffer makes its own 16-bit surface after the device
  // exists.
  present_parameters_.EnableAutoDepthStencil = false;
  present_parameters_.AutoDepthStencilFormat = D3DFMT_UNKNOWN;
  present_parameters_.PresentationInterval = D3DPRESENT_INTERVAL_ONE;

  create_device(window);
  if (!device_) return;
  create_depth_buffer();
  set_fixed_render_states();
}

bool RenderDevice::resize(unsigned width, unsigned height) {
  if (!device_) return false;
  // Reset is given a copy, so the stored parameters and sizes change only once Reset has
  // succeeded. A failed Reset leaves them as they were.
  D3DPRESENT_PARAMETERS resized = present_parameters_;
  resized.BackBufferWidth = width;
  resized.BackBufferHeight = height;
  if (FAILED(device_->Reset(&resized))) return false;
  present_parameters_ = resized;
  width_ = width;
  height_ = height;
  // The old depth surface is released before a new one is made at the new width_ and height_.
  depth_surface_.reset();
  create_depth_buffer();
  // Reset returns the device's render states to their defaults, so the fixed states are set again.
  set_fixed_render_states();
  return true;
}

void RenderDevice::create_device(HWND window) {
  struct Attempt {
    D3DDEVTYPE type;
    DWORD flags;
  };
  const Attempt attempts[] = {
      {D3DDEVTYPE_HAL, D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MULTITHREADED},
      {D3DDEVTYPE_HAL, D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_MULTITHREADED},
      {D3DDEVTYPE_REF, D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_MULTITHREADED},
  };
  // Attempts run in order and stop at the first device made. When all three fail, device_ stays
  // null.
  for (const Attempt& a : attempts) {
    if (SUCCEEDED(d3d_->CreateDevice(D3DADAPTER_DEFAULT, a.type, window, a.flags,
                                     &present_parameters_, device_.put()))) {
      return;
    }
  }
}

void RenderDevice::create_depth_buffer() {
  if (FAILED(device_->CreateDepthStencilSurface(width_, height_, D3DFMT_D16, D3DMULTISAMPLE_NONE,
                                                0, false, depth_surface_.put(), nullptr))) {
    // When the surface cannot be made, depth testing is not enabled here and has_depth_surface()
    // answers false.
    return;
  }
  device_->SetDepthStencilSurface(depth_surface_.get());
  device_->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
  device_->SetRenderState(D3DRS_ZWRITEENABLE, true);
}

void RenderDevice::set_fixed_render_states() {
  device_->SetRenderState(D3DRS_LIGHTING, false);
  device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
  device_->SetRenderState(D3DRS_DITHERENABLE, true);
  device_->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
  device_->SetRenderState(D3DRS_AMBIENT, 0x00FFFFFF);
}

StatusFont create_status_font(IDirect3DDevice9* device) {
  StatusFont status;
  const HFONT gdi_font =
      CreateFontA(24, 0, 0, 0, FW_DONTCARE, false, false, false, DEFAULT_CHARSET,
                  OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                  DEFAULT_PITCH | FF_DONTCARE, nullptr);
  if (gdi_font == nullptr) return status;
  // This is true once the GDI font exists, even if the D3DX font below is not made.
  status.gdi_font_created = true;
  D3DXCreateFont(device, gdi_font, status.font.put());  // null when it fails
  // The GDI font is deleted right after the call, whether the D3DX font was made or not.
  DeleteObject(gdi_font);
  return status;
}

}  // namespace zelo
