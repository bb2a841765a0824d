// D3DXCreateTextureFromFileA: an image file (BMP, PNG, JPEG, TGA ...) as an A8R8G8B8 texture.
#pragma once

#include "platform/d3d9/d3d9.h"

namespace zelo {

// A relative name is resolved against the current directory, as written.
// E_FAIL for a file that is not an image or declares more than 8192 texels a side; the latter
// is refused from its header, before anything is decoded.
HRESULT D3DXCreateTextureFromFileA(IDirect3DDevice9* device, const char* file,
                                   IDirect3DTexture9** texture);

}  // namespace zelo
