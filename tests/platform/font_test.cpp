// GDI font handles and the D3DX font: the atlas, metrics, glyph quads, clipping and states.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "call_recorder.h"
#include "pinned_fonts.h"
#include "platform/d3dx9/font.h"
#include "platform/win32/gdi_object.h"

namespace zelo {
namespace {

using test::CallRecorder;
using test::RecordedCall;

constexpr const char* status_line = "flm 12.34 /sec, 5 sec, 20";

HFONT make_font(int height, int weight = FW_DONTCARE, const char* face = nullptr) {
  return CreateFontA(height, 0, 0, 0, weight, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                     CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, face);
}

struct Vertex {
  float x, y, z, rhw;
  D3DCOLOR diffuse;
  float u, v;
};

struct Quad {
  float x0, y0, x1, y1, u0, v0, u1, v1;

  std::array<float, 8> values() const { return {x0, y0, x1, y1, u0, v0, u1, v1}; }
};

// The quads of one recorded draw, checking on the way what every glyph vertex must hold.
std::vector<Quad> quads_of(const RecordedCall& draw, D3DCOLOR color) {
  EXPECT_EQ(draw.stride, sizeof(Vertex));
  std::vector<Vertex> vertices(draw.vertices.size() / sizeof(Vertex));
  std::memcpy(vertices.data(), draw.vertices.data(), vertices.size() * sizeof(Vertex));
  EXPECT_EQ(vertices.size(), draw.value * 3u);
  std::vector<Quad> quads;
  for (std::size_t i = 0; i + 6 <= vertices.size(); i += 6) {
    Quad q{1e9f, 1e9f, -1e9f, -1e9f, 1e9f, 1e9f, -1e9f, -1e9f};
    for (std::size_t k = i; k < i + 6; ++k) {
      const Vertex& v = vertices[k];
      EXPECT_EQ(v.z, 0.0f);
      EXPECT_EQ(v.rhw, 1.0f);
      EXPECT_EQ(v.diffuse, color);
      q = {std::min(q.x0, v.x), std::min(q.y0, v.y), std::max(q.x1, v.x), std::max(q.y1, v.y),
           std::min(q.u0, v.u), std::min(q.v0, v.v), std::max(q.u1, v.u), std::max(q.v1, v.v)};
    }
    quads.push_back(q);
  }
  return quads;
}

using GdiFont = test::PinnedFontTest;
using D3DXFont = test::PinnedFontTest;

// Where the pen stands after `text`: the left edge of the '|' drawn behind it.
float pen_after(const char* face, const std::string& text) {
  CallRecorder log;
  NullDevice device(&log);
  const HFONT gdi = make_font(24, FW_DONTCARE, face);
  ID3DXFont* font = nullptr;
  EXPECT_EQ(D3DXCreateFont(&device, gdi, &font), S_OK);
  float pen = -1;
  if (font != nullptr) {
    RECT rect{0, 0, 500, 100};
    font->DrawTextA((text + "|").c_str(), -1, &rect, DT_SINGLELINE, 0xFFFFFFFF);
    std::vector<Quad> quads;
    const std::vector<RecordedCall> draws = log.named("DrawPrimitiveUP");
    if (!draws.empty()) quads = quads_of(draws.back(), 0xFFFFFFFF);
    if (!quads.empty()) pen = quads.back().x0;
    font->Release();
  }
  DeleteObject(gdi);
  return pen;
}

// The face a GDI font names is the face drawn: in the monospaced face an 'i' moves the pen as far
// as a 'W' does, in the default face it does not.
TEST_F(GdiFont, TheFaceItNamesIsTheFaceDrawn) {
  EXPECT_EQ(pen_after("DejaVu Sans Mono", "i"), pen_after("DejaVu Sans Mono", "W"));
  EXPECT_LT(pen_after(nullptr, "i") + 5, pen_after(nullptr, "W"));
}

TEST_F(GdiFont, RefusesWhatIsNotALiveFont) {
  HGDIOBJ__ stock{HGDIOBJ__::Kind::stock_object, 0, {}};
  const HFONT deleted = make_font(16);
  ASSERT_TRUE(DeleteObject(deleted));
  for (HGDIOBJ object : {HGDIOBJ{nullptr}, HGDIOBJ{&stock}, deleted}) {
    LOGFONTA d;
    EXPECT_FALSE(DeleteObject(object));
    EXPECT_FALSE(font_description(object, &d));
  }
}

TEST_F(D3DXFont, FailsCleanlyOnBadArguments) {
  const HFONT good = make_font(24);
  const HFONT deleted = make_font(24);
  const HFONT too_tall = make_font(INT_MIN);
  ASSERT_TRUE(DeleteObject(deleted));
  HGDIOBJ__ stock{HGDIOBJ__::Kind::stock_object, 0, {}};
  struct Case {
    const char* name;
    bool device;
    HFONT font;
    bool texture_fails;
  };
  for (const Case& c : {Case{"null device", false, good, false},
                        Case{"deleted font", true, deleted, false},
                        Case{"stock object", true, &stock, false},
                        Case{"impossible height", true, too_tall, false},
                        Case{"texture refused", true, good, true}}) {
    SCOPED_TRACE(c.name);
    CallRecorder log;
    NullDevice device(&log);
    if (c.texture_fails) log.results["CreateTexture"] = E_FAIL;
    ID3DXFont* font = reinterpret_cast<ID3DXFont*>(&device);  // must be overwritten
    EXPECT_EQ(D3DXCreateFont(c.device ? &device : nullptr, c.font, &font), E_FAIL);
    EXPECT_EQ(font, nullptr);
    EXPECT_EQ(device.live_resources(), 0);
  }
  NullDevice device;
  EXPECT_EQ(D3DXCreateFont(&device, good, nullptr), E_FAIL);
  EXPECT_EQ(device.live_resources(), 0);
  DeleteObject(good);
  DeleteObject(too_tall);
}

// Positive heights are the cell, negative ones the em square (smaller than its cell), and 0 a
// default; an unknown face falls back to what the system has. DejaVu Sans has 2048 units to the
// em, an ascender of 1901 and a descender of 483: at an em of 24 pixels, 22 + 6 rows.
TEST_F(D3DXFont, HonoursTheRequestedHeight) {
  struct Case {
    int height;
    const char* face;
    int lowest, highest;
  };
  for (const Case& c : {Case{24, nullptr, 24, 24}, Case{0, nullptr, 16, 16},
                        Case{-24, nullptr, 28, 28}, Case{24, "No Such Face", 23, 25}}) {
    SCOPED_TRACE(std::to_string(c.height) + " " + (c.face ? c.face : "default face"));
    NullDevice device;
    const HFONT gdi = make_font(c.height, FW_DONTCARE, c.face);
    ID3DXFont* font = nullptr;
    ASSERT_EQ(D3DXCreateFont(&device, gdi, &font), S_OK);
    RECT rect{0, 0, 500, 100};
    const INT line = font->DrawTextA("Ag", -1, &rect, DT_SINGLELINE, 0xFFFFFFFF);
    EXPECT_GE(line, c.lowest);
    EXPECT_LE(line, c.highest);
    EXPECT_EQ(device.live_resources(), 1);
    font->Release();
    EXPECT_EQ(device.live_resources(), 0);
    DeleteObject(gdi);
  }
}

class FontTest : public test::PinnedFontTest {
 protected:
  void SetUp() override {
    test::PinnedFontTest::SetUp();
    gdi = make_font(24);
    ASSERT_EQ(D3DXCreateFont(&device, gdi, &font), S_OK);
    ASSERT_EQ(log.textures().size(), 1u);
    atlas = log.textures()[0];
    texels = test::texels_of(log, atlas);
  }
  void TearDown() override {
    if (font) font->Release();
    EXPECT_EQ(device.live_resources(), 0);
    DeleteObject(gdi);
  }

