// PNG frames read back for end-to-end tests: pixels by position, colours counted.
#pragma once

#include <array>
#include <filesystem>
#include <vector>

namespace zelo::test {

using Rgb = std::array<int, 3>;

struct Image {
  int width = 0, height = 0;
  std::vector<unsigned char> rgba;

  Rgb at(int x, int y) const;
  // Pixels of exactly `colour` from row `first_row` down.
  int count(const Rgb& colour, int first_row = 0) const;
};

// An empty image when the file cannot be read.
Image load_png(const std::filesystem::path& path);

}  // namespace zelo::test
