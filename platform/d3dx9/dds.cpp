// The DDS reader: a 128-byte header, then the first mip level of the first face.
#include "platform/d3dx9/dds.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>

namespace zelo {
namespace {

// The four-byte "DDS " magic and the 124-byte header whose size field is checked at offset 4; the
// first image's texels start right after.
constexpr std::size_t header_end = 128;
// Bits of the pixel-format flags word, read at offset 80.
constexpr std::uint32_t pf_alpha_pixels = 0x1;
constexpr std::uint32_t pf_alpha_only = 0x2;
constexpr std::uint32_t pf_fourcc = 0x4;
constexpr std::uint32_t pf_rgb = 0x40;
constexpr std::uint32_t pf_luminance = 0x20000;

// Little-endian, whatever the host's byte order: the bytes 7C 00 00 00 give 124. The caller must
// make sure four bytes exist at `at`.
std::uint32_t u32_at(std::string_view bytes, std::size_t at) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + at);
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
         std::uint32_t{p[3]} << 24;
}

// Packs the four characters in the order the file stores a FourCC, so the result compares equal to
// the field read at offset 84.
std::uint32_t fourcc(const char (&code)[5]) {
  return u32_at(std::string_view(code, 4), 0);
}

// The pixel-format fields in file order from offset 80: flags, FourCC, bits a texel, then the red,
// green, blue and alpha masks.
struct PixelFormat {
  std::uint32_t flags, fourcc, bits, r, g, b, a;
};

// One channel of a packed texel, scaled to 0-255.
struct Channel {
  std::uint32_t mask = 0;
  int shift = 0;
  std::uint32_t largest = 0;

  // A zero mask leaves `largest` at zero, which `of` takes as an absent channel. For a mask of
  // 0xF800, `shift` is 11 and `largest` is 31.
  explicit Channel(std::uint32_t m) : mask(m) {
    if (mask == 0) return;
    shift = std::countr_zero(mask);
    largest = mask >> shift;
  }
  std::uint8_t of(std::uint32_t texel, std::uint8_t absent) const {
    if (largest == 0) return absent;
    // Rounds to nearest: a field of 16 out of 31 gives (4080 + 15) / 31 = 132. The 64-bit product
    // keeps a full 32-bit field times 255 from wrapping.
    return static_cast<std::uint8_t>((std::uint64_t{(texel & mask) >> shift} * 255 + largest / 2) /
                                     largest);
  }
};

bool decode_masked(std::string_view data, const PixelFormat& pf, int width, int height,
                   std::vector<std::uint8_t>& rgba) {
  // Texels must be whole bytes; each is read little-endian below.
  if (pf.bits != 8 && pf.bits != 16 && pf.bits != 24 && pf.bits != 32) return false;
  const std::size_t texel_bytes = pf.bits / 8;
  const std::size_t row_bytes = texel_bytes * static_cast<std::size_t>(width);
  // Dividing rather than multiplying cannot overflow. With 3 texels of 16 bits a row is 6 bytes,
  // so 11 bytes hold only one full row and a height of 2 is refused.
  if (data.size() / row_bytes < static_cast<std::size_t>(height)) return false;
  const bool luminance = (pf.flags & pf_luminance) != 0;
  const bool has_alpha = (pf.flags & (pf_alpha_pixels | pf_alpha_only)) != 0;
  // Luminance reads every colour from the red mask, so the texel comes out grey. Without an alpha
  // flag the alpha mask counts as zero and every texel is opaque.
  const Channel r(pf.r), g(luminance ? pf.r : pf.g), b(luminance ? pf.r : pf.b),
      a(has_alpha ? pf.a : 0);
  rgba.resize(static_cast<std::size_t>(width) * height * 4);
  for (std::size_t i = 0; i < static_cast<std::size_t>(width) * height; ++i) {
    std::uint32_t texel = 0;
    for (std::size_t k = 0; k < texel_bytes; ++k)
      texel |= std::uint32_t{static_cast<unsigned char>(data[i * texel_bytes + k])} << (8 * k);
    // Only a flags word of exactly the alpha-only bit zeroes the colours.
    const bool alpha_only = pf.flags == pf_alpha_only;
    rgba[i * 4 + 0] = alpha_only ? 0 : r.of(texel, 0);
    rgba[i * 4 + 1] = alpha_only ? 0 : g.of(texel, 0);
    rgba[i * 4 + 2] = alpha_only ? 0 : b.of(texel, 0);
    rgba[i * 4 + 3] = a.of(texel, 255);
  }
  return true;
}

