// The offscreen GL device fixture.
#include "gl_device.h"

namespace zelo::test {

// An ASSERT failure returns from SetUp at once and leaves the later pointers null; TearDown
// releases only those that are set.
void GlDeviceTest::SetUp() {
  ASSERT_NE(window, nullptr);
  d3d = Direct3DCreate9(D3D_SDK_VERSION);
  ASSERT_NE(d3d, nullptr);
  D3DDISPLAYMODE mode{};
  ASSERT_EQ(d3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode), S_OK);
  D3DPRESENT_PARAMETERS parameters{};
  parameters.BackBufferWidth = width;
  parameters.BackBufferHeight = height;
  // The back buffer takes the adapter's current display format, as read by GetAdapterDisplayMode
  // just above.
  parameters.BackBufferFormat = mode.Format;
  parameters.BackBufferCount = 1;
  parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
  parameters.hDeviceWindow = window;
  parameters.Windowed = true;
  parameters.PresentationInterval = D3DPRESENT_INTERVAL_ONE;
  ASSERT_EQ(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                              D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MULTITHREADED,
                              &parameters, &device),
            S_OK);
  ASSERT_EQ(device->CreateDepthStencilSurface(width, height, D3DFMT_D16, D3DMULTISAMPLE_NONE, 0,
                                              false, &depth, nullptr),
            S_OK);
  // Depth testing is on and fixed-function lighting off, so the colours read back are not changed
  // by lights.
  device->SetDepthStencilSurface(depth);
  device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
  device->SetRenderState(D3DRS_LIGHTING, false);
}

// Releases in the reverse order of creation and skips any pointer that a failed SetUp left null.
void GlDeviceTest::TearDown() {
  if (depth) depth->Release();
  if (device) device->Release();
  if (d3d) d3d->Release();
}

void GlDeviceTest::read_back() {
  UINT w = 0, h = 0;
  // The asserts on size let pixel() index rgba as a 64 x 48 image.
  ASSERT_EQ(device->read_back_buffer(&w, &h, &rgba), S_OK);
  ASSERT_EQ(w, width);
  ASSERT_EQ(h, height);
}

Rgb GlDeviceTest::pixel(UINT x, UINT y) const {
  // Four bytes a pixel in rows of `width` pixels: (10, 2) gives (2 * 64 + 10) * 4 = 552. Alpha at
  // at + 3 is dropped.
  const std::size_t at = (std::size_t{y} * width + x) * 4;
  return {rgba[at], rgba[at + 1], rgba[at + 2]};
}

}  // namespace zelo::test
