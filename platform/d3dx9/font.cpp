// D3DX fonts: a fontconfig face rendered by FreeType into one atlas, drawn as clipped glyph quads.
#include "platform/d3dx9/font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/win32/com_ptr.h"

namespace zelo {

namespace {

constexpr LONG default_cell_height = 16;
constexpr LONG largest_height = 1024;  // a bigger font could not fit the largest atlas anyway
constexpr UINT smallest_atlas = 128;
constexpr UINT largest_atlas = 4096;  // within what any OpenGL 3.3 driver takes in practice

constexpr unsigned first_char = 32;
constexpr unsigned last_char = 126;
constexpr std::size_t glyph_count = last_char - first_char + 1;
constexpr std::size_t fallback_glyph = '?' - first_char;  // drawn for characters outside ASCII

constexpr DWORD vertex_format = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

struct Vertex {
  float x, y, z, rhw;
  D3DCOLOR diffuse;
  float u, v;
};
static_assert(sizeof(Vertex) == 28, "the vertex format has no padding");

struct Glyph {
  int advance = 0;        // pixels from this pen position to the next
  int left = 0, top = 0;  // bitmap's top-left from the pen: rightwards, and up from the baseline
  int width = 0, height = 0;
  int atlas_x = 0, atlas_y = 0;
  std::vector<std::uint8_t> coverage;  // width x height, only until the atlas is filled

