// D3DXCreateTextureFromFileA: an image file (BMP, PNG, JPEG, TGA ...) as an A8R8G8B8 texture.
#pragma once

#include "platform/d3d9/d3d9.h"

namespace zelo {

// A relative name is resolved against the current directory, as written.
HRESULT D3DXCreateTextureFromFileA(IDirect3DDevice9* device, const char* file,
                                   IDirect3DTexture9** texture);

}  // namespace zelo
