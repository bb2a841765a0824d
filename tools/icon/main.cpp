// make_icon: writes the program's icon images as PNG files for the desktop's icon theme, from
// the same pixels the program's own icon resources hold.
#include <stb/stb_image_write.h>

#include <cstdio>
#include <string>

#include "resources/program_icon.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_icon DIR (writes DIR/zelo_32.png and DIR/zelo_16.png)\n");
    return 2;
  }
  for (const zelo::IconImage& image : zelo::program_icon_images) {
    const std::string path =
        std::string(argv[1]) + "/zelo_" + std::to_string(image.size) + ".png";
    const std::vector<std::uint8_t> rgba = zelo::icon_rgba(image);
    if (!stbi_write_png(path.c_str(), image.size, image.size, 4, rgba.data(), image.size * 4)) {
      std::fprintf(stderr, "make_icon: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
