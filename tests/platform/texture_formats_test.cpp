// The image formats beyond PNG and BMP: DDS in each pixel layout texel for texel, a real DXT1 file
// held against another decoder, DDS headers refused before anything is decoded; PPM and HDR.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "call_recorder.h"
#include "platform/d3dx9/texture.h"
#include "temp_dir.h"

namespace zelo {
namespace {

using namespace std::string_literals;
using Rgba = std::array<std::uint8_t, 4>;

constexpr std::uint32_t rgb = 0x40, alpha_pixels = 0x1, fourcc = 0x4, luminance = 0x20000;

void put_u32(std::string& bytes, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>(value >> (8 * i)));
}

struct Layout {
  std::uint32_t flags;
  const char* code;  // FourCC, or "" for masks
  std::uint32_t bits, r, g, b, a;
};

std::string dds_file(std::uint32_t width, std::uint32_t height, const Layout& layout,
                     const std::vector<std::uint8_t>& data) {
  std::string bytes = "DDS ";
  put_u32(bytes, 124);
  put_u32(bytes, 0x1007);  // caps, height, width, pixel format
  put_u32(bytes, height);
  put_u32(bytes, width);
  for (int i = 0; i < 2 + 1 + 11; ++i) put_u32(bytes, 0);  // pitch, depth, mips, reserved
  put_u32(bytes, 32);
  put_u32(bytes, layout.flags);
  std::string code = layout.code;
  code.resize(4, '\0');
  bytes += code;
  for (std::uint32_t field : {layout.bits, layout.r, layout.g, layout.b, layout.a})
    put_u32(bytes, field);
  for (int i = 0; i < 5; ++i) put_u32(bytes, 0);  // caps
  bytes.append(data.begin(), data.end());
  return bytes;
}

// The texture's texels as RGBA, row after row; empty when it did not load.
struct Texels {
  HRESULT result = E_FAIL;
  UINT width = 0;
  std::vector<Rgba> texels;
};

Texels load_texture(const std::string& path) {
  test::CallRecorder log;
  NullDevice device(&log);
  Texels out;
  IDirect3DTexture9* texture = nullptr;
  out.result = D3DXCreateTextureFromFileA(&device, path.c_str(), &texture);
  if (FAILED(out.result)) return out;
  const test::TexelCopy made = test::texels_of(log, texture);
  out.width = made.width;
  for (std::size_t at = 0; at + 4 <= made.bytes.size(); at += 4) {
    const std::uint8_t* bgra = &made.bytes[at];
    out.texels.push_back({bgra[2], bgra[1], bgra[0], bgra[3]});
  }
  texture->Release();
  return out;
}

// Two bits a texel: texel t takes colour t % 4.
const std::vector<std::uint8_t> each_colour_per_column = {0xE4, 0xE4, 0xE4, 0xE4};

std::vector<std::uint8_t> dxt1_block(std::uint16_t c0, std::uint16_t c1,
                                     const std::vector<std::uint8_t>& indices) {
  std::vector<std::uint8_t> block(4 + indices.size());
  block[0] = static_cast<std::uint8_t>(c0);
  block[1] = static_cast<std::uint8_t>(c0 >> 8);
  block[2] = static_cast<std::uint8_t>(c1);
  block[3] = static_cast<std::uint8_t>(c1 >> 8);
  std::copy(indices.begin(), indices.end(), block.begin() + 4);
  return block;
}

std::vector<std::uint8_t> concat(std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A row of four texels repeated over four rows.
std::vector<Rgba> rows_of(const std::vector<Rgba>& row, int rows) {
  std::vector<Rgba> out;
  for (int y = 0; y < rows; ++y) out.insert(out.end(), row.begin(), row.end());
  return out;
}

TEST(TextureFormatsTest, EveryPixelLayoutDecodesTexelForTexel) {
  const Rgba red{255, 0, 0, 255}, blue{0, 0, 255, 255}, green{0, 255, 0, 255};
  const std::vector<std::uint8_t> white_block = dxt1_block(0xFFFF, 0xFFFF, {0, 0, 0, 0});
  // DXT3: four bits of alpha a texel, texel t holding t.
  std::vector<std::uint8_t> rising_alpha;
  for (int k = 0; k < 8; ++k)
    rising_alpha.push_back(static_cast<std::uint8_t>(2 * k | (2 * k + 1) << 4));
  // DXT5: texel t takes alpha index t % 8, three bits each.
  std::vector<std::uint8_t> alpha_indices(6, 0);
  for (int t = 0; t < 16; ++t) {
    const int bit = 3 * t;
    const int value = t % 8;
    alpha_indices[bit / 8] |= static_cast<std::uint8_t>(value << (bit % 8));
    if (bit % 8 > 5)
      alpha_indices[bit / 8 + 1] |= static_cast<std::uint8_t>(value >> (8 - bit % 8));
  }
  const auto alphas = [](const std::vector<int>& palette) {
    std::vector<Rgba> out;
    for (int t = 0; t < 16; ++t)
      out.push_back({255, 255, 255, static_cast<std::uint8_t>(palette[t % 8])});
    return out;
  };
  std::vector<Rgba> dxt3_want;
  for (int t = 0; t < 16; ++t)
    dxt3_want.push_back({255, 255, 255, static_cast<std::uint8_t>(t * 17)});
  std::vector<Rgba> partial_want;
  for (int y = 0; y < 3; ++y) {
    for (const Rgba& t : {red, blue, Rgba{170, 0, 85, 255}, Rgba{85, 0, 170, 255}, green})
      partial_want.push_back(t);
  }

  const struct {
    const char* what;
    std::uint32_t width, height;
    Layout layout;
    std::vector<std::uint8_t> data;
    std::vector<Rgba> want;
  } cases[] = {
      {"A8R8G8B8", 2, 1, {rgb | alpha_pixels, "", 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u},
       {0, 0, 255, 128, 0, 255, 0, 255}, {{255, 0, 0, 128}, {0, 255, 0, 255}}},
      {"X8R8G8B8: an alpha mask without the alpha flag is opaque",
       1, 1, {rgb, "", 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u}, {0x56, 0x34, 0x12, 0x00},
       {{0x12, 0x34, 0x56, 255}}},
      {"R8G8B8", 1, 1, {rgb, "", 24, 0xFF0000, 0xFF00, 0xFF, 0}, {0x33, 0x22, 0x11},
       {{0x11, 0x22, 0x33, 255}}},
      {"R5G6B5", 3, 1, {rgb, "", 16, 0xF800, 0x07E0, 0x001F, 0},
       {0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00}, {red, green, blue}},
      {"L8", 1, 1, {luminance, "", 8, 0xFF, 0, 0, 0}, {0x40}, {{64, 64, 64, 255}}},
      {"DXT1, four colours", 4, 4, {fourcc, "DXT1", 0, 0, 0, 0, 0},
       dxt1_block(0xF800, 0x001F, each_colour_per_column),
       rows_of({red, blue, {170, 0, 85, 255}, {85, 0, 170, 255}}, 4)},
      {"DXT1, three colours and transparent black", 4, 4, {fourcc, "DXT1", 0, 0, 0, 0, 0},
       dxt1_block(0x001F, 0xF800, each_colour_per_column),
       rows_of({blue, red, {127, 0, 127, 255}, {0, 0, 0, 0}}, 4)},
      {"DXT1 of 5 x 3 texels: blocks cut at the edges", 5, 3, {fourcc, "DXT1", 0, 0, 0, 0, 0},
       concat(dxt1_block(0xF800, 0x001F, each_colour_per_column),
              dxt1_block(0x07E0, 0x07E0, {0, 0, 0, 0})),
       partial_want},
      {"DXT3", 4, 4, {fourcc, "DXT3", 0, 0, 0, 0, 0}, concat(rising_alpha, white_block), dxt3_want},
      {"DXT5, eight alphas", 4, 4, {fourcc, "DXT5", 0, 0, 0, 0, 0},
       concat(concat({255, 0}, alpha_indices), white_block),
       alphas({255, 0, 218, 182, 145, 109, 72, 36})},
      {"DXT5, six alphas, 0 and 255", 4, 4, {fourcc, "DXT5", 0, 0, 0, 0, 0},
       concat(concat({0, 255}, alpha_indices), white_block),
       alphas({0, 255, 51, 102, 153, 204, 0, 255})},
  };
  test::TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Texels got =
        load_texture(dir.write("t.dds", dds_file(c.width, c.height, c.layout, c.data)));
    ASSERT_EQ(got.result, S_OK);
    EXPECT_EQ(got.width, c.width);
    EXPECT_EQ(got.texels, c.want);
  }
}

// The DirectX SDK samples' seafloor texture (DXT1, 256 x 256, with mip levels), against the same
// file decoded by ImageMagick: block decoders may round the two mixed colours differently.
TEST(TextureFormatsTest, ARealDxt1FileMatchesAnotherDecoder) {
  const std::string dir = std::string(ZELO_TEST_DATA) + "/x_corpus/";
  const Texels ours = load_texture(dir + "seafloor.dds");
  const Texels theirs = load_texture(dir + "seafloor_decoded_by_imagemagick.png");
  ASSERT_EQ(ours.result, S_OK);
  ASSERT_EQ(theirs.result, S_OK);
  EXPECT_EQ(ours.width, 256u);
  ASSERT_EQ(ours.texels.size(), theirs.texels.size());
  int worst = 0;
  for (std::size_t t = 0; t < ours.texels.size(); ++t) {
    for (int k = 0; k < 4; ++k)
      worst = std::max(worst, std::abs(ours.texels[t][k] - theirs.texels[t][k]));
  }
  EXPECT_LE(worst, 1);
}

TEST(TextureFormatsTest, HeadersThatCannotBeReadAreRefusedBeforeDecoding) {
  const Layout argb{rgb | alpha_pixels, "", 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u};
  std::string wrong_header_size = dds_file(1, 1, argb, {0, 0, 0, 0});
  wrong_header_size[4] = 100;
  const struct {
    const char* what;
    std::string file;
    HRESULT want;
  } cases[] = {
      // 8193 texels a side would need 256 MB; the file holds none of them.
      {"wider than 8192", dds_file(8193, 1, argb, {}), D3DERR_OUTOFVIDEOMEMORY},
      {"taller than 8192", dds_file(1, 0x80000000u, argb, {}), D3DERR_OUTOFVIDEOMEMORY},
      {"data short of the first image", dds_file(2, 2, argb, {1, 2, 3, 4}), E_FAIL},
      {"DXT5 short of its block", dds_file(4, 4, {fourcc, "DXT5", 0, 0, 0, 0, 0}, {1, 2}), E_FAIL},
      {"a DX10 header",
       dds_file(4, 4, {fourcc, "DX10", 0, 0, 0, 0, 0}, std::vector<std::uint8_t>(64)), E_FAIL},
      {"no width", dds_file(0, 4, argb, std::vector<std::uint8_t>(64)), E_FAIL},
      {"12 bits a texel", dds_file(1, 1, {rgb, "", 12, 0xF00, 0xF0, 0xF, 0}, {0, 0}), E_FAIL},
      {"header size not 124", wrong_header_size, E_FAIL},
      {"cut off in the header", dds_file(1, 1, argb, {}).substr(0, 60), E_FAIL},
  };
  test::TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(load_texture(dir.write("bad.dds", c.file)).result, c.want);
  }
}

