// D3DX textures from image files: texel placement and byte order, and files that cannot be read.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include "call_recorder.h"
#include "image_headers.h"
#include "platform/d3dx9/texture.h"
#include "temp_dir.h"

namespace zelo {
namespace {

using test::bmp_header;
using test::put_le;
using test::tga_header;

struct Rgba {
  std::uint8_t r, g, b, a;
};

// A 2 x 2 image, top row first, every channel of every texel different.
constexpr Rgba kImage[2][2] = {
    {{255, 0, 0, 255}, {0, 200, 0, 128}},
    {{0, 0, 150, 255}, {10, 20, 30, 40}},
};

std::string write_png(const test::TempDir& dir) {
  std::vector<std::uint8_t> rgba;
  for (const auto& row : kImage) {
    for (const Rgba& t : row) {
      for (std::uint8_t channel : {t.r, t.g, t.b, t.a}) rgba.push_back(channel);
    }
  }
  const std::string path = dir.file("image.png");
  stbi_write_png(path.c_str(), 2, 2, 4, rgba.data(), 2 * 4);
  return path;
}

// Rows stored bottom first, each padded to four bytes.
std::string write_bmp(const test::TempDir& dir) {
  const std::uint32_t row = 8;
  std::string bytes = bmp_header(2, 2, 2 * row);
  for (int y = 1; y >= 0; --y) {
    for (const Rgba& t : kImage[y]) put_le(bytes, t.b, 1), put_le(bytes, t.g, 1), put_le(bytes, t.r, 1);
    put_le(bytes, 0, 2);
  }
  return dir.write("image.bmp", bytes);
}

// A whole PNG whose texels are numbered, so a misplaced one shows; texel i is 0xRRGGBBAA = i.
std::string write_numbered_png(const test::TempDir& dir, const std::string& name, int width,
                               int height) {
  std::vector<std::uint8_t> rgba;
  for (std::uint32_t i = 0; i < std::uint32_t(width) * std::uint32_t(height); ++i) {
    for (int shift : {24, 16, 8, 0}) rgba.push_back(static_cast<std::uint8_t>(i >> shift));
  }
  const std::string path = dir.file(name);
  stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4);
  return path;
}

// A valid 1 x 1 PNG whose header then claims another size.
std::string write_png_claiming(const test::TempDir& dir, std::uint32_t width,
                               std::uint32_t height) {
  write_numbered_png(dir, "tiny.png", 1, 1);
  return dir.write("claiming.png", test::png_claiming(dir.read("tiny.png"), width, height));
}

TEST(Texture, TexelsLandInPlaceAsLittleEndianArgb) {
  const struct {
    const char* what;
    std::string (*write)(const test::TempDir&);
    bool alpha;
    UINT padding;  // bytes after each locked row
  } cases[] = {
      {"png", write_png, true, 0},
      {"bmp", write_bmp, false, 8},
  };
  for (const auto& c : cases) {
    test::TempDir dir;
    test::CallRecorder log;
    NullDevice device(&log, c.padding);
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(D3DXCreateTextureFromFileA(&device, c.write(dir).c_str(), &texture), S_OK) << c.what;
    ASSERT_EQ(log.textures().size(), 1u) << c.what;
    const test::TexelCopy made = test::texels_of(log, texture);
    ASSERT_EQ(made.width, 2u) << c.what;
    ASSERT_EQ(made.bytes.size(), 2 * (8 + c.padding)) << c.what;
    for (int y = 0; y < 2; ++y) {
      for (int x = 0; x < 2; ++x) {
        const Rgba& t = kImage[y][x];
        const std::uint8_t* got = &made.bytes[y * made.pitch + x * 4];
        const std::vector<std::uint8_t> want = {t.b, t.g, t.r, c.alpha ? t.a : std::uint8_t{255}};
        EXPECT_EQ(std::vector<std::uint8_t>(got, got + 4), want)
            << c.what << " texel " << x << "," << y;
      }
    }
    texture->Release();
    EXPECT_EQ(device.live_resources(), 0) << c.what;
  }
}

// A Radiance header, then the size line and texels given.
std::string hdr_file(std::string_view size_and_texels) {
  return "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n" + std::string(size_and_texels);
}

// Appends what stb_image_write writes.
void append(void* bytes, void* data, int size) {
  static_cast<std::string*>(bytes)->append(static_cast<const char*>(data), std::size_t(size));
}

std::string jpeg_of(int width, int height) {
  const std::vector<std::uint8_t> rgb(std::size_t(width) * std::size_t(height) * 3, 0x60);
  std::string jpeg;
  stbi_write_jpg_to_func(append, &jpeg, width, height, 3, rgb.data(), 90);
  return jpeg;
}

// A comment segment right after the start of the image, holding what looks like a table of far
// too many codes: only a table segment counts.
std::string jpeg_with_table_lookalike() {
  const std::string lookalike =
      "\xFF\xC4" + std::string("\x00\x13\x00", 3) + std::string(16, '\x11');
  const std::string comment = "\xFF\xFE" + std::string(1, '\0') +
                              static_cast<char>(2 + lookalike.size());  // its length, big-endian
  const std::string jpeg = jpeg_of(16, 16);
  return jpeg.substr(0, 2) + comment + lookalike + jpeg.substr(2);
}

std::string hdr_of(int width, int height) {
  const std::vector<float> rgb(std::size_t(width) * std::size_t(height) * 3, 0.5f);
  std::string hdr;
  stbi_write_hdr_to_func(append, &hdr, width, height, 3, rgb.data());
  return hdr;
}

// The formats the decoder is watched over for, in their ordinary forms.
TEST(Texture, ImagesOfEveryGuardedFormatLoad) {
  test::TempDir dir;
  const struct {
    const char* what;
    std::string path;
    UINT width;
  } cases[] = {
      {"jpeg", dir.write("plain.jpg", jpeg_of(16, 16)), 16},
      {"jpeg with a comment like a table", dir.write("comment.jpg", jpeg_with_table_lookalike()),
       16},
      {"run-length hdr", dir.write("runs.hdr", hdr_of(16, 2)), 16},
      {"flat hdr", dir.write("flat.hdr", hdr_of(4, 2)), 4},
      {"8-bit ppm", dir.write("plain.ppm", "P6\n2 1\n255\n\x01\x02\x03\x04\x05\x06"), 2},
  };
  for (const auto& c : cases) {
    test::CallRecorder log;
    NullDevice device(&log);
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(D3DXCreateTextureFromFileA(&device, c.path.c_str(), &texture), S_OK) << c.what;
    EXPECT_EQ(test::texels_of(log, texture).width, c.width) << c.what;
    texture->Release();
  }
}

TEST(Texture, UnreadableFilesAndMissingArgumentsFailCleanly) {
  test::TempDir dir;
  const std::string png = write_png(dir);
  const std::string whole = dir.read("image.png");
  const std::string paths[] = {
      dir.file("missing.png"),
      dir.write("text.png", "not an image at all\n"),
      dir.write("cut.png", whole.substr(0, whole.size() / 2)),
      dir.write("empty.bmp", ""),
      // 16 bits a channel: the decoder swaps their bytes and overruns its buffer adding alpha.
      dir.write("deep.pgm", "P5\n2 1\n65535\n\x01\x02\x03\x04"),
      // A run-length row cut short: the decoder would read the missing runs forever.
      dir.write("cut.hdr", hdr_file({"-Y 1 +X 8\n\x02\x02\x00\x08", 14})),
      // A dump of eight texels with seven bytes left, which read as counts would end the row.
      dir.write("short.hdr", hdr_file({"-Y 1 +X 8\n\x02\x02\x00\x08\x08"
                                       "\x88\x01\x88\x01\x88\x01\x88", 22})),
  };
  NullDevice device;
  for (const std::string& path : paths) {
    int sentinel = 0;
    auto* texture = reinterpret_cast<IDirect3DTexture9*>(&sentinel);
    EXPECT_TRUE(FAILED(D3DXCreateTextureFromFileA(&device, path.c_str(), &texture))) << path;
    EXPECT_EQ(texture, nullptr) << path;
  }
  IDirect3DTexture9* texture = nullptr;
  EXPECT_EQ(D3DXCreateTextureFromFileA(nullptr, png.c_str(), &texture), D3DERR_INVALIDCALL);
  EXPECT_EQ(D3DXCreateTextureFromFileA(&device, nullptr, &texture), D3DERR_INVALIDCALL);
  EXPECT_EQ(D3DXCreateTextureFromFileA(&device, png.c_str(), nullptr), D3DERR_INVALIDCALL);
  EXPECT_EQ(texture, nullptr);
  EXPECT_EQ(device.live_resources(), 0);
}


// stb decodes whatever size a header declares and the device may hold 16384 a side, so a bad
// file could cost gigabytes and seconds; such files are refused before anything is decoded
// (bench/texture_bench.cpp times the refusals).
TEST(Texture, ImagesLargerThan8192ASideAreRefusedBeforeDecoding) {
  test::TempDir dir;
  constexpr HRESULT too_large = D3DERR_OUTOFVIDEOMEMORY;
  const struct {
    const char* what;
    std::string path;
    HRESULT refused_with;
  } cases[] = {
      {"tga 8193 x 1, header only", dir.write("wide.tga", tga_header(8193, 1)), too_large},
      {"tga 1 x 8193, header only", dir.write("tall.tga", tga_header(1, 8193)), too_large},
      {"tga 16000 x 16000, header only", dir.write("huge.tga", tga_header(16000, 16000)),
       too_large},
      {"bmp 8193 x 8193, header only", dir.write("huge.bmp", bmp_header(8193, 8193, 0)),
       too_large},
      {"bmp 1 x 9000 top first, header only", dir.write("down.bmp", bmp_header(1, -9000, 0)),
       too_large},
      {"png 8193 x 1, whole", write_numbered_png(dir, "wide.png", 8193, 1), too_large},
      {"png claiming 16000 x 16000", write_png_claiming(dir, 16000, 16000), too_large},
  };
  for (const auto& c : cases) {
    test::CallRecorder log;
    NullDevice device(&log);
    int sentinel = 0;
    auto* texture = reinterpret_cast<IDirect3DTexture9*>(&sentinel);
    EXPECT_EQ(D3DXCreateTextureFromFileA(&device, c.path.c_str(), &texture), c.refused_with)
        << c.what;
    EXPECT_EQ(texture, nullptr) << c.what;
    EXPECT_TRUE(log.textures().empty()) << c.what;
  }
}

// Row y of 8192 one-texel rows stored top first is the texel B = y & 0xFF, G = y >> 8, R = 0.
std::string write_numbered_top_first_bmp(const test::TempDir& dir, const std::string& name) {
  const int rows = 8192;
  std::string bytes = bmp_header(1, -rows, rows * 4);
  for (int y = 0; y < rows; ++y) {
    put_le(bytes, std::uint32_t(y) & 0xFF, 1), put_le(bytes, std::uint32_t(y) >> 8, 1);
    put_le(bytes, 0, 1), put_le(bytes, 0, 1);  // red, then the row's padding
  }
  return dir.write(name, bytes);
}

TEST(Texture, ImagesOf8192ASideStillLoad) {
  test::TempDir dir;
  const struct {
    const char* what;
    std::string path;
    UINT width;
    std::vector<std::uint8_t> last_texel;  // B, G, R, A
  } cases[] = {
      {"png 8192 x 1", write_numbered_png(dir, "wide.png", 8192, 1), 8192, {0x1F, 0, 0, 0xFF}},
      {"png 1 x 8192", write_numbered_png(dir, "tall.png", 1, 8192), 1, {0x1F, 0, 0, 0xFF}},
      {"bmp 1 x 8192 top first", write_numbered_top_first_bmp(dir, "tall.bmp"), 1,
       {0xFF, 0x1F, 0, 0xFF}},
  };
  for (const auto& c : cases) {
    test::CallRecorder log;
    NullDevice device(&log);
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(D3DXCreateTextureFromFileA(&device, c.path.c_str(), &texture), S_OK) << c.what;
    ASSERT_EQ(log.textures().size(), 1u) << c.what;
    const test::TexelCopy made = test::texels_of(log, texture);
    EXPECT_EQ(made.width, c.width) << c.what;
    ASSERT_EQ(made.bytes.size(), std::size_t{8192} * 4) << c.what;
    EXPECT_EQ(std::vector<std::uint8_t>(made.bytes.end() - 4, made.bytes.end()), c.last_texel)
        << c.what;
    texture->Release();
  }
}

}  // namespace
}  // namespace zelo
