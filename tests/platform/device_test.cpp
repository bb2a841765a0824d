// The OpenGL device draws what Direct3D 9 would: clear colour, point-sampled textures, depth
// order, counter-clockwise culling, screen-space blended quads, textures drawn into. Checked by
// reading pixels back.
#include <cstring>
#include <tuple>
#include <vector>

#include <epoxy/gl.h>

#include "gl_device.h"

namespace zelo::test {
namespace {

// D3DCOLOR packs ARGB in one word, so 0xFF0000FF is opaque blue.
constexpr D3DCOLOR blue = 0xFF0000FF;
constexpr D3DCOLOR red = 0xFFFF0000;
constexpr D3DCOLOR yellow = 0xFFFFFF00;

// Fields follow the order the FVF sets them: position, then one texture coordinate pair.
struct Vertex {  // D3DFVF_XYZ | D3DFVF_TEX1
  float x, y, z, u, v;
};

struct ScreenVertex {  // D3DFVF_XYZRHW | D3DFVF_DIFFUSE
  float x, y, z, rhw;
  D3DCOLOR colour;
};

class DeviceTest : public GlDeviceTest {
 protected:
  // Releases everything the helpers recorded before the base class's TearDown runs.
  void TearDown() override {
    for (IDirect3DResource9* r : resources) r->Release();
    GlDeviceTest::TearDown();
  }

  // Indexed triangles with identity transforms, so positions are clip-space x, y and depth z.
  void draw(const std::vector<Vertex>& vertices, const std::vector<WORD>& indices) {
    IDirect3DVertexBuffer9* vb = nullptr;
    IDirect3DIndexBuffer9* ib = nullptr;
    const UINT vb_size = static_cast<UINT>(vertices.size() * sizeof(Vertex));
    const UINT ib_size = static_cast<UINT>(indices.size() * sizeof(WORD));
    ASSERT_EQ(device->CreateVertexBuffer(vb_size, 0, D3DFVF_XYZ | D3DFVF_TEX1, D3DPOOL_MANAGED, &vb, nullptr), S_OK);
    ASSERT_EQ(device->CreateIndexBuffer(ib_size, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib, nullptr), S_OK);
    // Recorded before the locks so a failed lock assertion still leaves them for TearDown to
    // release.
    resources.push_back(vb);
    resources.push_back(ib);
    void* data = nullptr;
    ASSERT_EQ(vb->Lock(0, 0, &data, 0), S_OK);
    std::memcpy(data, vertices.data(), vb_size);
    vb->Unlock();
    ASSERT_EQ(ib->Lock(0, 0, &data, 0), S_OK);
    std::memcpy(data, indices.data(), ib_size);
    ib->Unlock();
    // The FVF, stream and indices stay set after this call; RefusesWhatItCannotDo draws again with
    // them.
    device->SetFVF(D3DFVF_XYZ | D3DFVF_TEX1);
    device->SetStreamSource(0, vb, 0, sizeof(Vertex));
    device->SetIndices(ib);
    // Base vertex 0, vertices 0..size-1, starting at index 0, one triangle per three indices.
    ASSERT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0,
                                           static_cast<UINT>(vertices.size()), 0,
                                           static_cast<UINT>(indices.size() / 3)),
              S_OK);
  }

  // A square from (x0, y0) to (x1, y1) in clip space at depth z, texture corners (0,0)-(1,1)
  // with v = 0 at the top.
  void draw_square(float x0, float y0, float x1, float y1, float z) {
    // Vertex 0 is the top-left corner (x0, y1) with uv (0, 0); triangles 0-1-2 and 0-2-3 split the
    // square along its diagonal.
    draw({{x0, y1, z, 0, 0}, {x1, y1, z, 1, 0}, {x1, y0, z, 1, 1}, {x0, y0, z, 0, 1}},
         {0, 1, 2, 0, 2, 3});  // clockwise on screen: the front face
  }

