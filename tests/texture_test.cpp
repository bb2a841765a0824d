// D3DX textures from image files: texel placement and byte order, and files that cannot be read.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include "memory_device.h"
#include "platform/d3dx9/texture.h"
#include "temp_dir.h"

namespace zelo {
namespace {

// Channels in the order the PNG writer takes them.
struct Rgba {
  std::uint8_t r, g, b, a;
};

// A 2 x 2 image, top row first, every channel of every texel different.
constexpr Rgba kImage[2][2] = {
    {{255, 0, 0, 255}, {0, 200, 0, 128}},
    {{0, 0, 150, 255}, {10, 20, 30, 40}},
};

// kImage flattened row by row: 2 texels of 4 bytes give a stride of 8 with no padding.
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

// 24 bits a texel, no alpha: rows stored bottom first, each padded to four bytes.
std::string write_bmp(const test::TempDir& dir) {
  std::string bytes;
  const auto put = [&](std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) bytes.push_back(static_cast<char>(value >> (8 * i)));
  };
  // A row is 2 texels of 3 bytes, 6 bytes padded to 8, so 16 bytes of pixels and a file of 14 + 40
  // + 16 = 70 bytes.
  const std::uint32_t row = 8, pixels = 2 * row;
  bytes += "BM";
  put(14 + 40 + pixels, 4), put(0, 4), put(14 + 40, 4);                       // file header
  // A positive height of 2 means rows stored bottom-up; 1 plane, 24 bits, no compression.
  put(40, 4), put(2, 4), put(2, 4), put(1, 2), put(24, 2), put(0, 4), put(pixels, 4);
  put(2835, 4), put(2835, 4), put(0, 4), put(0, 4);                          // info header
  // Writes kImage's row 1 first, each texel as B, G, R, then 2 zero bytes to pad the row to 8.
  for (int y = 1; y >= 0; --y) {
    for (const Rgba& t : kImage[y]) put(t.b, 1), put(t.g, 1), put(t.r, 1);
    put(0, 2);
  }
  return dir.write("image.bmp", bytes);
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
    test::MemoryDevice device;
    // The padding makes the device's row pitch wider than the 8 bytes of texels, so the loader
    // must step rows by the pitch.
    device.texture_row_padding = c.padding;
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(D3DXCreateTextureFromFileA(&device, c.write(dir).c_str(), &texture), S_OK) << c.what;
    ASSERT_EQ(device.textures.size(), 1u) << c.what;
    const test::MemoryResource& made = *device.textures[0];
    ASSERT_EQ(made.width, 2u) << c.what;
    // Two rows of 8 texel bytes plus padding: 16 bytes for the png case, 32 for the bmp case.
    ASSERT_EQ(made.bytes.size(), 2 * (8 + c.padding)) << c.what;
    for (int y = 0; y < 2; ++y) {
      for (int x = 0; x < 2; ++x) {
        const Rgba& t = kImage[y][x];
        // Addressed by made.pitch; each texel is B, G, R, A in memory, which is ARGB read as a
        // little-endian 32-bit value.
        const std::uint8_t* got = &made.bytes[y * made.pitch + x * 4];
        // The BMP has no alpha channel, so its texels must come out opaque at 255.
        const std::vector<std::uint8_t> want = {t.b, t.g, t.r, c.alpha ? t.a : std::uint8_t{255}};
        EXPECT_EQ(std::vector<std::uint8_t>(got, got + 4), want)
            << c.what << " texel " << x << "," << y;
      }
    }
    texture->Release();
    // Releasing the only reference must free the texture together with everything the device made
    // for it.
    EXPECT_EQ(device.live_resources, 0) << c.what;
  }
}

TEST(Texture, UnreadableFilesAndMissingArgumentsFailCleanly) {
  test::TempDir dir;
  const std::string png = write_png(dir);
  const std::string whole = dir.read("image.png");
  // A missing file, text that is not an image, a PNG cut in half, and an empty BMP.
  const std::string paths[] = {
      dir.file("missing.png"),
      dir.write("text.png", "not an image at all\n"),
      dir.write("cut.png", whole.substr(0, whole.size() / 2)),
      dir.write("empty.bmp", ""),
  };
  test::MemoryDevice device;
  for (const std::string& path : paths) {
    int sentinel = 0;
    // A non-null sentinel shows that the out pointer is set to null on failure instead of being
    // left as it was.
    auto* texture = reinterpret_cast<IDirect3DTexture9*>(&sentinel);
    EXPECT_TRUE(FAILED(D3DXCreateTextureFromFileA(&device, path.c_str(), &texture))) << path;
    EXPECT_EQ(texture, nullptr) << path;
  }
  IDirect3DTexture9* texture = nullptr;
  // Each missing argument must be refused with D3DERR_INVALIDCALL, and none of these calls may
  // create a resource.
  EXPECT_EQ(D3DXCreateTextureFromFileA(nullptr, png.c_str(), &texture), D3DERR_INVALIDCALL);
  EXPECT_EQ(D3DXCreateTextureFromFileA(&device, nullptr, &texture), D3DERR_INVALIDCALL);
  EXPECT_EQ(D3DXCreateTextureFromFileA(&device, png.c_str(), nullptr), D3DERR_INVALIDCALL);
  EXPECT_EQ(texture, nullptr);
  EXPECT_EQ(device.live_resources, 0);
}

}  // namespace
}  // namespace zelo
