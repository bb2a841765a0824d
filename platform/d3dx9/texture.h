// D3DXCreateTextureFromFileA: an image file (BMP, PNG, JPEG, TGA, HDR, PPM, DDS) as an A8R8G8B8
// texture.
#pragma once

#include "platform/d3d9/d3d9.h"

namespace zelo {

// Far beyond the largest texture the show ships (128 texels a side) and within what OpenGL 3.3
// drivers hold in practice. stb decodes whatever size a header declares, and the device may take
// 16384 a side or more, so without this bound one bad file could cost the saver gigabytes.
constexpr int largest_texture_side = 8192;

// A relative name is resolved against the current directory, as Windows resolves it (see
// windows_file_name). E_FAIL for a file that is not an image or one the decoder would misread
// (stb_guard.h); D3DERR_OUTOFVIDEOMEMORY for one that declares more than largest_texture_side
// texels a side, refused from its header before anything is decoded. A DDS file gives its first
// image, decoded.
HRESULT D3DXCreateTextureFromFileA(IDirect3DDevice9* device, const char* file,
                                   IDirect3DTexture9** texture);

}  // namespace zelo