  IDirect3DTexture9* texture(UINT w, UINT h, const std::vector<D3DCOLOR>& texels) {
    IDirect3DTexture9* t = nullptr;
    // EXPECT rather than ASSERT, since gtest's ASSERT can only return from a void function.
    EXPECT_EQ(device->CreateTexture(w, h, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr), S_OK);
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(t->LockRect(0, &locked, nullptr, 0), S_OK);
    for (UINT y = 0; y < h; ++y) {
      // Copied row by row through Pitch, which may exceed w * 4; texels is read as w entries a
      // row, so it must hold w * h.
      std::memcpy(static_cast<std::uint8_t*>(locked.pBits) + y * locked.Pitch, &texels[y * w], w * 4);
    }
    t->UnlockRect(0);
    resources.push_back(t);
    return t;
  }

  void begin(D3DCOLOR clear = blue) {
    // Depth is cleared to 1.0, the far end, so the squares these tests draw at z below 1 are not
    // hidden by the cleared buffer.
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, clear, 1.0f, 0);
    ASSERT_EQ(device->BeginScene(), S_OK);
  }

  void end() {
    ASSERT_EQ(device->EndScene(), S_OK);
    // pixel() reads the copy made here, not the live back buffer.
    read_back();
  }

  // A 64 x 64 render-target texture and its surface, both released at the end.
  IDirect3DTexture9* render_target(IDirect3DSurface9** surface) {
    IDirect3DTexture9* t = nullptr;
    // Default pool, as Direct3D asks of render targets; a managed-pool request is refused in a
    // later test.
    EXPECT_EQ(device->CreateTexture(64, 64, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &t, nullptr), S_OK);
    EXPECT_EQ(t->GetSurfaceLevel(0, surface), S_OK);
    resources.push_back(t);
    // GetSurfaceLevel hands back its own reference, so the surface is released apart from the
    // texture.
    resources.push_back(*surface);
    return t;
  }

  IDirect3DSurface9* depth_surface(UINT w, UINT h) {
    IDirect3DSurface9* s = nullptr;
    EXPECT_EQ(device->CreateDepthStencilSurface(w, h, D3DFMT_D16, D3DMULTISAMPLE_NONE, 0, false, &s, nullptr), S_OK);
    resources.push_back(s);
    return s;
  }

  // A tuple, so tests compare it with std::make_tuple in one EXPECT_EQ.
  std::tuple<DWORD, DWORD> viewport_size() {
    D3DVIEWPORT9 viewport{};
    EXPECT_EQ(device->GetViewport(&viewport), S_OK);
    return {viewport.Width, viewport.Height};
  }

  std::vector<IDirect3DResource9*> resources;
};

TEST_F(DeviceTest, ClearFillsTheBackBufferWithOpaqueBlue) {
  begin();
  end();
  // Corners, edge midpoints and centre: nine pixels spread over the whole buffer.
  for (UINT y : {0u, height / 2, height - 1})
    for (UINT x : {0u, width / 2, width - 1}) EXPECT_EQ(pixel(x, y), (Rgb{0, 0, 255}));
  // Present after the scene has ended succeeds.
  EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), S_OK);
}

TEST_F(DeviceTest, TexturedSquareShowsItsTexelsPointSampledAndUntexturedIsWhite) {
  begin();
  device->SetTexture(0, texture(2, 2, {0xFFFF0000, 0xFF00FF00, 0xFFFFFF00, 0xFF000000}));
  // The square spans pixels 0..31 across and 0..47 down, so each of the 2 x 2 texels covers a 16 x
  // 24 block.
  draw_square(-1, -1, 0, 1, 0.5f);  // left half of the screen
  device->SetTexture(0, nullptr);
  draw_square(0, -1, 1, 0, 0.5f);  // bottom-right quarter, untextured
  end();
  EXPECT_EQ(pixel(5, 5), (Rgb{255, 0, 0}));      // texel (0, 0): top left
  EXPECT_EQ(pixel(26, 5), (Rgb{0, 255, 0}));     // texel (1, 0)
  EXPECT_EQ(pixel(5, 42), (Rgb{255, 255, 0}));   // texel (0, 1)
  EXPECT_EQ(pixel(26, 42), (Rgb{0, 0, 0}));      // texel (1, 1)
  // (15, 23) is the last pixel of the top-left block; linear filtering would mix in its neighbours
  // there.
  EXPECT_EQ(pixel(15, 23), (Rgb{255, 0, 0}));    // just above the middle: no blending of texels
  // Without a texture, vertices that carry no colour draw white.
  EXPECT_EQ(pixel(50, 40), (Rgb{255, 255, 255}));
  // The top-right quarter is drawn by neither square and keeps the clear colour.
  EXPECT_EQ(pixel(50, 8), (Rgb{0, 0, 255}));
}