  // The quads of the text's one draw call; none when no draw call was made.
  std::vector<Quad> draw(const char* text, INT count, RECT rect, DWORD format = DT_SINGLELINE,
                         D3DCOLOR color = 0xFFFFFFFF) {
    const std::size_t before = user_draws();
    line = font->DrawTextA(text, count, &rect, format, color);
    EXPECT_LE(user_draws(), before + 1);
    if (user_draws() == before) return {};
    return quads_of(log.named("DrawPrimitiveUP").back(), color);
  }

  std::size_t user_draws() const { return log.named("DrawPrimitiveUP").size(); }

  // Total alpha of the atlas texels from (x0, y0) up to (x1, y1), as far as the atlas goes.
  long ink(long x0, long y0, long x1, long y1) const {
    const test::TexelCopy now = test::texels_of(log, atlas);
    const long w = now.width, h = now.height;
    long sum = 0;
    for (long y = std::max(y0, 0L); y < std::min(y1, h); ++y)
      for (long x = std::max(x0, 0L); x < std::min(x1, w); ++x)
        sum += now.bytes[y * now.pitch + x * 4 + 3];
    return sum;
  }

  // Trimming must move texture coordinates with the edges: one texel per pixel, always.
  void expect_texel_per_pixel(const std::vector<Quad>& quads) const {
    for (const Quad& q : quads) {
      EXPECT_FLOAT_EQ((q.u1 - q.u0) * texels.width, q.x1 - q.x0);
      EXPECT_FLOAT_EQ((q.v1 - q.v0) * texels.height, q.y1 - q.y0);
    }
  }

