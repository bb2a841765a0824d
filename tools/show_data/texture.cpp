// The texture painter's shapes and its PNG output (stb_image_write, which is deterministic).
#include "texture.h"

#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>

namespace zelo::show_data {

// Clamps f so values outside 0 to 1 give an endpoint, and rounds each channel: a = 0, b = 255, f =
// 0.5 gives 127.5, rounded to 128.
Rgb mix(Rgb a, Rgb b, float f) {
  const float k = std::clamp(f, 0.0f, 1.0f);
  auto channel = [k](std::uint8_t x, std::uint8_t y) {
    return static_cast<std::uint8_t>(std::lround(x + (y - x) * k));
  };
  return {channel(a.r, b.r), channel(a.g, b.g), channel(a.b, b.b)};
}

// The buffer is sized in std::size_t so width × height × 3 is not computed in int.
Image::Image(int width, int height, Rgb background)
    : width_(width), height_(height), rgb_(static_cast<std::size_t>(width) * height * 3) {
  paint([background](float, float, Rgb) { return background; });
}

Rgb Image::at(int x, int y) const {
  // Row-major, three bytes per texel.
  const std::uint8_t* p = &rgb_[(static_cast<std::size_t>(y) * width_ + x) * 3];
  return {p[0], p[1], p[2]};
}

// Half-open test on texel centres: on the 4 × 16 rim image, y0 = 0 and y1 = 3 take rows 0 to 2
// (centres 0.5, 1.5, 2.5).
void Image::fill_rect(float x0, float y0, float x1, float y1, Rgb colour) {
  paint([&](float s, float t, Rgb present) {
    const float x = s * width_, y = t * height_;
    return (x >= x0 && x < x1 && y >= y0 && y < y1) ? colour : present;
  });
}

// Centres on the ellipse's edge are included.
void Image::fill_ellipse(float cx, float cy, float rx, float ry, Rgb colour) {
  paint([&](float s, float t, Rgb present) {
    const float dx = (s * width_ - cx) / rx, dy = (t * height_ - cy) / ry;
    return dx * dx + dy * dy <= 1.0f ? colour : present;
  });
}

// Rules receive the present colour, so each call paints over the earlier ones.
void Image::paint(const std::function<Rgb(float s, float t, Rgb present)>& rule) {
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      std::uint8_t* p = &rgb_[(static_cast<std::size_t>(y) * width_ + x) * 3];
      const Rgb c = rule((x + 0.5f) / width_, (y + 0.5f) / height_, {p[0], p[1], p[2]});
      p[0] = c.r;
      p[1] = c.g;
      p[2] = c.b;
    }
  }
}

// True when stb reports success; rows are packed at three bytes per texel.
bool Image::write_png(const std::string& path) const {
  return stbi_write_png(path.c_str(), width_, height_, 3, rgb_.data(), width_ * 3) != 0;
}

}  // namespace zelo::show_data