// Texels of alpha 0, 127, 128 and 255 side by side; which columns stay drawn.
TEST_F(DeviceTest, TheAlphaTestDropsFragmentsByTheirAlphaAsDirect3DComparesIt) {
  struct Case {
    bool enabled;
    D3DCMPFUNC function;
    DWORD reference;
    std::array<bool, 4> drawn;
  };
  // Alphas 0x00, 0x7F, 0x80 and 0xFF read 0, 127, 128 and 255, so GREATER 127 keeps the same two
  // columns as GREATEREQUAL 128.
  const Case cases[] = {
      {false, D3DCMP_NEVER, 128, {true, true, true, true}},
      {true, D3DCMP_ALWAYS, 128, {true, true, true, true}},
      {true, D3DCMP_NEVER, 0, {false, false, false, false}},
      {true, D3DCMP_GREATEREQUAL, 128, {false, false, true, true}},
      {true, D3DCMP_GREATER, 127, {false, false, true, true}},
      {true, D3DCMP_GREATER, 0, {false, true, true, true}},
      {true, D3DCMP_LESS, 128, {true, true, false, false}},
      {true, D3DCMP_EQUAL, 0x17F, {false, true, false, false}},  // only the low byte counts
      {true, D3DCMP_NOTEQUAL, 255, {true, true, true, false}},
  };
  IDirect3DTexture9* columns = texture(4, 1, {0x00FF0000, 0x7FFF0000, 0x80FF0000, 0xFFFF0000});
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "function " << c.function << " reference " << c.reference);
    begin();
    device->SetRenderState(D3DRS_ALPHATESTENABLE, c.enabled);
    device->SetRenderState(D3DRS_ALPHAFUNC, c.function);
    device->SetRenderState(D3DRS_ALPHAREF, c.reference);
    device->SetTexture(0, columns);
    draw_square(-1, -1, 1, 1, 0.5f);
    end();
    for (UINT column = 0; column < 4; ++column) {
      // The four texels stretch over 64 pixels, 16 each, so column * 16 + 8 is each column's
      // middle; a dropped fragment leaves the blue clear.
      EXPECT_EQ(pixel(column * 16 + 8, height / 2), c.drawn[column] ? (Rgb{255, 0, 0}) : (Rgb{0, 0, 255}))
          << "column " << column;
    }
  }
  // The alpha test is switched off again so it does not stay set after the loop.
  device->SetRenderState(D3DRS_ALPHATESTENABLE, false);
}

TEST_F(DeviceTest, NearerSurfacesHideFartherOnesInEitherDrawOrder) {
  // Both orders are drawn so the result cannot come from draw order alone.
  const std::vector<D3DCOLOR> red = {0xFFFF0000}, green = {0xFF00FF00};
  for (bool near_first : {true, false}) {
    begin();
    for (int i = 0; i < 2; ++i) {
      const bool near = (i == 0) == near_first;
      device->SetTexture(0, texture(1, 1, near ? red : green));
      // The near red square ends at clip 0.5, which is pixel column 48 and row 12 from the top;
      // the far green one covers the whole screen.
      draw_square(-1, -1, near ? 0.5f : 1.0f, near ? 0.5f : 1.0f, near ? 0.2f : 0.8f);
    }
    end();
    EXPECT_EQ(pixel(20, 30), (Rgb{255, 0, 0})) << near_first;  // both cover it: the near one
    EXPECT_EQ(pixel(60, 2), (Rgb{0, 255, 0})) << near_first;   // only the far one
  }
}

