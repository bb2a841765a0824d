// The GL-free device: the same answers as the GL device, every call in its log, and resources
// that live in memory until released.
#include "platform/d3d9/null/device.h"

#include <cstring>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "gl_device.h"

namespace zelo::test {
namespace {

// Records the name of every call the null device reports and answers S_OK to each; the log test
// compares this list, duplicates and refused calls included.
class CallNames final : public DeviceCallLog {
 public:
  HRESULT called(const DeviceCall& call) override {
    names.push_back(call.name);
    return S_OK;
  }
  std::vector<std::string> names;
};

// Matches D3DFVF_XYZ, three floats, so sizeof(Vertex) is the 12-byte stride handed to
// SetStreamSource.
struct Vertex {
  float x, y, z;
};

// The calls of one step, on either device; its results in order.
using Step = std::function<std::vector<HRESULT>(IDirect3DDevice9*)>;

// A square's buffers made, filled and bound; what each call answered.
std::vector<HRESULT> bind_square(IDirect3DDevice9* d, IDirect3DVertexBuffer9** vb,
                                 IDirect3DIndexBuffer9** ib) {
  // Four corners and two triangles over them, 0-1-2 and 0-2-3; the draws in the steps ask for 4
  // vertices and 2 primitives to match.
  const Vertex vertices[] = {{-1, 1, 0.5f}, {1, 1, 0.5f}, {1, -1, 0.5f}, {-1, -1, 0.5f}};
  const WORD indices[] = {0, 1, 2, 0, 2, 3};
  std::vector<HRESULT> r;
  // Sizes come from the arrays: 4 vertices of 12 bytes give 48, and 6 16-bit indices give 12.
  r.push_back(d->CreateVertexBuffer(sizeof vertices, 0, D3DFVF_XYZ, D3DPOOL_MANAGED, vb, nullptr));
  r.push_back(d->CreateIndexBuffer(sizeof indices, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, ib, nullptr));
  void* data = nullptr;
  r.push_back((*vb)->Lock(0, 0, &data, 0));
  std::memcpy(data, vertices, sizeof vertices);
  r.push_back((*vb)->Unlock());
  r.push_back((*ib)->Lock(0, 0, &data, 0));
  std::memcpy(data, indices, sizeof indices);
  r.push_back((*ib)->Unlock());
  // Binding comes after both buffers hold their data; the device's bindings keep references, which
  // the live-resource test relies on once the caller releases its own.
  r.push_back(d->SetFVF(D3DFVF_XYZ));
  r.push_back(d->SetStreamSource(0, *vb, 0, sizeof(Vertex)));
  r.push_back(d->SetIndices(*ib));
  return r;
}

// Adds a null device reporting into log beside the GL device the base fixture provides as device;
// log is declared first, so it is built before and destroyed after the device that holds its
// address.
class NullDeviceTest : public GlDeviceTest {
 protected:
  CallNames log;
  NullDevice null_device{&log};
};

// The GL device is the oracle: the GL-free one shares its checks and its state.
TEST_F(NullDeviceTest, AnswersEveryCallAsTheGlDeviceDoes) {
  // Each step makes the same calls in the same order on each device, so every answer, and every
  // value read back, must agree.
  const struct {
    const char* name;
    Step step;
  } steps[] = {
      {"textures of no size, too large, or on another stage",
       [](IDirect3DDevice9* d) {
         // Width 0 and width 1<<20 are the sizes probed, and stage 1 is the stage other than 0.
         IDirect3DTexture9* t = nullptr;
         return std::vector<HRESULT>{
             d->CreateTexture(0, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr),
             d->CreateTexture(1u << 20, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr),
             d->SetTexture(1, nullptr)};
       }},
      {"render states set and read back, one past the table refused",
       [](IDirect3DDevice9* d) {
         DWORD cull = 0;
         // The same cull mode is set twice, so a repeated value must be answered alike; state 256
         // is the one past the table.
         std::vector<HRESULT> r{d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE),
                                d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE),
                                d->GetRenderState(D3DRS_CULLMODE, &cull),
                                d->SetRenderState(static_cast<D3DRENDERSTATETYPE>(256), 1)};
         // The value read back rides in the result list, so the two devices must store the state,
         // not merely accept it.
         r.push_back(static_cast<HRESULT>(cull));
         return r;
       }},
      {"scenes that do not nest, draws out of range",
       [](IDirect3DDevice9* d) {
         IDirect3DVertexBuffer9* vb = nullptr;
         IDirect3DIndexBuffer9* ib = nullptr;
         // EndScene with no scene open, then a second BeginScene inside the first.
         std::vector<HRESULT> r{d->EndScene(), d->BeginScene(), d->BeginScene()};
         for (HRESULT h : bind_square(d, &vb, &ib)) r.push_back(h);
         // The first draw covers indices 0 to 5; starting at 3, two triangles need indices 3 to 8,
         // past the six in the buffer; the third draw uses the type after triangle list.
         r.push_back(d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2));
         r.push_back(d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 3, 2));
         r.push_back(d->DrawIndexedPrimitive(static_cast<D3DPRIMITIVETYPE>(D3DPT_TRIANGLELIST + 1), 0, 0, 4, 0, 2));
         r.push_back(d->EndScene());
         // Both bindings are cleared before the buffers are released, so the last draw runs with
         // nothing bound.
         r.push_back(d->SetStreamSource(0, nullptr, 0, 0));
         r.push_back(d->SetIndices(nullptr));
         vb->Release();
         ib->Release();
         r.push_back(d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2));
         return r;
       }},
      {"matrices of the three kinds and no other, set and read back",
       [](IDirect3DDevice9* d) {
         D3DMATRIX m{};
         std::vector<HRESULT> r{d->SetTransform(D3DTS_WORLD, &m),
                                d->SetTransform(D3DTS_VIEW, &m),
                                d->SetTransform(D3DTS_PROJECTION, &m),
                                d->SetTransform(static_cast<D3DTRANSFORMSTATETYPE>(1), &m),
                                d->SetTransform(D3DTS_WORLD, nullptr)};
         // Each kind gets its own mark in m[3][2], 1, 2 and 3, so reading them back shows the
         // kinds are stored apart; the cast carries 1, 2 and 3 into the result list.
         float mark = 1.0f;
         for (D3DTRANSFORMSTATETYPE kind : {D3DTS_WORLD, D3DTS_VIEW, D3DTS_PROJECTION}) {
           m.m[3][2] = mark++;
           d->SetTransform(kind, &m);
         }
         for (D3DTRANSFORMSTATETYPE kind : {D3DTS_WORLD, D3DTS_VIEW, D3DTS_PROJECTION}) {
           D3DMATRIX read{};
           r.push_back(d->GetTransform(kind, &read));
           r.push_back(static_cast<HRESULT>(read.m[3][2]));
         }
         r.push_back(d->GetTransform(static_cast<D3DTRANSFORMSTATETYPE>(1), &m));
         r.push_back(d->GetTransform(D3DTS_VIEW, nullptr));
         r.push_back(d->GetViewport(nullptr));
         return r;
       }},
      {"a texture drawn into: refusals, its viewport, draws refused while it is sampled",
       [](IDirect3DDevice9* d) {
         IDirect3DTexture9* t = nullptr;
         IDirect3DSurface9 *s = nullptr, *back = nullptr, *current = nullptr;
         IDirect3DVertexBuffer9* vb = nullptr;
         IDirect3DIndexBuffer9* ib = nullptr;
         D3DLOCKED_RECT locked{};
         D3DVIEWPORT9 viewport{};
         // Besides the calls the step goes on to use, it tries a render target in the managed
         // pool, level 1 of a one-level texture, back buffer 1, target slot 1 and a null target.
         std::vector<HRESULT> r{
             d->CreateTexture(8, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr),
             d->CreateTexture(8, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &t, nullptr),
             t->LockRect(0, &locked, nullptr, 0), t->GetSurfaceLevel(1, &s), t->GetSurfaceLevel(0, &s),
             d->GetBackBuffer(0, 1, D3DBACKBUFFER_TYPE_MONO, &back),
             d->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), d->SetRenderTarget(1, s),
             d->SetRenderTarget(0, nullptr), d->SetRenderTarget(0, s), d->GetRenderTarget(1, &current),
             d->GetRenderTarget(0, &current), d->GetViewport(&viewport)};
         // true goes in as 1, so both devices must give back the very surface just set.
         r.push_back(current == s);
         // Packs the viewport into one number: the 8 by 4 target gives 8*100+4 = 804.
         r.push_back(static_cast<HRESULT>(viewport.Width * 100 + viewport.Height));
         r.push_back(d->SetDepthStencilSurface(nullptr));
         for (HRESULT h : bind_square(d, &vb, &ib)) r.push_back(h);
         r.push_back(d->BeginScene());
         // The first draw samples the texture it renders into; the second, after the texture is
         // unbound, does not.
         r.push_back(d->SetTexture(0, t));
         r.push_back(d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2));
         r.push_back(d->SetTexture(0, nullptr));
         r.push_back(d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2));
         r.push_back(d->EndScene());
         // The back buffer is put back and the buffers unbound before any held reference is
         // released.
         r.push_back(d->SetRenderTarget(0, back));
         r.push_back(d->SetStreamSource(0, nullptr, 0, 0));
         r.push_back(d->SetIndices(nullptr));
         // One Release for each reference the step was handed, by GetRenderTarget,
         // GetSurfaceLevel, GetBackBuffer, CreateTexture and the two buffer creations.
         for (IDirect3DResource9* held : std::initializer_list<IDirect3DResource9*>{current, s, back, t, vb, ib}) {
           held->Release();
         }
         return r;
       }},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.name);
    // device is the GL device from the base fixture.
    EXPECT_EQ(s.step(&null_device), s.step(device));
  }
}