using Rgba = std::array<std::uint8_t, 4>;

Rgba from_565(std::uint32_t c) {
  const auto five = [](std::uint32_t v) { return static_cast<std::uint8_t>((v * 255 + 15) / 31); };
  const auto six = [](std::uint32_t v) { return static_cast<std::uint8_t>((v * 255 + 31) / 63); };
  return {five(c >> 11), six((c >> 5) & 63), five(c & 31), 255};
}

Rgba mix(const Rgba& x, const Rgba& y, int wx, int wy) {
  Rgba out{};
  for (int k = 0; k < 3; ++k)
    out[k] = static_cast<std::uint8_t>((x[k] * wx + y[k] * wy) / (wx + wy));
  out[3] = 255;
  return out;
}

// The colour half of a block: two 5:6:5 end points and two bits a texel. DXT1 alone uses the
// three-colour mode with transparent black when the first end point is not the greater.
std::array<Rgba, 16> color_block(const unsigned char* block, bool dxt1) {
  // Both end points are little-endian 16-bit values, compared as plain numbers to pick the mode.
  const std::uint32_t c0 = block[0] | block[1] << 8, c1 = block[2] | block[3] << 8;
  std::array<Rgba, 4> palette{from_565(c0), from_565(c1)};
  if (c0 > c1 || !dxt1) {
    // Two thirds and one third of the way between the end points: red 255 and 0 mixed 2:1 give 510
    // / 3 = 170.
    palette[2] = mix(palette[0], palette[1], 2, 1);
    palette[3] = mix(palette[0], palette[1], 1, 2);
  } else {
    palette[2] = mix(palette[0], palette[1], 1, 1);
    palette[3] = {0, 0, 0, 0};
  }
  // The widening of the last byte keeps a byte of 128 or more from being shifted into the sign bit
  // of an int. Texel 0 takes the lowest two bits, and texels run across each row of the 4 by 4
  // block.
  const std::uint32_t bits = block[4] | block[5] << 8 | block[6] << 16 |
                             std::uint32_t{block[7]} << 24;
  std::array<Rgba, 16> texels{};
  for (int t = 0; t < 16; ++t) texels[t] = palette[(bits >> (2 * t)) & 3];
  return texels;
}

// DXT3: four bits of alpha a texel.
void explicit_alpha(const unsigned char* block, std::array<Rgba, 16>& texels) {
  for (int t = 0; t < 16; ++t) {
    // Two texels a byte, low nibble first; times 17 maps 15 to 255.
    const int nibble = (block[t / 2] >> (4 * (t % 2))) & 0xF;
    texels[t][3] = static_cast<std::uint8_t>(nibble * 17);
  }
}

// DXT5: two alpha end points and three bits a texel.
void interpolated_alpha(const unsigned char* block, std::array<Rgba, 16>& texels) {
  const int a0 = block[0], a1 = block[1];
  std::array<int, 8> palette{a0, a1};
  // With a0 = 255 and a1 = 0 the first interpolated value is 6 * 255 / 7 = 218, truncated.
  if (a0 > a1) {
    for (int i = 1; i < 7; ++i) palette[i + 1] = ((7 - i) * a0 + i * a1) / 7;
  } else {
    for (int i = 1; i < 5; ++i) palette[i + 1] = ((5 - i) * a0 + i * a1) / 5;
    palette[6] = 0;
    palette[7] = 255;
  }
  std::uint64_t bits = 0;
  // The sixteen 3-bit indices fill 48 bits, read little-endian.
  for (int k = 0; k < 6; ++k) bits |= std::uint64_t{block[2 + k]} << (8 * k);
  for (int t = 0; t < 16; ++t)
    texels[t][3] = static_cast<std::uint8_t>(palette[(bits >> (3 * t)) & 7]);
}

