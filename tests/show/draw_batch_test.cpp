// Batched submission: how a scene's draws are cut into repeating runs, and every formation on
// the shipped show data drawn both ways, pixel for pixel the same, with the status text on top.
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gl_device.h"
#include "platform/d3d9/draw_recorder.h"
#include "render/render_device.h"
#include "shipped_show.h"
#include "show/scenes.h"

namespace zelo::test {
namespace {

TEST(FindRunsTest, CutsDrawsIntoTheLongestRepetitionsInOrder) {
  struct Case {
    const char* what;
    std::vector<std::uint32_t> kinds;
    std::size_t max_period;
    std::vector<DrawRun> runs;
  } cases[] = {
      {"nothing", {}, 8, {}},
      {"background, then a figure pattern three times",
       {9, 1, 2, 3, 1, 2, 3, 1, 2, 3},
       8,
       {{0, 1, 1}, {1, 3, 3}}},
      {"one item drawn again and again", {4, 4, 4, 4, 4}, 8, {{0, 1, 5}}},
      {"a pattern that repeats a kind inside it", {1, 1, 2, 1, 1, 2}, 8, {{0, 3, 2}}},
      {"a pattern cut short at the end", {1, 2, 1, 2, 1}, 8, {{0, 2, 2}, {4, 1, 1}}},
      {"singles gathered up to the longest pattern", {1, 2, 3, 4, 5}, 2,
       {{0, 2, 1}, {2, 2, 1}, {4, 1, 1}}},
      {"a pattern longer than looked for stays single draws", {1, 2, 3, 1, 2, 3}, 2,
       {{0, 2, 1}, {2, 2, 1}, {4, 2, 1}}},
      {"singles, a run, singles", {7, 8, 5, 5, 5, 6}, 8, {{0, 2, 1}, {2, 1, 3}, {5, 1, 1}}},
  };
  for (const Case& c : cases) {
    std::vector<DrawRun> runs{{99, 99, 99}};
    find_runs(c.kinds, c.max_period, &runs);
    EXPECT_EQ(runs, c.runs) << c.what;
  }
}

// Recorded draws meet a state change or a rewritten texture: what was drawn before keeps the
// state and the texels it was drawn with, in both paths.
class RecordedStateTest : public GlDeviceTest {
 protected:
  struct Vertex {  // D3DFVF_XYZ | D3DFVF_TEX1
    float x, y, z, u, v;
  };

  void SetUp() override {
    GlDeviceTest::SetUp();
    if (HasFatalFailure()) return;
    // Two squares side by side in clip space: the left wound clockwise on screen (front),
    // the right counter-clockwise (back).
    const Vertex vertices[] = {{-0.9f, 0.5f, 0.5f, 0, 0},  {-0.1f, 0.5f, 0.5f, 1, 0},
                               {-0.1f, -0.5f, 0.5f, 1, 1}, {-0.9f, -0.5f, 0.5f, 0, 1},
                               {0.1f, 0.5f, 0.5f, 0, 0},   {0.9f, 0.5f, 0.5f, 1, 0},
                               {0.9f, -0.5f, 0.5f, 1, 1},  {0.1f, -0.5f, 0.5f, 0, 1}};
    const WORD indices[] = {0, 1, 2, 0, 2, 3, 4, 6, 5, 4, 7, 6};
    ASSERT_EQ(device->CreateVertexBuffer(sizeof vertices, 0, fvf, D3DPOOL_MANAGED, &vb, nullptr), S_OK);
    ASSERT_EQ(device->CreateIndexBuffer(sizeof indices, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib, nullptr), S_OK);
    ASSERT_EQ(device->CreateTexture(1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), S_OK);
    void* data = nullptr;
    ASSERT_EQ(vb->Lock(0, 0, &data, 0), S_OK);
    std::memcpy(data, vertices, sizeof vertices);
    vb->Unlock();
    ASSERT_EQ(ib->Lock(0, 0, &data, 0), S_OK);
    std::memcpy(data, indices, sizeof indices);
    ib->Unlock();
    paint(0xFFFF0000);
  }
  void TearDown() override {
    for (IDirect3DResource9* r : std::initializer_list<IDirect3DResource9*>{vb, ib, texture})
      if (r) r->Release();
    GlDeviceTest::TearDown();
  }

  void paint(D3DCOLOR colour) {
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), S_OK);
    std::memcpy(locked.pBits, &colour, 4);
    texture->UnlockRect(0);
  }