TEST_F(DeviceTest, CounterClockwiseTrianglesAreCulled) {
  struct Case {
    DWORD cull;
    bool clockwise_seen, counter_clockwise_seen;
  } cases[] = {
      {D3DCULL_CCW, true, false},
      {D3DCULL_CW, false, true},
      {D3DCULL_NONE, true, true},
  };
  for (const Case& c : cases) {
    // Set before begin and kept across both draws; D3DCULL_CCW drops the triangle wound
    // counter-clockwise on screen.
    device->SetRenderState(D3DRS_CULLMODE, c.cull);
    begin();
    // Left: clockwise on screen. Right: the same triangle wound the other way.
    draw({{-1, -1, 0.5f, 0, 0}, {-0.5f, 1, 0.5f, 0, 0}, {0, -1, 0.5f, 0, 0}}, {0, 1, 2});
    draw({{0, -1, 0.5f, 0, 0}, {1, -1, 0.5f, 0, 0}, {0.5f, 1, 0.5f, 0, 0}}, {0, 1, 2});
    end();
    // Untextured triangles draw white; (16, 40) lies inside the left triangle and (48, 40) inside
    // the right, and a culled one leaves blue.
    EXPECT_EQ(pixel(16, 40) == (Rgb{255, 255, 255}), c.clockwise_seen) << c.cull;
    EXPECT_EQ(pixel(48, 40) == (Rgb{255, 255, 255}), c.counter_clockwise_seen) << c.cull;
  }
}

TEST_F(DeviceTest, ScreenSpaceQuadsBlendTheirColourOverTheScene) {
  begin();
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, true);
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  // Depth testing is off, so only blending decides what the quad leaves.
  device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
  device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
  const D3DCOLOR half_red = 0x80FF0000;
  // Pixels 10..19 across, 4..7 down, from the top-left corner.
  const ScreenVertex quad[] = {{10, 4, 0, 1, half_red}, {20, 4, 0, 1, half_red}, {20, 8, 0, 1, half_red},
                               {10, 4, 0, 1, half_red}, {20, 8, 0, 1, half_red}, {10, 8, 0, 1, half_red}};
  // Two triangles from six vertices with rhw 1, drawn straight from memory.
  ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, quad, sizeof(ScreenVertex)), S_OK);
  end();
  const Rgb blended = pixel(15, 5);
  // Alpha 0x80 is 128/255, about 0.502: red 255 * 0.502 gives about 128 over blue 255 * 0.498,
  // about 127; the tolerance allows for rounding.
  EXPECT_NEAR(blended[0], 128, 2);
  EXPECT_EQ(blended[1], 0);
  EXPECT_NEAR(blended[2], 127, 2);
  // One pixel past each edge stays blue, so columns 10..19 and rows 4..7 are filled and the edges
  // at 20 and 8 are not.
  for (auto [x, y] : {std::pair{9u, 5u}, {20u, 5u}, {15u, 3u}, {15u, 8u}}) {
    EXPECT_EQ(pixel(x, y), (Rgb{0, 0, 255})) << x << "," << y;
  }
}

TEST_F(DeviceTest, ARetiredTextureStaysUsableWhileBound) {
  IDirect3DTexture9* t = nullptr;
  ASSERT_EQ(device->CreateTexture(1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr), S_OK);
  D3DLOCKED_RECT locked{};
  t->LockRect(0, &locked, nullptr, 0);
  *static_cast<D3DCOLOR*>(locked.pBits) = 0xFF00FF00;
  t->UnlockRect(0);
  device->SetTexture(0, t);
  // The binding holds its own reference, so this release must not free the texture before the
  // draw.
  t->Release();  // the device still holds it
  begin();
  draw_square(-1, -1, 1, 1, 0.5f);
  end();
  EXPECT_EQ(pixel(30, 30), (Rgb{0, 255, 0}));
  // Unbinding drops the device's last reference.
  device->SetTexture(0, nullptr);
}