  bool visible() const { return width > 0 && height > 0; }
};

struct LibraryDone {
  void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};
struct FaceDone {
  void operator()(FT_Face face) const { FT_Done_Face(face); }
};
struct PatternDone {
  void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
using Library = std::unique_ptr<std::remove_pointer_t<FT_Library>, LibraryDone>;
using Face = std::unique_ptr<std::remove_pointer_t<FT_Face>, FaceDone>;
using Pattern = std::unique_ptr<FcPattern, PatternDone>;
using Texture = ComPtr<IDirect3DTexture9>;

int round_26_6(FT_Pos value) { return static_cast<int>((value + 32) >> 6); }

// The file and face index fontconfig offers for the description; an unknown family falls back
// to the nearest face the system has, as GDI substitutes fonts.
bool find_face(const LOGFONTA& description, std::string* file, int* index) {
  const Pattern pattern(FcPatternCreate());
  if (!pattern) return false;
  const std::string family = description.lfFaceName.empty() ? "sans-serif" : description.lfFaceName;
  const int weight = description.lfWeight <= 0 ? 400 : std::min<int>(description.lfWeight, 1000);
  if (!FcPatternAddString(pattern.get(), FC_FAMILY,
                          reinterpret_cast<const FcChar8*>(family.c_str())) ||
      !FcPatternAddInteger(pattern.get(), FC_WEIGHT, FcWeightFromOpenType(weight)) ||
      !FcPatternAddInteger(pattern.get(), FC_SLANT,
                           description.lfItalic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN) ||
      !FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern))
    return false;
  FcDefaultSubstitute(pattern.get());
  FcResult result = FcResultNoMatch;
  const Pattern match(FcFontMatch(nullptr, pattern.get(), &result));
  FcChar8* path = nullptr;
  if (!match || FcPatternGetString(match.get(), FC_FILE, 0, &path) != FcResultMatch) return false;
  *file = reinterpret_cast<const char*>(path);
  *index = 0;
  FcPatternGetInteger(match.get(), FC_INDEX, 0, index);
  return true;
}

std::uint8_t coverage_at(const FT_Bitmap& bitmap, unsigned x, unsigned y) {
  // A negative pitch means rows are stored bottom row first.
  const std::ptrdiff_t pitch = bitmap.pitch;
  const std::ptrdiff_t row_index = pitch >= 0 ? y : bitmap.rows - 1 - y;
  const unsigned char* row = bitmap.buffer + row_index * (pitch >= 0 ? pitch : -pitch);
  switch (bitmap.pixel_mode) {
    case FT_PIXEL_MODE_GRAY:
      return bitmap.num_grays > 1 && bitmap.num_grays != 256
                 ? static_cast<std::uint8_t>(row[x] * 255 / (bitmap.num_grays - 1))
                 : row[x];
    case FT_PIXEL_MODE_MONO:
      return (row[x / 8] >> (7 - x % 8)) & 1 ? 255 : 0;
    case FT_PIXEL_MODE_BGRA:
      return row[x * 4 + 3];
    default:
      return 0;
  }
}

// Renders one character; a character the face cannot render becomes an empty glyph.
Glyph render(FT_Face face, unsigned character) {
  Glyph glyph;
  if (FT_Load_Char(face, character, FT_LOAD_RENDER) != 0) return glyph;
  const FT_GlyphSlot slot = face->glyph;
  glyph.advance = round_26_6(slot->advance.x);
  const FT_Bitmap& bitmap = slot->bitmap;
  if (bitmap.buffer == nullptr || bitmap.width == 0 || bitmap.rows == 0) return glyph;
  glyph.left = slot->bitmap_left;
  glyph.top = slot->bitmap_top;
  glyph.width = static_cast<int>(bitmap.width);
  glyph.height = static_cast<int>(bitmap.rows);
  glyph.coverage.resize(std::size_t{bitmap.width} * bitmap.rows);
  for (unsigned y = 0; y < bitmap.rows; ++y)
    for (unsigned x = 0; x < bitmap.width; ++x)
      glyph.coverage[std::size_t{y} * bitmap.width + x] = coverage_at(bitmap, x, y);
  return glyph;
}

// Shelf packing into the narrowest square-ish atlas that holds every glyph, with a clear texel
// between glyphs so filtering never picks up a neighbour.
bool pack(std::array<Glyph, glyph_count>& glyphs, UINT* width, UINT* height) {
  for (UINT size = smallest_atlas; size <= largest_atlas; size *= 2) {
    const int limit = static_cast<int>(size);
    int x = 1, y = 1, row_height = 0;
    bool fits = true;
    for (Glyph& glyph : glyphs) {
      if (!glyph.visible()) continue;
      if (glyph.width + 2 > limit) {
        fits = false;
        break;
      }
      if (x + glyph.width + 1 > limit) {
        x = 1;
        y += row_height + 1;
        row_height = 0;
      }
      glyph.atlas_x = x;
      glyph.atlas_y = y;
      x += glyph.width + 1;
      row_height = std::max(row_height, glyph.height);
    }
    const int used = y + row_height + 1;
    if (!fits || used > limit) continue;
    UINT rows = smallest_atlas;
    while (rows < static_cast<UINT>(used)) rows *= 2;
    *width = size;
    *height = rows;
    return true;
  }
  return false;
}

// White texels whose alpha is the glyph coverage, so the diffuse colour tints the text.
bool fill(IDirect3DTexture9* atlas, UINT width, UINT height,
          const std::array<Glyph, glyph_count>& glyphs) {
  D3DLOCKED_RECT locked{};
  if (FAILED(atlas->LockRect(0, &locked, nullptr, 0))) return false;
  if (locked.pBits == nullptr || locked.Pitch < static_cast<INT>(width * 4)) {
    atlas->UnlockRect(0);
    return false;
  }
  auto* bits = static_cast<std::uint8_t*>(locked.pBits);
  for (UINT y = 0; y < height; ++y) {
    std::uint8_t* row = bits + std::size_t{y} * static_cast<std::size_t>(locked.Pitch);
    for (UINT x = 0; x < width; ++x) {
      row[x * 4 + 0] = 255;  // B
      row[x * 4 + 1] = 255;  // G
      row[x * 4 + 2] = 255;  // R
      row[x * 4 + 3] = 0;    // A
    }
  }
  for (const Glyph& glyph : glyphs)
    for (int y = 0; y < glyph.height; ++y) {
      std::uint8_t* row = bits + static_cast<std::size_t>(glyph.atlas_y + y) *
                                     static_cast<std::size_t>(locked.Pitch);
      for (int x = 0; x < glyph.width; ++x)
        row[(glyph.atlas_x + x) * 4 + 3] =
            glyph.coverage[static_cast<std::size_t>(y) * glyph.width + x];
    }
  return SUCCEEDED(atlas->UnlockRect(0));
}

class Font final : public ID3DXFont {
 public:
  Font(IDirect3DDevice9* device, Texture atlas, UINT atlas_width, UINT atlas_height, int ascender,
       int descender, std::array<Glyph, glyph_count> glyphs)
      : device_(device),
        atlas_(std::move(atlas)),
        atlas_width_(static_cast<float>(atlas_width)),
        atlas_height_(static_cast<float>(atlas_height)),
        ascender_(ascender),
        line_height_(ascender + descender),
        glyphs_(std::move(glyphs)) {}