  void draw_square(int which) {
    device->SetFVF(fvf);
    device->SetStreamSource(0, vb, 0, sizeof(Vertex));
    device->SetIndices(ib);
    device->SetTexture(0, texture);
    device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 8, which * 6, 2);
  }

  static D3DMATRIX identity_matrix() {
    D3DMATRIX m{};
    for (int i = 0; i < 4; ++i) m.m[i][i] = 1.0f;
    return m;
  }

  static constexpr DWORD fvf = D3DFVF_XYZ | D3DFVF_TEX1;
  IDirect3DVertexBuffer9* vb = nullptr;
  IDirect3DIndexBuffer9* ib = nullptr;
  IDirect3DTexture9* texture = nullptr;
};

TEST_F(RecordedStateTest, DrawsBeforeAChangeKeepTheStateAndTexelsTheyWereDrawnWith) {
  constexpr Rgb red = {255, 0, 0}, green = {0, 255, 0}, blue = {0, 0, 255};
  for (DrawSubmission submission : {DrawSubmission::immediate, DrawSubmission::batched}) {
    SCOPED_TRACE(submission == DrawSubmission::batched ? "batched" : "immediate");
    ASSERT_EQ(set_draw_submission(device, submission), S_OK);
    paint(0xFFFF0000);
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF0000FF, 1.0f, 0);
    ASSERT_EQ(device->BeginScene(), S_OK);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    draw_square(1);  // the back face, drawn while nothing is culled
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    draw_square(1);  // culled: must not undo the first
    draw_square(0);
    paint(0xFF00FF00);  // the texture changes under the draws already made
    device->SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
    device->SetRenderState(D3DRS_ZWRITEENABLE, false);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    ASSERT_EQ(device->EndScene(), S_OK);
    read_back();
    EXPECT_EQ(pixel(width / 4, height / 2), red) << "the front square, drawn before the change";
    EXPECT_EQ(pixel(3 * width / 4, height / 2), red) << "the back square, drawn unculled";
    EXPECT_EQ(pixel(width / 2, 2), blue);
    // And a draw after the change sees the new texels.
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF0000FF, 1.0f, 0);
    ASSERT_EQ(device->BeginScene(), S_OK);
    draw_square(0);
    ASSERT_EQ(device->EndScene(), S_OK);
    read_back();
    EXPECT_EQ(pixel(width / 4, height / 2), green);
    device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    device->SetRenderState(D3DRS_ZWRITEENABLE, true);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
  }
}

// Setting what is already set must not cut a batch; a real change must.
TEST_F(RecordedStateTest, OnlyAChangeThatChangesSomethingSubmitsTheDrawsBeforeIt) {
  const D3DMATRIX identity = identity_matrix();
  D3DMATRIX moved = identity;
  moved.m[3][0] = 0.01f;
  struct Case {
    const char* name;
    DWORD cull_mode;
    const D3DMATRIX* view;
    UINT gl_draw_calls;
  } const cases[] = {
      {"the same states again", D3DCULL_CCW, &identity, 1},
      {"another culling", D3DCULL_NONE, &identity, 2},
      {"another view", D3DCULL_CCW, &moved, 2},
  };
  ASSERT_EQ(set_draw_submission(device, DrawSubmission::batched), S_OK);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(device->BeginScene(), S_OK);
    draw_square(0);
    device->SetRenderState(D3DRS_CULLMODE, c.cull_mode);
    device->SetTransform(D3DTS_VIEW, c.view);
    draw_square(0);
    ASSERT_EQ(device->EndScene(), S_OK);
    DrawCounts counts;
    ASSERT_EQ(get_draw_counts(device, &counts), S_OK);
    EXPECT_EQ(counts.gl_draw_calls, c.gl_draw_calls);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    device->SetTransform(D3DTS_VIEW, &identity);
  }
}

// The counts tell the triangles that reached GL: a batched instance wholly outside the view is
// left out, a draw made at once is not.
TEST_F(RecordedStateTest, TrianglesCountedAreThoseThatReachGl) {
  const D3DMATRIX identity = identity_matrix();
  D3DMATRIX far_right = identity;
  far_right.m[3][0] = 10.0f;
  struct Case {
    DrawSubmission submission;
    std::uint64_t triangles;
  } const cases[] = {{DrawSubmission::immediate, 4}, {DrawSubmission::batched, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.submission == DrawSubmission::batched ? "batched" : "immediate");
    ASSERT_EQ(set_draw_submission(device, c.submission), S_OK);
    ASSERT_EQ(device->BeginScene(), S_OK);
    device->SetTransform(D3DTS_WORLD, &identity);
    draw_square(0);
    device->SetTransform(D3DTS_WORLD, &far_right);
    draw_square(0);
    ASSERT_EQ(device->EndScene(), S_OK);
    DrawCounts counts;
    ASSERT_EQ(get_draw_counts(device, &counts), S_OK);
    EXPECT_EQ(counts.triangles, c.triangles);
  }
  device->SetTransform(D3DTS_WORLD, &identity);
}