TEST_F(DeviceTest, RefusesWhatItCannotDo) {
  IDirect3DTexture9* t = nullptr;
  // A zero width and a width of 2^20 are both refused.
  EXPECT_EQ(device->CreateTexture(0, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->CreateTexture(1u << 20, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr), D3DERR_INVALIDCALL);
  // Only stage 0 takes a texture.
  EXPECT_EQ(device->SetTexture(1, nullptr), D3DERR_INVALIDCALL);
  // EndScene outside a scene and a second BeginScene inside one are both refused.
  EXPECT_EQ(device->EndScene(), D3DERR_INVALIDCALL);
  ASSERT_EQ(device->BeginScene(), S_OK);
  EXPECT_EQ(device->BeginScene(), D3DERR_INVALIDCALL);
  // An index range past the end of the buffer is not drawn.
  draw_square(-1, -1, 1, 1, 0.5f);
  // Start index 3 with two triangles reads indices 3..8, but the buffer draw_square bound holds
  // six.
  EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 3, 2), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->EndScene(), S_OK);
}

TEST_F(DeviceTest, ResetResizesTheBackBufferAndKeepsTheRenderStates) {
  D3DVIEWPORT9 viewport{};
  // Before the Reset the viewport covers the whole 64 x 48 back buffer.
  ASSERT_EQ(device->GetViewport(&viewport), S_OK);
  EXPECT_EQ(std::tie(viewport.X, viewport.Y, viewport.Width, viewport.Height),
            std::make_tuple(0u, 0u, width, height));
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  D3DPRESENT_PARAMETERS parameters{};
  parameters.BackBufferWidth = 32;
  parameters.BackBufferHeight = 16;
  parameters.BackBufferFormat = D3DFMT_X8R8G8B8;
  parameters.PresentationInterval = D3DPRESENT_INTERVAL_ONE;
  ASSERT_EQ(device->Reset(&parameters), S_OK);
  DWORD cull = 0;
  device->GetRenderState(D3DRS_CULLMODE, &cull);
  // The cull mode set before the Reset is still set after it.
  EXPECT_EQ(cull, static_cast<DWORD>(D3DCULL_NONE));
  device->Clear(0, nullptr, D3DCLEAR_TARGET, blue, 1.0f, 0);
  UINT w = 0, h = 0;
  // The readback is RGBA, four bytes a pixel, at the new 32 x 16 size.
  ASSERT_EQ(device->read_back_buffer(&w, &h, &rgba), S_OK);
  EXPECT_EQ(w, 32u);
  EXPECT_EQ(h, 16u);
  EXPECT_EQ(rgba.size(), 32u * 16u * 4u);
  device->GetViewport(&viewport);
  // Reset also fits the viewport to the new back buffer, with depth range 0..1.
  EXPECT_EQ(std::tie(viewport.Width, viewport.Height, viewport.MinZ, viewport.MaxZ),
            std::make_tuple(32u, 16u, 0.0f, 1.0f));
}

// Drawn in one scene: into the texture under its own depth surface, a near red square over its
// top-left quarter and a far yellow one over the whole; then, on the back buffer again, the
// texture over the right half. The target's draws reach it before it is sampled.
TEST_F(DeviceTest, ATextureDrawnIntoShowsItsPictureUprightAndDepthTested) {
  IDirect3DSurface9* surface = nullptr;
  IDirect3DTexture9* target = render_target(&surface);
  IDirect3DSurface9* back = nullptr;
  ASSERT_EQ(device->GetRenderTarget(0, &back), S_OK);
  resources.push_back(back);
  const std::vector<D3DCOLOR> red_texel = {red}, yellow_texel = {yellow};
  // The back buffer is cleared red before the switch, so reading it mid-scene can be told apart
  // from the target's green.
  device->Clear(0, nullptr, D3DCLEAR_TARGET, red, 1.0f, 0);

  ASSERT_EQ(device->SetRenderTarget(0, surface), S_OK);
  EXPECT_EQ(viewport_size(), std::make_tuple(64u, 64u));
  // A 64 x 64 depth surface to match the target; the fixture's 64 x 48 one is too small for it, as
  // the next test shows.
  device->SetDepthStencilSurface(depth_surface(64, 64));
  begin(0xFF00FF00);
  device->SetTexture(0, texture(1, 1, red_texel));
  // The near red square covers the target's top-left quarter at depth 0.2; the far yellow one
  // drawn after at 0.8 must stay behind it there.
  draw_square(-1, 0, 0, 1, 0.2f);
  device->SetTexture(0, texture(1, 1, yellow_texel));
  draw_square(-1, -1, 1, 1, 0.8f);
  // Read while the target is still set and the scene still open.
  read_back();
  EXPECT_EQ(pixel(10, 20), (Rgb{255, 0, 0})) << "the back buffer is read, not the target";

  ASSERT_EQ(device->SetRenderTarget(0, back), S_OK);
  EXPECT_EQ(viewport_size(), std::make_tuple(width, height));
  // The fixture's own depth surface again, the size of the back buffer.
  device->SetDepthStencilSurface(depth);
  device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, blue, 1.0f, 0);
  device->SetTexture(0, target);
  // The target covers pixels 32..63 across, so (36, 5) samples near its top-left and (60, 5) near
  // its top-right.
  draw_square(0, -1, 1, 1, 0.5f);
  device->SetTexture(0, nullptr);
  end();
  EXPECT_EQ(pixel(36, 5), (Rgb{255, 0, 0}));     // the target's top-left quarter
  EXPECT_EQ(pixel(60, 5), (Rgb{255, 255, 0}));
  EXPECT_EQ(pixel(36, 42), (Rgb{255, 255, 0}));
  // The left half is not drawn over and keeps the blue clear.
  EXPECT_EQ(pixel(10, 20), (Rgb{0, 0, 255}));
}

