// A tiny texture painter: flat shapes and per-texel rules on a small RGB image, saved as PNG.
// The saver samples textures point by point without mipmaps, so shapes are painted whole texels.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zelo::show_data {

struct Rgb {
  std::uint8_t r, g, b;
};

// a where f = 0, b where f = 1.
Rgb mix(Rgb a, Rgb b, float f);

class Image {
 public:
  Image(int width, int height, Rgb background);

  int width() const { return width_; }
  int height() const { return height_; }
  Rgb at(int x, int y) const;

  // Texels whose centre lies in the rectangle or ellipse, in texel units (x right, y down).
  void fill_rect(float x0, float y0, float x1, float y1, Rgb colour);
  void fill_ellipse(float cx, float cy, float rx, float ry, Rgb colour);
  // Every texel from a rule of its centre in texture coordinates (s across, t down, 0 ... 1)
  // and its present colour.
  void paint(const std::function<Rgb(float s, float t, Rgb present)>& rule);

  bool write_png(const std::string& path) const;

 private:
  int width_, height_;
  std::vector<std::uint8_t> rgb_;
};

}  // namespace zelo::show_data