bool decode_blocks(std::string_view data, std::uint32_t code, int width, int height,
                   std::vector<std::uint8_t>& rgba) {
  const bool dxt1 = code == fourcc("DXT1");
  const bool dxt3 = code == fourcc("DXT2") || code == fourcc("DXT3");
  const bool dxt5 = code == fourcc("DXT4") || code == fourcc("DXT5");
  if (!dxt1 && !dxt3 && !dxt5) return false;
  // A 16-byte block holds its alpha in the first eight bytes and its colour half after them.
  const std::size_t block_bytes = dxt1 ? 8 : 16;
  // Rounded up to whole blocks: a width of 5 needs 2 blocks across.
  const std::size_t across = (static_cast<std::size_t>(width) + 3) / 4;
  const std::size_t down = (static_cast<std::size_t>(height) + 3) / 4;
  // Both counts are at least 1 here, as the caller refuses a zero side, so neither division is by
  // zero.
  if (data.size() / block_bytes / across < down) return false;
  rgba.resize(static_cast<std::size_t>(width) * height * 4);
  const auto* blocks = reinterpret_cast<const unsigned char*>(data.data());
  for (std::size_t by = 0; by < down; ++by) {
    for (std::size_t bx = 0; bx < across; ++bx) {
      const unsigned char* block = blocks + (by * across + bx) * block_bytes;
      std::array<Rgba, 16> texels = color_block(block + (dxt1 ? 0 : 8), dxt1);
      if (dxt3) explicit_alpha(block, texels);
      if (dxt5) interpolated_alpha(block, texels);
      for (std::size_t t = 0; t < 16; ++t) {
        const std::size_t x = bx * 4 + t % 4, y = by * 4 + t / 4;
        // Blocks on the right and bottom edges may reach past the image; those texels are dropped.
        if (x >= static_cast<std::size_t>(width) || y >= static_cast<std::size_t>(height)) continue;
        std::copy(texels[t].begin(), texels[t].end(), &rgba[(y * width + x) * 4]);
      }
    }
  }
  return true;
}

}  // namespace

// A file shorter than four bytes yields a shorter view and so compares unequal.
bool is_dds(std::string_view file) { return file.substr(0, 4) == "DDS "; }

DdsDecoding decode_dds(std::string_view file, int largest_side) {
  DdsDecoding out;
  // Checking the size first covers every header read below, the last ending at offset 108.
  if (!is_dds(file) || file.size() < header_end || u32_at(file, 4) != 124) return out;
  // The header stores the height before the width.
  const std::uint32_t height = u32_at(file, 12), width = u32_at(file, 16);
  if (width == 0 || height == 0) return out;
  if (width > static_cast<std::uint32_t>(largest_side) ||
      height > static_cast<std::uint32_t>(largest_side)) {
    // The width and height stay 0 and nothing past the header is read.
    out.too_large = true;
    return out;
  }
  out.width = static_cast<int>(width);
  out.height = static_cast<int>(height);
  const PixelFormat pf{u32_at(file, 80), u32_at(file, 84),  u32_at(file, 88), u32_at(file, 92),
                       u32_at(file, 96), u32_at(file, 100), u32_at(file, 104)};
  const std::string_view data = file.substr(header_end);
  // A FourCC flag wins over the mask flags; without it, one of the RGB, luminance or alpha-only
  // bits must be set.
  const bool decoded =
      (pf.flags & pf_fourcc)
          ? decode_blocks(data, pf.fourcc, out.width, out.height, out.rgba)
          : (pf.flags & (pf_rgb | pf_luminance | pf_alpha_only)) != 0 &&
                decode_masked(data, pf, out.width, out.height, out.rgba);
  // A decoder may have resized `rgba` before failing; clearing it keeps empty meaning undecoded
  // while the sides stay set.
  if (!decoded) out.rgba.clear();
  return out;
}

}  // namespace zelo