TEST_F(DeviceTest, RefusesTargetsItCannotDrawIntoAndDrawsWhoseOutcomeIsUndefined) {
  IDirect3DSurface9* surface = nullptr;
  IDirect3DTexture9* target = render_target(&surface);
  IDirect3DTexture9* managed = nullptr;
  IDirect3DSurface9* plain_surface = nullptr;
  IDirect3DSurface9* out = nullptr;
  D3DLOCKED_RECT locked{};
  EXPECT_EQ(texture(1, 1, {red})->GetSurfaceLevel(0, &plain_surface), S_OK);
  resources.push_back(plain_surface);
  // Each answer is computed as the array is built, in this order, before any check runs.
  const struct {
    const char* what;
    HRESULT answer;
  } cases[] = {
      {"a target in the managed pool", device->CreateTexture(64, 64, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &managed, nullptr)},
      {"a target locked", target->LockRect(0, &locked, nullptr, 0)},
      {"a level past the one there is", target->GetSurfaceLevel(1, &out)},
      {"a second target", device->SetRenderTarget(1, surface)},
      {"the second target asked for", device->GetRenderTarget(1, &out)},
      {"no target", device->SetRenderTarget(0, nullptr)},
      {"a texture that is no target", device->SetRenderTarget(0, plain_surface)},
      {"a depth surface as the target", device->SetRenderTarget(0, depth)},
      {"a second swap chain's back buffer", device->GetBackBuffer(1, 0, D3DBACKBUFFER_TYPE_MONO, &out)},
  };
  for (const auto& c : cases) EXPECT_EQ(c.answer, D3DERR_INVALIDCALL) << c.what;

  ASSERT_EQ(device->SetRenderTarget(0, surface), S_OK);
  // With no depth surface at all the draw goes ahead.
  device->SetDepthStencilSurface(nullptr);
  ASSERT_EQ(device->BeginScene(), S_OK);
  draw_square(-1, -1, 1, 1, 0.5f);  // draws
  device->SetDepthStencilSurface(depth);  // 64 x 48: smaller than the target
  // A depth surface smaller than the target refuses the draw.
  EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2), D3DERR_INVALIDCALL);
  device->SetDepthStencilSurface(nullptr);
  device->SetTexture(0, target);  // sampled while drawn into
  // Sampling the texture being drawn into refuses the draw.
  EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2), D3DERR_INVALIDCALL);
  device->SetTexture(0, nullptr);
  // With both taken away the same draw succeeds.
  EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2), S_OK);
  EXPECT_EQ(device->EndScene(), S_OK);
}