  CallRecorder log;
  NullDevice device{&log};
  HFONT gdi = nullptr;
  ID3DXFont* font = nullptr;
  IDirect3DTexture9* atlas = nullptr;
  test::TexelCopy texels;  // the atlas as the font made it: its size
  INT line = 0;
};

TEST_F(FontTest, AtlasHoldsWhiteGlyphCoverage) {
  const std::vector<Quad> a = draw("A", -1, {0, 0, 100, 100});
  ASSERT_EQ(a.size(), 1u);
  expect_texel_per_pixel(a);
  // The quad samples exactly the glyph's box: ink reaches each of its edges, none lies outside.
  const long x0 = std::lround(a[0].u0 * texels.width), x1 = std::lround(a[0].u1 * texels.width);
  const long y0 = std::lround(a[0].v0 * texels.height), y1 = std::lround(a[0].v1 * texels.height);
  EXPECT_GT(ink(x0, y0, x0 + 1, y1), 0);
  EXPECT_GT(ink(x1 - 1, y0, x1, y1), 0);
  EXPECT_GT(ink(x0, y0, x1, y0 + 1), 0);
  EXPECT_GT(ink(x0, y1 - 1, x1, y1), 0);
  EXPECT_EQ(ink(x0 - 1, y0 - 1, x1 + 1, y1 + 1), ink(x0, y0, x1, y1));
  // Texels are B, G, R, A in memory, white so the diffuse colour alone tints the text.
  const test::TexelCopy now = test::texels_of(log, atlas);
  for (std::size_t i = 0; i < now.bytes.size(); i += 4)
    ASSERT_EQ(now.bytes[i] & now.bytes[i + 1] & now.bytes[i + 2], 255) << i;

  // Every printable glyph but the space has its own place in the atlas.
  std::string printable;
  for (char c = 33; c < 127; ++c) printable += c;
  const std::vector<Quad> all = draw(printable.c_str(), -1, {0, 0, 10000, 100}, DT_NOCLIP);
  ASSERT_EQ(all.size(), printable.size());
  for (std::size_t i = 0; i < all.size(); ++i) {
    EXPECT_GE(all[i].u0, 0.0f);
    EXPECT_LE(all[i].u1, 1.0f);
    EXPECT_GE(all[i].v0, 0.0f);
    EXPECT_LE(all[i].v1, 1.0f);
    for (std::size_t k = 0; k < i; ++k)
      EXPECT_TRUE(all[i].u0 >= all[k].u1 || all[k].u0 >= all[i].u1 || all[i].v0 >= all[k].v1 ||
                  all[k].v0 >= all[i].v1)
          << printable[i] << " overlaps " << printable[k];
  }

  // A space has no ink, so it gets no quad and no draw call, but still reports its line.
  const std::size_t draws = user_draws();
  EXPECT_TRUE(draw(" ", -1, {0, 0, 100, 100}).empty());
  EXPECT_EQ(user_draws(), draws);
  EXPECT_GT(line, 0);
}

TEST_F(FontTest, StatusLineIsOneDrawOfGlyphQuadsInTheRectangle) {
  const RECT rect{10, 20, 800, 100};
  const D3DCOLOR color = 0x80FF2040;
  const std::vector<Quad> quads = draw(status_line, -1, rect, DT_SINGLELINE, color);

  const auto glyphs = std::count_if(status_line, status_line + std::strlen(status_line),
                                    [](char c) { return c != ' '; });
  ASSERT_EQ(log.named("DrawPrimitiveUP").size(), 1u);
  EXPECT_EQ(log.named("DrawPrimitiveUP")[0].value, 2u * glyphs);
  ASSERT_EQ(quads.size(), static_cast<std::size_t>(glyphs));
  expect_texel_per_pixel(quads);

  EXPECT_EQ(log.named("SetFVF")[0].value, D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
  // Bound for the draw and unbound after it, since there is no End to do that here.
  const std::vector<RecordedCall> textures = log.named("SetTexture");
  ASSERT_EQ(textures.size(), 2u);
  EXPECT_EQ(textures[0].object, static_cast<IDirect3DBaseTexture9*>(atlas));
  EXPECT_EQ(textures[1].object, nullptr);

  float top = 1e9f, left = 1e9f, bottom = -1e9f;
  for (std::size_t i = 0; i < quads.size(); ++i) {
    const Quad& q = quads[i];
    EXPECT_GE(q.x0, rect.left);
    EXPECT_LE(q.x1, rect.right);
    EXPECT_GE(q.y0, rect.top);
    EXPECT_LE(q.y1, rect.bottom);
    if (i > 0) {
      EXPECT_GT(q.x0, quads[i - 1].x0) << "glyph " << i;
    }
    top = std::min(top, q.y0);
    left = std::min(left, q.x0);
    bottom = std::max(bottom, q.y1);
  }
  EXPECT_LE(left, rect.left + 3);
  EXPECT_LE(top, rect.top + line / 4);
  EXPECT_LE(bottom, rect.top + line + 1);
  EXPECT_EQ(line, 24);
}

// Clipping must give what drawing unclipped and then cutting at the rectangle gives, with the
// texture coordinates cut along with the edges.
TEST_F(FontTest, ClipsToTheRectangleUnlessTold) {
  const float w = static_cast<float>(texels.width), h = static_cast<float>(texels.height);
  struct Case {
    const char* name;
    const char* text;
    RECT rect;
    bool drops, trims;  // what the case must exercise
  };
  for (const Case& c : {Case{"wide", status_line, {10, 20, 800, 100}, false, false},
                        Case{"narrow", status_line, {10, 20, 40, 100}, true, true},
                        Case{"short", status_line, {10, 20, 800, 30}, true, true},
                        Case{"overhanging left", "Jj", {10, 20, 800, 100}, false, true},
                        Case{"empty", status_line, {10, 20, 800, 20}, true, false},
                        Case{"inverted", status_line, {800, 20, 10, 100}, true, false}}) {
    SCOPED_TRACE(c.name);
    const std::vector<Quad> unclipped = draw(c.text, -1, c.rect, DT_NOCLIP);
    const RECT& r = c.rect;
    std::vector<Quad> want;
    bool trimmed = false;
    for (const Quad& q : unclipped) {
      const Quad cut{std::max(q.x0, float(r.left)), std::max(q.y0, float(r.top)),
                     std::min(q.x1, float(r.right)), std::min(q.y1, float(r.bottom)), 0, 0, 0, 0};
      if (cut.x0 >= cut.x1 || cut.y0 >= cut.y1) continue;
      trimmed |= cut.x0 != q.x0 || cut.y0 != q.y0 || cut.x1 != q.x1 || cut.y1 != q.y1;
      want.push_back({cut.x0, cut.y0, cut.x1, cut.y1, q.u0 + (cut.x0 - q.x0) / w,
                      q.v0 + (cut.y0 - q.y0) / h, q.u1 - (q.x1 - cut.x1) / w,
                      q.v1 - (q.y1 - cut.y1) / h});
    }
    EXPECT_EQ(want.size() < unclipped.size(), c.drops);
    EXPECT_EQ(trimmed, c.trims);

    const std::size_t draws = user_draws();
    const std::vector<Quad> got = draw(c.text, -1, c.rect);
    if (want.empty()) {
      EXPECT_EQ(user_draws(), draws) << "no draw for nothing";
    }
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i)
      for (std::size_t k = 0; k < 8; ++k)
        EXPECT_NEAR(got[i].values()[k], want[i].values()[k], 1e-5f) << "quad " << i << " " << k;
  }
}

TEST_F(FontTest, CountSelectsTheCharacters) {
  struct Case {
    const char* text;
    INT count;
    const char* same_as;  // drawn with count -1
  };
  for (const Case& c : {Case{status_line, 3, "flm"}, Case{"flm", 3, "flm"},
                        Case{"\xe9t\xe9", -1, "?t?"}, Case{"a\tb", 3, "a?b"}}) {
    SCOPED_TRACE(c.same_as);
    const std::vector<Quad> got = draw(c.text, c.count, {0, 0, 400, 100});
    const std::vector<Quad> want = draw(c.same_as, -1, {0, 0, 400, 100});
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i].values(), want[i].values()) << i;
  }
  const std::size_t draws = user_draws();
  RECT rect{0, 0, 400, 100};
  EXPECT_GT(font->DrawTextA(status_line, 0, &rect, DT_SINGLELINE, 0xFFFFFFFF), 0);
  EXPECT_EQ(font->DrawTextA(status_line, -2, &rect, DT_SINGLELINE, 0xFFFFFFFF), 0);
  EXPECT_EQ(font->DrawTextA(nullptr, -1, &rect, DT_SINGLELINE, 0xFFFFFFFF), 0);
  EXPECT_EQ(font->DrawTextA(status_line, -1, nullptr, DT_SINGLELINE, 0xFFFFFFFF), 0);
  EXPECT_EQ(user_draws(), draws);
}

