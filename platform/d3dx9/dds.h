// DirectDraw Surface images as D3DX reads them for a 2-D texture: the first image of the file,
// block-compressed (DXT1 to DXT5) or uncompressed (any channel masks of 8 to 32 bits a texel,
// luminance included), decoded to RGBA.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace zelo {

bool is_dds(std::string_view file);

struct DdsDecoding {
  int width = 0;
  int height = 0;
  bool too_large = false;           // a side over the bound, found from the header alone
  std::vector<std::uint8_t> rgba;   // top row first; empty when the file could not be decoded
};

// Decodes nothing when the header declares a side over `largest_side`, or when the file is
// shorter than its first image or in a layout we do not read (DX10 headers, other FourCCs).
DdsDecoding decode_dds(std::string_view file, int largest_side);

}  // namespace zelo
