// D3DXCreateTextureFromFileA on stb_image: any image stb decodes becomes one A8R8G8B8 level.
#include "platform/d3dx9/texture.h"

#include <cstddef>
#include <memory>

#include <stb/stb_image.h>

namespace zelo {

HRESULT D3DXCreateTextureFromFileA(IDirect3DDevice9* device, const char* file,
                                   IDirect3DTexture9** texture) {
  if (texture != nullptr) *texture = nullptr;
  if (device == nullptr || file == nullptr || texture == nullptr) return D3DERR_INVALIDCALL;

  int width = 0, height = 0, channels = 0;
  const std::unique_ptr<stbi_uc, void (*)(void*)> rgba(
      stbi_load(file, &width, &height, &channels, 4), &stbi_image_free);
  if (rgba == nullptr || width <= 0 || height <= 0) return E_FAIL;

  IDirect3DTexture9* made = nullptr;
  HRESULT hr = device->CreateTexture(static_cast<UINT>(width), static_cast<UINT>(height), 1, 0,
                                     D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &made, nullptr);
  if (FAILED(hr)) return hr;
  if (made == nullptr) return E_FAIL;
  D3DLOCKED_RECT locked{};
  hr = made->LockRect(0, &locked, nullptr, 0);
  if (SUCCEEDED(hr) && locked.pBits == nullptr) hr = E_FAIL;
  if (FAILED(hr)) {
    made->Release();
    return hr;
  }
  // Row 0 is the top of the image, where v = 0 samples; a texel is the DWORD 0xAARRGGBB
  // stored little-endian, so its bytes run B, G, R, A.
  for (int y = 0; y < height; ++y) {
    const stbi_uc* in = rgba.get() + std::size_t(y) * std::size_t(width) * 4;
    auto* out = static_cast<stbi_uc*>(locked.pBits) + std::ptrdiff_t{y} * locked.Pitch;
    for (int x = 0; x < width; ++x, in += 4, out += 4) {
      out[0] = in[2];
      out[1] = in[1];
      out[2] = in[0];
      out[3] = in[3];
    }
  }
  hr = made->UnlockRect(0);
  if (FAILED(hr)) {
    made->Release();
    return hr;
  }
  *texture = made;
  return S_OK;
}

}  // namespace zelo