TEST_F(NullDeviceTest, ItsLogSeesEveryCallInOrderEvenThoseThatChangeNothing) {
  null_device.SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  null_device.SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  null_device.BeginScene();
  null_device.DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2);  // refused, still seen
  null_device.EndScene();
  null_device.Present(nullptr, nullptr, nullptr, nullptr);
  // The exact order is checked, with both SetRenderState calls present although the second changes
  // nothing.
  EXPECT_EQ(log.names, (std::vector<std::string>{"SetRenderState", "SetRenderState",
                                                 "BeginScene", "DrawIndexedPrimitive",
                                                 "EndScene", "Present"}));
}

TEST_F(NullDeviceTest, ResourcesLiveInMemoryUntilTheirLastReferenceGoes) {
  IDirect3DVertexBuffer9* vb = nullptr;
  IDirect3DIndexBuffer9* ib = nullptr;
  bind_square(&null_device, &vb, &ib);
  EXPECT_EQ(null_device.live_resources(), 2);
  vb->Release();
  ib->Release();
  // The caller's references are gone, but the stream and index bindings still hold both buffers.
  EXPECT_EQ(null_device.live_resources(), 2) << "still bound";
  null_device.SetStreamSource(0, nullptr, 0, 0);
  null_device.SetIndices(nullptr);
  // Unbinding drops the last references, so both buffers are freed.
  EXPECT_EQ(null_device.live_resources(), 0);
}

