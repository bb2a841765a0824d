// D3DXCreateTextureFromFileA on stb_image: any image stb decodes, up to 8192 texels a side,
// becomes one A8R8G8B8 level.
#include "platform/d3dx9/texture.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

#include <stb/stb_image.h>

#include "platform/win32/file_names.h"

namespace zelo {
namespace {

static_assert(std::int64_t{largest_texture_side} * largest_texture_side * 4 <= INT_MAX,
              "a whole decoded image must fit stb's int sizes");

// By magnitude: stb reports the height of a BMP stored top row first as negative.
bool fits_texture(int side) {
  const std::int64_t magnitude = side < 0 ? -std::int64_t{side} : side;
  return magnitude <= largest_texture_side;
}

struct CloseFile {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

struct RgbaImage {
  std::unique_ptr<stbi_uc, void (*)(void*)> texels{nullptr, &stbi_image_free};
  int width = 0;
  int height = 0;
  bool too_large = false;  // the header declares more than largest_texture_side a side
};

// No texels when the file is not an image stb reads or is too large. Header and texels come
// from one open file, so the size checked is the size decoded.
RgbaImage decode_rgba(const char* file) {
  RgbaImage image;
  const std::unique_ptr<std::FILE, CloseFile> in(std::fopen(windows_file_name(file).c_str(), "rb"));
  if (in == nullptr) return image;
  int channels = 0;
  if (stbi_info_from_file(in.get(), &image.width, &image.height, &channels) == 0) return image;
  if (!fits_texture(image.width) || !fits_texture(image.height)) {
    image.too_large = true;
    return image;
  }
  image.texels.reset(stbi_load_from_file(in.get(), &image.width, &image.height, &channels, 4));
  return image;
}

}  // namespace

HRESULT D3DXCreateTextureFromFileA(IDirect3DDevice9* device, const char* file,
                                   IDirect3DTexture9** texture) {
  if (texture != nullptr) *texture = nullptr;
  if (device == nullptr || file == nullptr || texture == nullptr) return D3DERR_INVALIDCALL;

  const RgbaImage image = decode_rgba(file);
  const int width = image.width, height = image.height;
  if (image.too_large) return D3DERR_OUTOFVIDEOMEMORY;
  if (image.texels == nullptr || width <= 0 || height <= 0) return E_FAIL;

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
    const stbi_uc* in = image.texels.get() + std::size_t(y) * std::size_t(width) * 4;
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
