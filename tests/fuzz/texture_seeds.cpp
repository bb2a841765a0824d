// Writes the texture fuzzer's own seeds into the directory it is given: a few small images of
// every format the loader reads, in the variants each format has (channels, compression,
// palettes), so the fuzzer starts inside every decoder rather than having to find its magic.
// stb_image_write makes the formats it writes; the others are put together byte by byte.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "image_headers.h"

namespace {

namespace fs = std::filesystem;
using zelo::test::bmp_header;
using zelo::test::put_le;
using zelo::test::tga_header;

void put_be(std::string& bytes, std::uint32_t value, int size) {
  for (int i = size - 1; i >= 0; --i) bytes.push_back(static_cast<char>(value >> (8 * i)));
}

// A small gradient with every channel different, so texel order matters to the decoder.
std::vector<std::uint8_t> texels(int width, int height, int channels) {
  std::vector<std::uint8_t> out;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < channels; ++c)
        out.push_back(static_cast<std::uint8_t>(x * 40 + y * 70 + c * 90));
  return out;
}

std::vector<float> radiance(int width, int height) {
  std::vector<float> out;
  for (int i = 0; i < width * height * 3; ++i) out.push_back(0.01f * static_cast<float>(i * i));
  return out;
}

bool written(bool ok, const fs::path& path) {
  if (!ok) std::fprintf(stderr, "texture_seeds: cannot write %s\n", path.c_str());
  return ok;
}

bool write_bytes(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return written(static_cast<bool>(out), path);
}

// 8 bits a texel through a four-colour palette.
std::string palette_bmp() {
  std::string bytes = bmp_header(4, 2, 8);
  bytes[10] = static_cast<char>(14 + 40 + 16);  // pixels start after the palette
  bytes[28] = 8;                                // bits per pixel
  bytes[46] = 4;                                // colours used
  for (std::uint32_t colour : {0x00000000u, 0x00FF0000u, 0x0000FF00u, 0x000000FFu})
    put_le(bytes, colour, 4);
  bytes += std::string("\x00\x01\x02\x03\x03\x02\x01\x00", 8);
  return bytes;
}

std::string raw_tga() {
  std::string bytes = tga_header(2, 2);
  for (std::uint8_t v : texels(2, 2, 4)) bytes.push_back(static_cast<char>(v));
  return bytes;
}

std::string pnm(const char* magic, int channels) {
  std::string bytes = std::string(magic) + "\n3 2\n255\n";
  for (std::uint8_t v : texels(3, 2, channels)) bytes.push_back(static_cast<char>(v));
  return bytes;
}

// 2 x 2 texels of a two-colour palette, 0 1 / 1 0, in one LZW block.
std::string gif() {
  std::string bytes = "GIF89a";
  put_le(bytes, 2, 2), put_le(bytes, 2, 2);
  bytes += std::string("\x80\x00\x00", 3);           // a global palette of two colours
  bytes += std::string("\xFF\x20\x00\x10\x80\xF0", 6);  // the palette
  bytes += ',';
  put_le(bytes, 0, 2), put_le(bytes, 0, 2), put_le(bytes, 2, 2), put_le(bytes, 2, 2);
  bytes += std::string("\x00\x02\x03\x44\x02\x05\x00;", 8);  // codes: clear 0 1 1 0 end
  return bytes;
}

// Three channels of 2 x 2, raw planes or PackBits rows.
std::string psd(bool packed) {
  std::string bytes = "8BPS";
  put_be(bytes, 1, 2), bytes.append(6, '\0'), put_be(bytes, 3, 2);
  put_be(bytes, 2, 4), put_be(bytes, 2, 4), put_be(bytes, 8, 2), put_be(bytes, 3, 2);
  put_be(bytes, 0, 4), put_be(bytes, 0, 4), put_be(bytes, 0, 4);  // no mode data, resources, layers
  put_be(bytes, packed ? 1 : 0, 2);
  const std::vector<std::uint8_t> planes = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120};
  if (!packed) {
    for (std::uint8_t v : planes) bytes.push_back(static_cast<char>(v));
    return bytes;
  }
  for (int row = 0; row < 6; ++row) put_be(bytes, 3, 2);  // each row: one literal run of two
  for (int row = 0; row < 6; ++row) {
    bytes.push_back(1);
    bytes.push_back(static_cast<char>(planes[row * 2]));
    bytes.push_back(static_cast<char>(planes[row * 2 + 1]));
  }
  return bytes;
}

