// The one Direct3D 9 device of the saver, its presentation parameters, its 16-bit depth buffer
// and the fixed render states every scene relies on; and the status font made beside it.
#pragma once

#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/font.h"
#include "platform/win32/com_ptr.h"

namespace zelo {

class RenderDevice {
 public:
  // Never fails outright: when no device can be had, device() is null.
  RenderDevice(HWND window, unsigned width, unsigned height, unsigned windowed);
  // The same on a given Direct3D object, which it takes over (tests pass one that records).
  RenderDevice(HWND window, unsigned width, unsigned height, unsigned windowed, IDirect3D9* d3d);
  RenderDevice(const RenderDevice&) = delete;
  RenderDevice& operator=(const RenderDevice&) = delete;

  unsigned width() const { return width_; }
  unsigned height() const { return height_; }
  IDirect3DDevice9* device() const { return device_.get(); }
  // The parameters the device was made with, kept for Reset.
  D3DPRESENT_PARAMETERS* present_parameters() { return &present_parameters_; }
  bool has_depth_surface() const { return static_cast<bool>(depth_surface_); }
  // New back and depth buffers of the given size, for a window whose owner resized it.
  bool resize(unsigned width, unsigned height);

 private:
  void create_device(HWND window);
  void create_depth_buffer();
  void set_fixed_render_states();

  unsigned width_;
  unsigned height_;
  // Released in reverse: the depth surface, the Direct3D object, the device.
  ComPtr<IDirect3DDevice9> device_;
  ComPtr<IDirect3D9> d3d_;
  ComPtr<IDirect3DSurface9> depth_surface_;
  D3DPRESENT_PARAMETERS present_parameters_{};
};

struct StatusFont {
  bool gdi_font_created = false;  // false: the saver cannot show its status line and ends
  ComPtr<ID3DXFont> font;         // may be null even when the GDI font was made
};

// The status line's font: the desktop's default face, 24 pixels high.
StatusFont create_status_font(IDirect3DDevice9* device);

}  // namespace zelo