  DWORD Release() override {
    // The device must not be left holding the atlas or our blend states.
    if (begun_) End();
    delete this;
    return 0;
  }

  HRESULT Begin() override {
    if (begun_) return D3DERR_INVALIDCALL;
    for (Saved& saved : saved_) {
      const HRESULT hr = device_->GetRenderState(saved.state, &saved.value);
      if (FAILED(hr)) return hr;
    }
    for (const Saved& wanted : wanted_)
      if (const HRESULT hr = device_->SetRenderState(wanted.state, wanted.value); FAILED(hr)) {
        restore();
        return hr;
      }
    begun_ = true;
    return S_OK;
  }

  INT DrawTextA(const char* text, INT count, RECT* rect, DWORD format, D3DCOLOR color) override {
    if (text == nullptr || rect == nullptr || count < -1) return 0;
    const std::size_t length = count == -1 ? std::strlen(text) : static_cast<std::size_t>(count);
    const bool clip = (format & DT_NOCLIP) == 0;
    // 64-bit so no rectangle or string length can overflow the pen.
    const std::int64_t baseline = std::int64_t{rect->top} + ascender_;
    std::int64_t pen = rect->left;
    vertices_.clear();
    for (std::size_t i = 0; i < length; ++i) {
      const unsigned character = static_cast<unsigned char>(text[i]);
      const Glyph& glyph = character >= first_char && character <= last_char
                               ? glyphs_[character - first_char]
                               : glyphs_[fallback_glyph];
      if (glyph.visible())
        add_quad(glyph, pen + glyph.left, baseline - glyph.top, *rect, clip, color);
      pen += glyph.advance;
    }
    if (vertices_.empty()) return line_height_;  // blank or clipped away: nothing to draw

    HRESULT hr = device_->SetTexture(0, atlas_.get());
    if (SUCCEEDED(hr)) hr = device_->SetFVF(vertex_format);
    if (SUCCEEDED(hr))
      hr = device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, static_cast<UINT>(vertices_.size() / 3),
                                    vertices_.data(), sizeof(Vertex));
    // Outside Begin/End nobody else will unbind the atlas before it may be released.
    if (!begun_) device_->SetTexture(0, nullptr);
    return SUCCEEDED(hr) ? line_height_ : 0;
  }

  HRESULT End() override {
    if (!begun_) return D3DERR_INVALIDCALL;
    restore();
    device_->SetTexture(0, nullptr);
    begun_ = false;
    return S_OK;
  }

 private:
  struct Saved {
    D3DRENDERSTATETYPE state;
    DWORD value;
  };

  ~Font() = default;

  void restore() {
    for (const Saved& saved : saved_) device_->SetRenderState(saved.state, saved.value);
  }

  // One axis of a glyph quad: screen span and texture span, cut together to [low, high) when
  // clipping (one texel per pixel); false when nothing is left.
  struct Span {
    float start, end, texture_start, texture_end;
  };
  static bool span(std::int64_t start, int length, int atlas_start, float atlas_size, bool clip,
                   std::int64_t low, std::int64_t high, Span* out) {
    std::int64_t first = start, last = start + length;
    if (clip) {
      first = std::max(first, low);
      last = std::min(last, high);
      if (first >= last) return false;
    }
    *out = {static_cast<float>(first), static_cast<float>(last),
            static_cast<float>(atlas_start + (first - start)) / atlas_size,
            static_cast<float>(atlas_start + (last - start)) / atlas_size};
    return true;
  }