TEST_F(FontTest, BeginAndEndRestoreTheStatesExactly) {
  struct State {
    D3DRENDERSTATETYPE state;
    DWORD before, during;
  };
  const State states[] = {
      {D3DRS_ALPHABLENDENABLE, 0, 1},
      {D3DRS_SRCBLEND, D3DBLEND_ONE, D3DBLEND_SRCALPHA},
      {D3DRS_DESTBLEND, D3DBLEND_ZERO, D3DBLEND_INVSRCALPHA},
      {D3DRS_ZENABLE, D3DZB_TRUE, D3DZB_FALSE},
      {D3DRS_CULLMODE, D3DCULL_CCW, D3DCULL_NONE},
      {D3DRS_LIGHTING, 1, 1},
  };
  for (const State& s : states) device.SetRenderState(s.state, s.before);
  auto expect_states = [&](bool during) {
    for (const State& s : states) {
      DWORD value = 0;
      device.GetRenderState(s.state, &value);
      EXPECT_EQ(value, during ? s.during : s.before) << "state " << s.state;
    }
  };

  EXPECT_EQ(font->End(), D3DERR_INVALIDCALL);
  expect_states(false);
  ASSERT_EQ(font->Begin(), S_OK);
  expect_states(true);
  EXPECT_EQ(font->Begin(), D3DERR_INVALIDCALL);  // must not save the font's own states
  EXPECT_FALSE(draw(status_line, -1, {0, 0, 800, 100}).empty());
  EXPECT_EQ(log.named("SetTexture").size(), 1u);  // the atlas stays bound until End
  ASSERT_EQ(font->End(), S_OK);
  expect_states(false);
  EXPECT_EQ(log.named("SetTexture").back().object, nullptr);

  // A font released mid-frame still gives the states back.
  ASSERT_EQ(font->Begin(), S_OK);
  font->Release();
  font = nullptr;
  expect_states(false);
}

