// RenderDevice: the presentation parameters, the fixed render states, the 16-bit depth buffer,
// what happens without a usable window, and the status font drawing black text.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "call_recorder.h"
#include "render/render_device.h"
#include "test_window.h"

namespace zelo {
namespace {

class RenderDeviceTest : public ::testing::Test {
 protected:
  test::TestWindow test_window{"render_device_test", DefWindowProcA, 640, 480};
  HWND window = test_window.handle();
};

// Every field, so one set by mistake shows as well as one left out.
std::vector<std::uint64_t> fields(const D3DPRESENT_PARAMETERS& p) {
  return {p.BackBufferWidth,
          p.BackBufferHeight,
          p.BackBufferFormat,
          p.BackBufferCount,
          p.MultiSampleType,
          p.MultiSampleQuality,
          p.SwapEffect,
          reinterpret_cast<std::uintptr_t>(p.hDeviceWindow),
          static_cast<std::uint64_t>(p.Windowed),
          static_cast<std::uint64_t>(p.EnableAutoDepthStencil),
          p.AutoDepthStencilFormat,
          p.Flags,
          p.FullScreen_RefreshRateInHz,
          p.PresentationInterval};
}

// What the device is created with: the back buffer in the display mode's format, any non-zero
// windowed value passed on unchanged; the same parameters kept for Reset.
TEST_F(RenderDeviceTest, CreatesTheDeviceWithThePresentationAskedFor) {
  for (unsigned windowed : {1u, 2u}) {
    for (D3DFORMAT display : {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5}) {
      SCOPED_TRACE("windowed " + std::to_string(windowed) + ", display format " +
                   std::to_string(display));
      test::CallRecorder log;
      NullDevice device;
      RenderDevice rd(window, 320, 200, windowed, new NullDirect3D(&device, display, &log));
      ASSERT_EQ(log.named("CreateDevice").size(), 1u);
      const test::RecordedCall made = log.named("CreateDevice")[0];
      EXPECT_EQ(made.state, static_cast<DWORD>(D3DDEVTYPE_HAL)) << "device type";
      EXPECT_EQ(made.value, D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MULTITHREADED);
      EXPECT_EQ(made.window, window);
      D3DPRESENT_PARAMETERS want{};
      want.BackBufferWidth = 320;
      want.BackBufferHeight = 200;
      want.BackBufferFormat = display;
      want.BackBufferCount = 1;
      want.SwapEffect = D3DSWAPEFFECT_DISCARD;
      want.hDeviceWindow = window;
      want.Windowed = static_cast<BOOL>(windowed);
      want.PresentationInterval = D3DPRESENT_INTERVAL_ONE;
      EXPECT_EQ(fields(made.parameters), fields(want));
      EXPECT_EQ(fields(*rd.present_parameters()), fields(made.parameters));
    }
  }
}

// The real device: a back buffer of the size asked for, a depth surface, and the states every
// scene relies on, as the device itself reports them.
TEST_F(RenderDeviceTest, DrawsAtItsSizeWithTheFixedStates) {
  for (unsigned windowed : {1u, 2u}) {
    SCOPED_TRACE("windowed " + std::to_string(windowed));
    RenderDevice rd(window, 320, 200, windowed);
    ASSERT_NE(rd.device(), nullptr);
    EXPECT_TRUE(rd.has_depth_surface());
    UINT w = 0, h = 0;
    std::vector<std::uint8_t> rgba;
    ASSERT_EQ(rd.device()->read_back_buffer(&w, &h, &rgba), S_OK);
    EXPECT_EQ(std::vector<UINT>({w, h}), std::vector<UINT>({320, 200}));

    struct Expected {
      D3DRENDERSTATETYPE state;
      DWORD value;
    } states[] = {{D3DRS_LIGHTING, 0},         {D3DRS_CULLMODE, D3DCULL_CCW},
                  {D3DRS_DITHERENABLE, 1},     {D3DRS_ZENABLE, D3DZB_TRUE},
                  {D3DRS_ZWRITEENABLE, 1},     {D3DRS_AMBIENT, 0x00FFFFFF}};
    for (const Expected& e : states) {
      DWORD value = 0xDEAD;
      rd.device()->GetRenderState(e.state, &value);
      EXPECT_EQ(value, e.value) << e.state;
    }
  }
}

TEST_F(RenderDeviceTest, WithoutAWindowThereIsNoDeviceAndNothingBreaks) {
  RenderDevice none(nullptr, 640, 480, 1);
  EXPECT_EQ(none.device(), nullptr);
  EXPECT_FALSE(none.has_depth_surface());
}

// A window of no size yet is no reason for the show to have no device.
TEST_F(RenderDeviceTest, AZeroSizeStillDrawsAndPresents) {
  RenderDevice rd(window, 0, 0, 1);
  ASSERT_NE(rd.device(), nullptr);
  IDirect3DDevice9* d = rd.device();
  EXPECT_EQ(d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF0000FF, 1.0f, 0), S_OK);
  EXPECT_EQ(d->BeginScene(), S_OK);
  EXPECT_EQ(d->EndScene(), S_OK);
  EXPECT_EQ(d->Present(nullptr, nullptr, nullptr, nullptr), S_OK);
}

TEST_F(RenderDeviceTest, AResizedDeviceDrawsDepthTestedIntoItsWholeNewSize) {
  RenderDevice rd(window, 32, 24, 1);
  ASSERT_NE(rd.device(), nullptr);
  ASSERT_TRUE(rd.resize(96, 72));
  const D3DPRESENT_PARAMETERS& p = *rd.present_parameters();
  EXPECT_EQ(std::vector<unsigned>({rd.width(), rd.height(), p.BackBufferWidth, p.BackBufferHeight}),
            std::vector<unsigned>({96, 72, 96, 72}));
  IDirect3DDevice9* d = rd.device();
  d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF0000FF, 1.0f, 0);
  d->BeginScene();
  d->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
  struct ScreenVertex {
    float x, y, z, rhw;
    D3DCOLOR colour;
  };
  // A red quad over the whole new size, in front of the cleared depth: a depth buffer left at
  // the old size would keep it out of everything beyond 32 x 24.
  const D3DCOLOR red = 0xFFFF0000;
  const ScreenVertex quad[] = {{0, 0, 0.5f, 1, red},  {96, 0, 0.5f, 1, red},
                               {96, 72, 0.5f, 1, red}, {0, 0, 0.5f, 1, red},
                               {96, 72, 0.5f, 1, red}, {0, 72, 0.5f, 1, red}};
  ASSERT_EQ(d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, quad, sizeof(ScreenVertex)), S_OK);
  d->EndScene();
  UINT w = 0, h = 0;
  std::vector<std::uint8_t> rgba;
  ASSERT_EQ(d->read_back_buffer(&w, &h, &rgba), S_OK);
  ASSERT_EQ(std::vector<UINT>({w, h}), std::vector<UINT>({96, 72}));
  for (auto [x, y] : {std::pair{1u, 1u}, {94u, 70u}, {50u, 10u}}) {
    const std::uint8_t* p = &rgba[(y * w + x) * 4];
    EXPECT_EQ(std::vector<int>({p[0], p[1], p[2]}), std::vector<int>({255, 0, 0})) << x << "," << y;
  }
}

