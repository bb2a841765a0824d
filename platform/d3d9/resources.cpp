// Textures and their surfaces, buffers and depth surfaces behind the Direct3D 9 resource interfaces, their contents
// handed to the backend of the device that made them.
#include "platform/d3d9/resources.h"

namespace zelo {

std::uint64_t next_content_serial() {
  static std::uint64_t last = 0;
  return ++last;
}

void DeviceColourSurface::AddRef() {
  if (texture_ != nullptr) {
    texture_->AddRef();
  } else {
    ++references_;
  }
}

DWORD DeviceColourSurface::Release() {
  if (texture_ != nullptr) return texture_->Release();
  if (--references_ > 0) return references_;
  delete this;
  return 0;
}

DeviceTexture::DeviceTexture(std::shared_ptr<ResourceHost> host, UINT width, UINT height,
                             bool render_target)
    : host_(std::move(host)),
      width_(width),
      height_(height),
      pitch_(width * 4 + host_->backend().texture_row_padding()),
      render_target_(render_target) {
  // Both start black and clear; only a texture that can be locked keeps its texels here, since
  // a render target's are drawn on the device and never copied back.
  std::vector<std::uint8_t> black(std::size_t{pitch_} * height, 0);
  host_->backend().ready();
  name_ = host_->backend().make_texture(width_, height_, black.data());
  if (!render_target_) texels_ = std::move(black);
  if (render_target_) surface_.target_ = host_->backend().make_target(name_);
  host_->texture_uploaded();
}

DeviceTexture::~DeviceTexture() {
  if (!host_->backend().ready()) return;
  if (surface_.target_ != 0) host_->backend().delete_target(surface_.target_);
  host_->backend().delete_texture(name_);
}

HRESULT DeviceTexture::GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) {
  if (level != 0 || surface == nullptr) return D3DERR_INVALIDCALL;
  AddRef();
  *surface = &surface_;
  return S_OK;
}

// A render target's texels are drawn on the device and never copied back.
HRESULT DeviceTexture::LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD) {
  if (level != 0 || locked == nullptr || rect != nullptr || render_target_) {
    return D3DERR_INVALIDCALL;
  }
  host_->resource_changing();
  locked->Pitch = static_cast<INT>(pitch_);
  locked->pBits = texels_.data();
  return S_OK;
}

HRESULT DeviceTexture::UnlockRect(UINT level) {
  if (level != 0 || render_target_) return D3DERR_INVALIDCALL;
  if (!host_->backend().ready()) return D3DERR_DEVICELOST;
  host_->backend().upload_texture(name_, width_, height_, texels_.data());
  host_->texture_uploaded();
  serial_ = next_content_serial();
  return S_OK;
}

BufferStore::BufferStore(std::shared_ptr<ResourceHost> host, UINT length)
    : host_(std::move(host)), bytes_(length, 0) {
  host_->backend().ready();
  name_ = host_->backend().make_buffer();
}

BufferStore::~BufferStore() {
  if (host_->backend().ready()) host_->backend().delete_buffer(name_);
}

// Locks hand out the CPU copy (a size of 0 means up to the end); a range past its end is
// refused rather than overrun.
HRESULT BufferStore::lock(UINT offset, UINT size, void** data) {
  if (data == nullptr || offset > bytes_.size()) return D3DERR_INVALIDCALL;
  const std::size_t available = bytes_.size() - offset;
  if (size > available) return D3DERR_INVALIDCALL;
  host_->resource_changing();
  *data = bytes_.data() + offset;
  return S_OK;
}

HRESULT BufferStore::upload() {
  if (!host_->backend().ready()) return D3DERR_DEVICELOST;
  host_->backend().upload_buffer(name_, bytes_);
  serial_ = next_content_serial();
  return S_OK;
}

DeviceDepthSurface::DeviceDepthSurface(std::shared_ptr<ResourceHost> host, UINT width,
                                       UINT height)
    : host_(std::move(host)), width_(width), height_(height) {
  host_->backend().ready();
  name_ = host_->backend().make_depth(width, height);
}

DeviceDepthSurface::~DeviceDepthSurface() {
  if (host_->backend().ready()) host_->backend().delete_depth(name_);
}

}  // namespace zelo