// Making and filling a texture binds it in GL; the texture the device draws with stays bound in
// its eyes, so the next draw must not take the new one's texels.
TEST_F(RecordedStateTest, ANewTextureDoesNotReplaceTheBoundOneUnseen) {
  for (DrawSubmission submission : {DrawSubmission::immediate, DrawSubmission::batched}) {
    SCOPED_TRACE(submission == DrawSubmission::batched ? "batched" : "immediate");
    ASSERT_EQ(set_draw_submission(device, submission), S_OK);
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF0000FF, 1.0f, 0);
    ASSERT_EQ(device->BeginScene(), S_OK);
    draw_square(0);
    IDirect3DTexture9* other = nullptr;
    ASSERT_EQ(device->CreateTexture(1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &other, nullptr), S_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(other->LockRect(0, &locked, nullptr, 0), S_OK);
    const D3DCOLOR green = 0xFF00FF00;
    std::memcpy(locked.pBits, &green, 4);
    other->UnlockRect(0);
    draw_square(0);
    ASSERT_EQ(device->EndScene(), S_OK);
    other->Release();
    read_back();
    EXPECT_EQ(pixel(width / 4, height / 2), (Rgb{255, 0, 0}));
  }
}

// The status font over the shipped show.
class BatchedFrameTest : public ShippedShowTest {
 protected:
  void SetUp() override {
    ShippedShowTest::SetUp();
    if (HasFatalFailure()) return;
    font = create_status_font(device).font;
    ASSERT_TRUE(font);
  }

  // One frame of `scene` with a status line, as render_frame draws it; the back buffer.
  std::vector<std::uint8_t> render(int scene, DrawSubmission submission, DrawCounts* counts) {
    EXPECT_EQ(set_draw_submission(device, submission), S_OK);
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF0000FF, 1.0f, 0);
    EXPECT_EQ(device->BeginScene(), S_OK);
    draw_scene(scene, state, show->scene_objects(), {width, height});
    font->Begin();
    RECT area{10, 10, 600, 40};
    font->DrawTextA("flm 59.94 /sec, 123 sec, 45", -1, &area, DT_SINGLELINE, 0xFF000000);
    font->End();
    device->EndScene();
    return finish_frame(counts);
  }

  ComPtr<ID3DXFont> font;
};

// Black text pixels in the status line's box.
int status_text_pixels(const std::vector<std::uint8_t>& rgba) {
  int n = 0;
  for (int y = 10; y < 40; ++y)
    for (int x = 10; x < 330; ++x) {
      const std::size_t at = (std::size_t(y) * ShippedShowTest::width + x) * 4;
      n += rgba[at] == 0 && rgba[at + 1] == 0 && rgba[at + 2] == 0;
    }
  return n;
}

// Figures stand close together and on their shadows, so many fragments tie in the 16-bit depth
// buffer; the batched frame must resolve every tie as the immediate one does.
TEST_F(BatchedFrameTest, EverySceneDrawsTheSameFrameBatchedAsDrawByDraw) {
  struct Case {
    int scene;
    D3DXVECTOR4 eye, look;
  } cases[] = {
      {0, {0, 9, -30, 0}, {0, 1, 0, 0}},
      {1, {}, {}},  // its own orbiting camera
      {2, {6, 12, -12, 0}, {-12, 0, 12, 0}},
      {3, {0, 22, -22, 0}, {0, 0, 12, 0}},
      {4, {0, 22, -22, 0}, {0, 0, 12, 0}},
  };
  state.crowd_count = 10;
  state.variation = 2;
  state.now_ms = 7260;
  for (const Case& c : cases) {
    SCOPED_TRACE("scene " + std::to_string(c.scene));
    state.eye_to = c.eye;
    state.look_to = c.look;
    state.move_ticks = 0;
    DrawCounts immediate_counts, batched_counts;
    const auto immediate = render(c.scene, DrawSubmission::immediate, &immediate_counts);
    const auto batched = render(c.scene, DrawSubmission::batched, &batched_counts);
    ASSERT_EQ(batched.size(), immediate.size());
    EXPECT_EQ(pixels_differing(batched, immediate), 0);
    EXPECT_GT(status_text_pixels(batched), 100) << "the status line is drawn over the scene";
    EXPECT_EQ(batched_counts.draws, immediate_counts.draws);
    EXPECT_EQ(immediate_counts.gl_draw_calls, immediate_counts.draws);
    EXPECT_LT(batched_counts.gl_draw_calls * 20, batched_counts.draws)
        << batched_counts.gl_draw_calls << " GL calls for " << batched_counts.draws << " draws";
  }
}

}  // namespace
}  // namespace zelo::test