TEST_F(RenderDeviceTest, StatusFontLeavesBlackTextInItsRectangleOnly) {
  RenderDevice rd(window, 640, 480, 1);
  ASSERT_NE(rd.device(), nullptr);
  StatusFont status = create_status_font(rd.device());
  ASSERT_TRUE(status.gdi_font_created);
  ASSERT_TRUE(status.font);
  IDirect3DDevice9* d = rd.device();
  d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF0000FF, 1.0f, 0);
  d->BeginScene();
  status.font->Begin();
  RECT area{10, 10, 600, 40};
  EXPECT_GT(status.font->DrawTextA("flm 59.94 /sec, 12 sec, 100", -1, &area, DT_SINGLELINE, 0xFF000000), 0);
  status.font->End();
  d->EndScene();
  UINT w = 0, h = 0;
  std::vector<std::uint8_t> rgba;
  ASSERT_EQ(d->read_back_buffer(&w, &h, &rgba), S_OK);
  int inside = 0, outside = 0;
  for (UINT y = 0; y < h; ++y) {
    for (UINT x = 0; x < w; ++x) {
      const std::uint8_t* p = &rgba[(y * w + x) * 4];
      const bool black = p[0] == 0 && p[1] == 0 && p[2] == 0;
      const bool in_rect = x >= 10 && x < 600 && y >= 10 && y < 40;
      (in_rect ? inside : outside) += black;
    }
  }
  EXPECT_GT(inside, 150);
  EXPECT_EQ(outside, 0);
}

}  // namespace
}  // namespace zelo
