// PNG frames through stb_image.
#include "png_image.h"

#include <stb/stb_image.h>

namespace zelo::test {

Rgb Image::at(int x, int y) const {
  // Same four-byte RGBA layout as load_png's output, with alpha ignored. x and y must lie inside
  // the image.
  const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 4;
  return {rgba[i], rgba[i + 1], rgba[i + 2]};
}

int Image::count(const Rgb& colour, int first_row) const {
  int n = 0;
  // A first_row at or beyond height counts nothing and returns 0.
  for (int y = first_row; y < height; ++y)
    for (int x = 0; x < width; ++x) n += at(x, y) == colour;
  return n;
}

Image load_png(const std::filesystem::path& path) {
  Image image;
  int channels = 0;
  // Asking for 4 channels makes stb return RGBA whatever the file holds.
  unsigned char* pixels = stbi_load(path.c_str(), &image.width, &image.height, &channels, 4);
  if (pixels != nullptr) {
    // When stb fails, width and height stay 0 and rgba stays empty.
    image.rgba.assign(pixels, pixels + std::size_t{4} * image.width * image.height);
    stbi_image_free(pixels);
  }
  return image;
}

}  // namespace zelo::test