// Direct3D wants default-pool resources released before a Reset; one still set as the target
// is let go, and the device draws into its new back buffer.
TEST_F(DeviceTest, ResetSetsTheBackBufferAsTheTargetAgain) {
  IDirect3DSurface9* surface = nullptr;
  render_target(&surface);
  ASSERT_EQ(device->SetRenderTarget(0, surface), S_OK);
  D3DPRESENT_PARAMETERS parameters{};
  parameters.BackBufferWidth = width;
  parameters.BackBufferHeight = height;
  parameters.BackBufferFormat = D3DFMT_X8R8G8B8;
  ASSERT_EQ(device->Reset(&parameters), S_OK);
  IDirect3DSurface9 *current = nullptr, *back = nullptr;
  ASSERT_EQ(device->GetRenderTarget(0, &current), S_OK);
  ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), S_OK);
  // After Reset, target 0 is the back buffer itself; both getters add a reference, released just
  // below.
  EXPECT_EQ(current, back);
  current->Release();
  back->Release();
  EXPECT_EQ(viewport_size(), std::make_tuple(width, height));
  // The red clear lands in the back buffer, which is the target again.
  begin(red);
  end();
  EXPECT_EQ(pixel(30, 30), (Rgb{255, 0, 0}));
}

// What Present left in the window: its own framebuffer, read on the device's context (an
// offscreen window keeps it after the swap), rows from the top.
std::vector<Rgb> window_pixels(int width, int height) {
  std::vector<std::uint8_t> bottom_up(static_cast<std::size_t>(width) * height * 4);
  // Framebuffer 0 is the window's own.
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottom_up.data());
  std::vector<Rgb> pixels;
  // OpenGL returns rows from the bottom, so they are walked from the last: with height 48, the
  // first row kept is GL row 47.
  for (int y = height - 1; y >= 0; --y) {
    for (int x = 0; x < width; ++x) {
      const std::uint8_t* p = &bottom_up[(static_cast<std::size_t>(y) * width + x) * 4];
      pixels.push_back({p[0], p[1], p[2]});
    }
  }
  return pixels;
}

TEST_F(DeviceTest, PresentStretchesTheBackBufferOverTheWholeWindow) {
  // For 32 x 24 stretched to 64 x 48, the colour edge falls between window columns 31 and 32, and
  // filtering blends both of them, so only columns up to 30 and from 33 are checked.
  struct Case {
    const char* name;
    UINT back_width, back_height;
    // Columns of the window that must be the left half's colour and the right half's; those
    // between are the filter's blend of the two.
    int last_left, first_right;
  } cases[] = {
      {"half the window's size, stretched", width / 2, height / 2, 30, 33},
      {"the window's size, copied exactly", width, height, 31, 32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    D3DPRESENT_PARAMETERS parameters{};
    parameters.BackBufferWidth = c.back_width;
    parameters.BackBufferHeight = c.back_height;
    parameters.BackBufferFormat = D3DFMT_X8R8G8B8;
    ASSERT_EQ(device->Reset(&parameters), S_OK);
    const D3DRECT right_half{static_cast<LONG>(c.back_width / 2), 0,
                             static_cast<LONG>(c.back_width), static_cast<LONG>(c.back_height)};
    device->Clear(0, nullptr, D3DCLEAR_TARGET, blue, 1.0f, 0);
    // Only the right half, given in back-buffer pixels, is cleared white.
    device->Clear(1, &right_half, D3DCLEAR_TARGET, 0xFFFFFFFF, 1.0f, 0);
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), S_OK);

    // Read after Present on the device's own context.
    const std::vector<Rgb> shown = window_pixels(width, height);
    int wrong = 0;
    for (int y = 0; y < static_cast<int>(height); ++y) {
      for (int x = 0; x < static_cast<int>(width); ++x) {
        const Rgb& p = shown[static_cast<std::size_t>(y) * width + x];
        // Each mismatching pixel adds one, so a failure reports one count instead of thousands of
        // messages.
        if (x <= c.last_left) wrong += p != Rgb{0, 0, 255};
        if (x >= c.first_right) wrong += p != Rgb{255, 255, 255};
      }
    }
    EXPECT_EQ(wrong, 0) << "pixels of the window not the colour of their half";
  }
}

}  // namespace
}  // namespace zelo::test