// Weight and slant reach fontconfig: bold strokes put more ink in the atlas, and a slanted
// upright stroke needs a wider box.
TEST_F(D3DXFont, BoldAndItalicChangeTheGlyphs) {
  struct Looks {
    long ink = 0;
    float l_width = 0;
  };
  auto looks = [](int weight, DWORD italic) {
    CallRecorder log;
    NullDevice device(&log);
    const HFONT gdi =
        CreateFontA(24, 0, 0, 0, weight, italic, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, nullptr);
    ID3DXFont* font = nullptr;
    Looks seen;
    EXPECT_EQ(D3DXCreateFont(&device, gdi, &font), S_OK);
    if (font == nullptr) return seen;
    const test::TexelCopy atlas = test::texels_of(log, log.textures()[0]);
    for (std::size_t b = 3; b < atlas.bytes.size(); b += 4) seen.ink += atlas.bytes[b];
    RECT rect{0, 0, 100, 100};
    font->DrawTextA("l", -1, &rect, DT_SINGLELINE, 0xFFFFFFFF);
    const std::vector<RecordedCall> draws = log.named("DrawPrimitiveUP");
    if (!draws.empty()) {
      const std::vector<Quad> quads = quads_of(draws.back(), 0xFFFFFFFF);
      if (!quads.empty()) seen.l_width = quads[0].x1 - quads[0].x0;
    }
    font->Release();
    DeleteObject(gdi);
    return seen;
  };
  const Looks regular = looks(FW_DONTCARE, 0), bold = looks(700, 0), italic = looks(400, 1);
  EXPECT_GT(bold.ink, regular.ink * 11 / 10);
  EXPECT_GT(italic.l_width, regular.l_width + 2);
  EXPECT_GT(regular.l_width, 0);
}

}  // namespace
}  // namespace zelo