// What a dancer's level of detail is measured against: the viewport of the size asked for, not
// the size the device started with.
TEST_F(NullDeviceTest, ItsBackBufferIsTheSizeItWasMadeWith) {
  D3DPRESENT_PARAMETERS parameters{};
  parameters.BackBufferWidth = 320;
  parameters.BackBufferHeight = 200;
  // NullDirect3D is built over null_device; the 320 by 200 asked for must be the viewport of the
  // device it makes, even after direct3d is released.
  IDirect3D9* direct3d = new NullDirect3D(&null_device);
  IDirect3DDevice9* made = nullptr;
  ASSERT_EQ(direct3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr, 0, &parameters, &made), S_OK);
  direct3d->Release();
  D3DVIEWPORT9 viewport{};
  ASSERT_EQ(made->GetViewport(&viewport), S_OK);
  EXPECT_EQ(std::tie(viewport.Width, viewport.Height), std::make_tuple(320u, 200u));
}

// A texture's surface is counted with it, as Direct3D counts them.
TEST_F(NullDeviceTest, ATargetLivesWhileItsSurfaceOrTheDeviceHoldsIt) {
  IDirect3DTexture9* t = nullptr;
  IDirect3DSurface9 *s = nullptr, *back = nullptr;
  ASSERT_EQ(null_device.CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &t, nullptr), S_OK);
  // Taken after creation, so the later counts compare against whatever the texture itself adds.
  const int made = null_device.live_resources();
  ASSERT_EQ(t->GetSurfaceLevel(0, &s), S_OK);
  EXPECT_EQ(t->Release(), 1u) << "its surface holds it";
  ASSERT_EQ(null_device.SetRenderTarget(0, s), S_OK);
  EXPECT_EQ(s->Release(), 1u) << "the device holds it";
  EXPECT_EQ(null_device.live_resources(), made);
  ASSERT_EQ(null_device.GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), S_OK);
  ASSERT_EQ(null_device.SetRenderTarget(0, back), S_OK);
  // Moving the target to the back buffer drops the device's hold on the surface, its last
  // reference, so the texture goes with it; the back buffer held here is not counted.
  EXPECT_EQ(null_device.live_resources(), 0);
  EXPECT_NE(back->Release(), 0u) << "the device keeps its back buffer";
}

// What the impostor atlas saves and puts back.
TEST_F(NullDeviceTest, TheDepthSurfaceReadsBackWithAReferenceAndNoneOnceUnset) {
  IDirect3DSurface9 *depth = nullptr, *read = nullptr, *none = nullptr;
  ASSERT_EQ(null_device.CreateDepthStencilSurface(8, 8, D3DFMT_D16, D3DMULTISAMPLE_NONE, 0, false, &depth, nullptr), S_OK);
  ASSERT_EQ(null_device.SetDepthStencilSurface(depth), S_OK);
  // A null out-pointer is refused even while a depth surface is set.
  EXPECT_EQ(null_device.GetDepthStencilSurface(nullptr), D3DERR_INVALIDCALL);
  ASSERT_EQ(null_device.GetDepthStencilSurface(&read), S_OK);
  EXPECT_EQ(read, depth);
  EXPECT_EQ(depth->Release(), 2u) << "the device and the one read back hold it";
  ASSERT_EQ(null_device.SetDepthStencilSurface(nullptr), S_OK);
  // With no depth surface set, the answer is D3DERR_NOTFOUND and none holds nullptr.
  EXPECT_EQ(null_device.GetDepthStencilSurface(&none), D3DERR_NOTFOUND);
  EXPECT_EQ(none, nullptr);
  // read held the last reference, so the surface is freed and nothing is live.
  EXPECT_EQ(read->Release(), 0u);
  EXPECT_EQ(null_device.live_resources(), 0);
}

}  // namespace
}  // namespace zelo::test