  // Two clockwise triangles (y down), so the quad also survives the default culling outside
  // Begin/End.
  void add_quad(const Glyph& glyph, std::int64_t left, std::int64_t top, const RECT& rect,
                bool clip, D3DCOLOR color) {
    Span x, y;
    if (!span(left, glyph.width, glyph.atlas_x, atlas_width_, clip, rect.left, rect.right, &x) ||
        !span(top, glyph.height, glyph.atlas_y, atlas_height_, clip, rect.top, rect.bottom, &y))
      return;
    const Vertex top_left{x.start, y.start, 0, 1, color, x.texture_start, y.texture_start};
    const Vertex top_right{x.end, y.start, 0, 1, color, x.texture_end, y.texture_start};
    const Vertex bottom_left{x.start, y.end, 0, 1, color, x.texture_start, y.texture_end};
    const Vertex bottom_right{x.end, y.end, 0, 1, color, x.texture_end, y.texture_end};
    vertices_.insert(vertices_.end(),
                     {top_left, top_right, bottom_left, top_right, bottom_right, bottom_left});
  }

  IDirect3DDevice9* device_;
  Texture atlas_;
  float atlas_width_;
  float atlas_height_;
  int ascender_;
  int line_height_;
  std::array<Glyph, glyph_count> glyphs_;
  std::vector<Vertex> vertices_;  // kept between draws so a steady status line never allocates
  bool begun_ = false;
  static constexpr std::array<Saved, 5> wanted_{{
      {D3DRS_ALPHABLENDENABLE, 1},
      {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},
      {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA},
      {D3DRS_ZENABLE, D3DZB_FALSE},
      {D3DRS_CULLMODE, D3DCULL_NONE},
  }};
  std::array<Saved, 5> saved_{{
      {D3DRS_ALPHABLENDENABLE, 0},
      {D3DRS_SRCBLEND, 0},
      {D3DRS_DESTBLEND, 0},
      {D3DRS_ZENABLE, 0},
      {D3DRS_CULLMODE, 0},
  }};
};

}  // namespace

HRESULT D3DXCreateFont(IDirect3DDevice9* device, HFONT gdi_font, ID3DXFont** font) {
  if (font == nullptr) return E_FAIL;
  *font = nullptr;
  LOGFONTA description;
  if (device == nullptr || !font_description(gdi_font, &description)) return E_FAIL;

  const LONG height = description.lfHeight == 0 ? default_cell_height : description.lfHeight;
  const std::int64_t magnitude = std::abs(std::int64_t{height});
  if (magnitude > largest_height) return E_FAIL;

  std::string file;
  int index = 0;
  if (!find_face(description, &file, &index)) return E_FAIL;
  FT_Library raw_library = nullptr;
  if (FT_Init_FreeType(&raw_library) != 0) return E_FAIL;
  const Library library(raw_library);
  FT_Face raw_face = nullptr;
  if (FT_New_Face(library.get(), file.c_str(), index, &raw_face) != 0) return E_FAIL;
  const Face face(raw_face);

  // Positive heights size the cell (ascender + descender), negative ones the em square.
  FT_Size_RequestRec request{};
  request.type = height > 0 ? FT_SIZE_REQUEST_TYPE_CELL : FT_SIZE_REQUEST_TYPE_NOMINAL;
  request.height = static_cast<FT_Long>(magnitude * 64);
  if (FT_Request_Size(face.get(), &request) != 0) return E_FAIL;
  const FT_Size_Metrics& metrics = face->size->metrics;
  int ascender = 0, descender = 0;
  if (FT_IS_SCALABLE(face.get())) {
    // FreeType rounds the ascender up and the descender down, which makes the cell a pixel
    // taller than asked; rounding each to nearest keeps it the requested height.
    ascender = round_26_6(FT_MulFix(face->ascender, metrics.y_scale));
    descender = round_26_6(FT_MulFix(-face->descender, metrics.y_scale));
  } else {
    ascender = round_26_6(metrics.ascender);
    descender = round_26_6(-metrics.descender);
  }

  std::array<Glyph, glyph_count> glyphs;
  for (unsigned c = first_char; c <= last_char; ++c) glyphs[c - first_char] = render(face.get(), c);

  UINT width = 0, rows = 0;
  if (!pack(glyphs, &width, &rows)) return E_FAIL;
  Texture atlas;
  if (FAILED(device->CreateTexture(width, rows, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                   atlas.put(), nullptr)) ||
      !atlas)
    return E_FAIL;
  if (!fill(atlas.get(), width, rows, glyphs)) return E_FAIL;
  for (Glyph& glyph : glyphs) glyph.coverage = {};

  *font = new Font(device, std::move(atlas), width, rows, ascender, descender, std::move(glyphs));
  return S_OK;
}

}  // namespace zelo
