// D3DXCreateTextureFromFileA on stb_image and our DDS reader: BMP, PNG, JPEG, TGA, HDR, PPM and
// DDS images up to 8192 texels a side become one A8R8G8B8 level.
#include "platform/d3dx9/texture.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <stb/stb_image.h>

#include "platform/d3dx9/dds.h"
#include "platform/d3dx9/stb_guard.h"
#include "platform/win32/com_ptr.h"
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

struct RgbaImage {
  std::vector<std::uint8_t> texels;  // top row first; empty when not decoded
  int width = 0;
  int height = 0;
  bool too_large = false;  // the header declares more than largest_texture_side a side
};

// Everything but DDS. The size is checked from the header before anything is decoded.
RgbaImage decode_with_stb(const std::string& file) {
  RgbaImage image;
  const auto* bytes = reinterpret_cast<const stbi_uc*>(file.data());
  if (file.empty() || file.size() > INT_MAX) return image;
  const int size = static_cast<int>(file.size());
  // Before stb reads anything: it reads a JPEG's tables even to tell its size.
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(
      fmemopen(const_cast<char*>(file.data()), file.size(), "rb"), &std::fclose);
  if (in == nullptr || !stb_reads_safely(in.get())) return image;
  int channels = 0;
  if (stbi_info_from_memory(bytes, size, &image.width, &image.height, &channels) == 0)
    return image;
  if (!fits_texture(image.width) || !fits_texture(image.height)) {
    image.too_large = true;
    return image;
  }
  const std::unique_ptr<stbi_uc, void (*)(void*)> texels(
      stbi_load_from_memory(bytes, size, &image.width, &image.height, &channels, 4),
      &stbi_image_free);
  if (texels == nullptr || image.width <= 0 || image.height <= 0) return image;
  image.texels.assign(texels.get(), texels.get() + std::size_t(image.width) * image.height * 4);
  return image;
}

RgbaImage decode_rgba(const char* name) {
  const std::optional<std::string> file = read_windows_file(name);
  if (!file) return {};
  if (!is_dds(*file)) return decode_with_stb(*file);
  DdsDecoding dds = decode_dds(*file, largest_texture_side);
  return {std::move(dds.rgba), dds.width, dds.height, dds.too_large};
}

}  // namespace

HRESULT D3DXCreateTextureFromFileA(IDirect3DDevice9* device, const char* file,
                                   IDirect3DTexture9** texture) {
  if (texture != nullptr) *texture = nullptr;
  if (device == nullptr || file == nullptr || texture == nullptr) return D3DERR_INVALIDCALL;

  const RgbaImage image = decode_rgba(file);
  const int width = image.width, height = image.height;
  if (image.too_large) return D3DERR_OUTOFVIDEOMEMORY;
  if (image.texels.empty() || width <= 0 || height <= 0) return E_FAIL;

  ComPtr<IDirect3DTexture9> made;
  HRESULT hr = device->CreateTexture(static_cast<UINT>(width), static_cast<UINT>(height), 1, 0,
                                     D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, made.put(), nullptr);
  if (FAILED(hr)) return hr;
  if (!made) return E_FAIL;
  D3DLOCKED_RECT locked{};
  hr = made->LockRect(0, &locked, nullptr, 0);
  if (SUCCEEDED(hr) && locked.pBits == nullptr) hr = E_FAIL;
  if (FAILED(hr)) return hr;
  // Row 0 is the top of the image, where v = 0 samples; a texel is the DWORD 0xAARRGGBB
  // stored little-endian, so its bytes run B, G, R, A.
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* in = image.texels.data() + std::size_t(y) * std::size_t(width) * 4;
    auto* out = static_cast<std::uint8_t*>(locked.pBits) + std::ptrdiff_t{y} * locked.Pitch;
    for (int x = 0; x < width; ++x, in += 4, out += 4) {
      out[0] = in[2];
      out[1] = in[1];
      out[2] = in[0];
      out[3] = in[3];
    }
  }
  hr = made->UnlockRect(0);
  if (FAILED(hr)) return hr;
  *texture = made.detach();
  return S_OK;
}

}  // namespace zelo