TEST(TextureFormatsTest, PpmAndHdrImagesLoadAndPpmsStbMisreadsAreRefused) {
  // Radiance RGBE: 128 x 2^(129 - 136) is 1.0, full white once mapped to 8 bits; 0 is black.
  std::string hdr = "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 1 +X 2\n";
  hdr += std::string("\x80\x80\x80\x81\x00\x00\x00\x00", 8);
  const struct {
    const char* name;
    std::string file;
    std::vector<Rgba> want;
  } cases[] = {
      {"image.ppm", "P6 # by hand\n2 1\n255\n\x10\x20\x30\xff\x00\x80"s,
       {{0x10, 0x20, 0x30, 255}, {255, 0, 0x80, 255}}},
      {"image.hdr", hdr, {{255, 255, 255, 255}, {0, 0, 0, 255}}},
  };
  test::TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Texels got = load_texture(dir.write(c.name, c.file));
    ASSERT_EQ(got.result, S_OK);
    EXPECT_EQ(got.texels, c.want);
  }
  // stb would show heap garbage: for the sixth byte of two texels when the file holds five, and
  // for 16-bit channels; it would overflow an int adding up a width of ten digits.
  const std::string short_ppm = cases[0].file.substr(0, cases[0].file.size() - 1);
  const std::string wide_ppm = "P6 # made by hand\n1 1\n65535\n\xff\xff\x80\x00\x00\x00"s;
  const std::string huge_ppm = "P6\n2333333333 1\n255\n\x10\x20\x30"s;
  for (const std::string& refused : {short_ppm, wide_ppm, huge_ppm})
    EXPECT_EQ(load_texture(dir.write("refused.ppm", refused)).result, E_FAIL);
}

// A texture name written on Windows finds its file whatever the case of its letters.
TEST(TextureFormatsTest, TextureNamesResolveAsOnWindows) {
  test::TempDir dir;
  std::filesystem::create_directories(dir.path() / "Misc");
  dir.write("Misc/ground2.dds",
            dds_file(1, 1, {rgb, "", 24, 0xFF0000, 0xFF00, 0xFF, 0}, {0x33, 0x22, 0x11}));
  const Texels got = load_texture(dir.path().string() + "/misc\\Ground2.DDS");
  ASSERT_EQ(got.result, S_OK);
  EXPECT_EQ(got.texels, (std::vector<Rgba>{{0x11, 0x22, 0x33, 255}}));
}

}  // namespace
}  // namespace zelo
