// Image files written byte by byte, for tests and benchmarks that need a file to declare a size
// it does not hold.
#pragma once

#include <cstdint>
#include <string>

namespace zelo::test {

// TGA and BMP headers store their fields little-endian.
inline void put_le(std::string& bytes, std::uint32_t value, int size) {
  for (int i = 0; i < size; ++i) bytes.push_back(static_cast<char>(value >> (8 * i)));
}

// 24 bits a texel, no alpha; a negative height stores the rows top first.
inline std::string bmp_header(std::int32_t width, std::int32_t height, std::uint32_t pixel_bytes) {
  std::string bytes = "BM";
  put_le(bytes, 14 + 40 + pixel_bytes, 4), put_le(bytes, 0, 4), put_le(bytes, 14 + 40, 4);
  put_le(bytes, 40, 4), put_le(bytes, static_cast<std::uint32_t>(width), 4);
  put_le(bytes, static_cast<std::uint32_t>(height), 4), put_le(bytes, 1, 2), put_le(bytes, 24, 2);
  put_le(bytes, 0, 4), put_le(bytes, pixel_bytes, 4);
  put_le(bytes, 2835, 4), put_le(bytes, 2835, 4), put_le(bytes, 0, 4), put_le(bytes, 0, 4);
  return bytes;
}

// Uncompressed, 32 bits a texel.
inline std::string tga_header(std::uint16_t width, std::uint16_t height) {
  std::string bytes;
  put_le(bytes, 0, 1), put_le(bytes, 0, 1), put_le(bytes, 2, 1);
  bytes.append(5, '\0');  // no colour map
  put_le(bytes, 0, 2), put_le(bytes, 0, 2), put_le(bytes, width, 2), put_le(bytes, height, 2);
  put_le(bytes, 32, 1), put_le(bytes, 8, 1);
  return bytes;
}

// A PNG file whose header then claims another size; stb skips chunk checksums, so the claim is
// what it reads.
inline std::string png_claiming(std::string png, std::uint32_t width, std::uint32_t height) {
  const std::size_t ihdr_size_at = 8 + 4 + 4;  // signature, chunk length, chunk type
  for (int i = 0; i < 4; ++i) {
    png[ihdr_size_at + i] = static_cast<char>(width >> (24 - 8 * i));
    png[ihdr_size_at + 4 + i] = static_cast<char>(height >> (24 - 8 * i));
  }
  return png;
}

}  // namespace zelo::test