// Softimage PIC, 2 x 2 RGBA in one uncompressed packet.
std::string pic() {
  std::string bytes = "\x53\x80\xF6\x34";
  bytes.append(84, '\0');
  bytes += "PICT";
  put_be(bytes, 2, 2), put_be(bytes, 2, 2), put_be(bytes, 0, 4), put_be(bytes, 0, 2);
  put_be(bytes, 0, 2);
  bytes += std::string("\x00\x08\x00\xF0", 4);  // last packet, 8 bits, raw, R G B A
  for (std::uint8_t v : texels(2, 2, 4)) bytes.push_back(static_cast<char>(v));
  return bytes;
}

// The formats stb_image_write makes, each in every channel count.
using Write = int (*)(const char* path, int width, int height, int channels,
                      const std::uint8_t* texels);
struct Writer {
  const char* suffix;
  int width, height;
  Write write;
};
constexpr Writer writers[] = {
    {".png", 3, 2,
     [](const char* p, int w, int h, int c, const std::uint8_t* t) {
       return stbi_write_png(p, w, h, c, t, w * c);
     }},
    {".bmp", 3, 2,
     [](const char* p, int w, int h, int c, const std::uint8_t* t) {
       return stbi_write_bmp(p, w, h, c, t);
     }},
    {".tga", 3, 2,
     [](const char* p, int w, int h, int c, const std::uint8_t* t) {
       stbi_write_tga_with_rle = 0;
       return stbi_write_tga(p, w, h, c, t);
     }},
    {"_rle.tga", 16, 16,
     [](const char* p, int w, int h, int c, const std::uint8_t* t) {
       stbi_write_tga_with_rle = 1;
       return stbi_write_tga(p, w, h, c, t);
     }},
    {".jpg", 16, 16,
     [](const char* p, int w, int h, int c, const std::uint8_t* t) {
       return stbi_write_jpg(p, w, h, c, t, 90);
     }},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: texture_seeds DIRECTORY\n");
    return 2;
  }
  const fs::path dir = argv[1];
  std::error_code error;
  fs::create_directories(dir, error);
  bool ok = true;
  for (const Writer& writer : writers) {
    for (int channels = 1; channels <= 4; ++channels) {
      const fs::path path = dir / ("c" + std::to_string(channels) + writer.suffix);
      const auto t = texels(writer.width, writer.height, channels);
      const int result = writer.write(path.c_str(), writer.width, writer.height, channels, t.data());
      ok &= written(result != 0, path);
    }
  }
  const auto flat = radiance(2, 2), runs = radiance(16, 2);
  ok &= written(stbi_write_hdr((dir / "flat.hdr").c_str(), 2, 2, 3, flat.data()) != 0,
                dir / "flat.hdr");
  ok &= written(stbi_write_hdr((dir / "runs.hdr").c_str(), 16, 2, 3, runs.data()) != 0,
                dir / "runs.hdr");
  for (const auto& [name, bytes] :
       {std::pair<const char*, std::string>{"palette.bmp", palette_bmp()},
        {"raw32.tga", raw_tga()},
        {"rgb.ppm", pnm("P6", 3)},
        {"grey.pgm", pnm("P5", 1)},
        {"two.gif", gif()},
        {"raw.psd", psd(false)},
        {"packed.psd", psd(true)},
        {"raw.pic", pic()},
        // Files the loader must refuse, where stb 2.27 reads or writes past its buffers.
        {"deep.pgm", "P5\n2 1\n65535\n\x01\x02\x03\x04"},
        {"wide_table.jpg",
         std::string("\xFF\xD8\xFF\xC4\x00\x13\x00", 7) + std::string(16, '\x11')},
        {"cut.hdr", "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 1 +X 8\n" +
                        std::string("\x02\x02\x00\x08", 4)}}) {
    ok &= write_bytes(dir / name, bytes);
  }
  return ok ? 0 : 1;
}
