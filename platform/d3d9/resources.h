// Private to the d3d9 backends: textures and their surfaces, vertex and index buffers, depth
// surfaces and the back buffer's surface. Textures and buffers keep a CPU copy that Lock hands
// out; Unlock gives it to the backend's own object.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <typeinfo>
#include <vector>

#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/resource_host.h"
#include "platform/win32/com_ptr.h"

namespace zelo {

// Every creation and upload of a texture or buffer gets a number never used before, so the
// batcher can tell a changed or replaced resource from the one it built geometry from.
std::uint64_t next_content_serial();

// Our object behind an interface pointer, or null for null or another implementation's object:
// the one downcast of the backends. A type comparison, not a dynamic_cast: it runs several
// times for every draw.
template <class Ours, class Interface>
Ours* as_ours(Interface* object) {
  return object != nullptr && typeid(*object) == typeid(Ours) ? static_cast<Ours*>(object)
                                                              : nullptr;
}

// COM-style lifetime: the device holds a reference to what is bound, so a resource released by
// its owner while still bound lives until it is unbound.
template <class Derived, class Interface>
class Counted : public Interface {
 public:
  void AddRef() { ++references_; }
  DWORD Release() override {
    if (--references_ > 0) return references_;
    delete static_cast<Derived*>(this);
    return 0;
  }

 protected:
  ~Counted() = default;

 private:
  DWORD references_ = 1;
};

// A reference of one's own to a resource someone else holds.
template <class T>
ComPtr<T> another_reference(T* resource) {
  resource->AddRef();
  return ComPtr<T>(resource);
}

class DeviceTexture;

// A colour surface the device can draw into: the back buffer, counted on its own, or a texture's
// level, counted with its texture as Direct3D counts them. Its target is the backend's
// framebuffer, 0 for a texture that is no render target.
class DeviceColourSurface final : public IDirect3DSurface9 {
 public:
  void AddRef();
  DWORD Release() override;

  UINT width() const { return width_; }
  UINT height() const { return height_; }
  std::uint32_t target() const { return target_; }
  DeviceTexture* texture() const { return texture_; }

 private:
  friend DeviceTexture;
  friend class TrackedDevice;
  DeviceColourSurface(DeviceTexture* texture, UINT width, UINT height)
      : texture_(texture), width_(width), height_(height) {}
  ~DeviceColourSurface() = default;

  DeviceTexture* texture_;  // null for the back buffer
  UINT width_, height_;
  std::uint32_t target_ = 0;
  DWORD references_ = 1;  // the back buffer's own
};

class DeviceTexture final : public Counted<DeviceTexture, IDirect3DTexture9> {
 public:
  DeviceTexture(std::shared_ptr<ResourceHost> host, UINT width, UINT height, bool render_target);
  HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
  HRESULT UnlockRect(UINT level) override;
  HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) override;

  std::uint32_t name() const { return name_; }
  std::uint64_t serial() const { return serial_; }
  // Same size and texels: sampled alike, as every texture shares one sampler setting. What a
  // render target holds is drawn there, never in its copy.
  bool same_texels(const DeviceTexture& other) const {
    return !render_target_ && !other.render_target_ && width_ == other.width_ &&
           height_ == other.height_ && texels_ == other.texels_;
  }
  // False for a render target the backend could not draw into.
  bool usable() const { return !render_target_ || surface_.target() != 0; }

 private:
  friend Counted;
  ~DeviceTexture();
  std::shared_ptr<ResourceHost> host_;
  UINT width_, height_;
  UINT pitch_;                        // bytes per row
  std::vector<std::uint8_t> texels_;  // A8R8G8B8: B, G, R, A bytes
  std::uint32_t name_ = 0;
  std::uint64_t serial_ = next_content_serial();
  bool render_target_;
  DeviceColourSurface surface_{this, width_, height_};
};

// The bytes and the backend's buffer shared by vertex and index buffers.
class BufferStore {
 public:
  BufferStore(std::shared_ptr<ResourceHost> host, UINT length);
  ~BufferStore();
  HRESULT lock(UINT offset, UINT size, void** data);
  HRESULT upload();
  std::uint32_t name() const { return name_; }
  std::size_t size() const { return bytes_.size(); }
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }
  std::uint64_t serial() const { return serial_; }

 private:
  std::shared_ptr<ResourceHost> host_;
  std::vector<std::uint8_t> bytes_;
  std::uint32_t name_ = 0;
  std::uint64_t serial_ = next_content_serial();
};

class DeviceVertexBuffer final : public Counted<DeviceVertexBuffer, IDirect3DVertexBuffer9> {
 public:
  DeviceVertexBuffer(std::shared_ptr<ResourceHost> host, UINT length)
      : store_(std::move(host), length) {}
  HRESULT Lock(UINT offset, UINT size, void** data, DWORD) override {
    return store_.lock(offset, size, data);
  }
  HRESULT Unlock() override { return store_.upload(); }

  std::uint32_t name() const { return store_.name(); }
  const BufferStore& store() const { return store_; }

 private:
  friend Counted;
  ~DeviceVertexBuffer() = default;
  BufferStore store_;
};

class DeviceIndexBuffer final : public Counted<DeviceIndexBuffer, IDirect3DIndexBuffer9> {
 public:
  DeviceIndexBuffer(std::shared_ptr<ResourceHost> host, UINT length, D3DFORMAT format)
      : store_(std::move(host), length), index_size_(format == D3DFMT_INDEX32 ? 4 : 2) {}
  HRESULT Lock(UINT offset, UINT size, void** data, DWORD) override {
    return store_.lock(offset, size, data);
  }
  HRESULT Unlock() override { return store_.upload(); }

  std::uint32_t name() const { return store_.name(); }
  UINT index_size() const { return index_size_; }
  // A shift, not a division: every draw checks its range against it.
  std::size_t index_count() const { return store_.size() >> (index_size_ == 4 ? 2 : 1); }
  const BufferStore& store() const { return store_; }
  // Index number i of the CPU copy; i below index_count().
  std::uint32_t index_at(std::size_t i) const {
    const std::uint8_t* at = store_.bytes().data() + i * index_size_;
    if (index_size_ == 4) {
      std::uint32_t v;
      std::memcpy(&v, at, 4);
      return v;
    }
    std::uint16_t v;
    std::memcpy(&v, at, 2);
    return v;
  }

 private:
  friend Counted;
  ~DeviceIndexBuffer() = default;
  BufferStore store_;
  UINT index_size_;  // bytes
};

class DeviceDepthSurface final : public Counted<DeviceDepthSurface, IDirect3DSurface9> {
 public:
  DeviceDepthSurface(std::shared_ptr<ResourceHost> host, UINT width, UINT height);

  std::uint32_t name() const { return name_; }
  // Whether depth can be tested over the whole of the target.
  bool covers(const DeviceColourSurface& target) const {
    return width_ >= target.width() && height_ >= target.height();
  }

 private:
  friend Counted;
  ~DeviceDepthSurface();
  std::shared_ptr<ResourceHost> host_;
  UINT width_, height_;
  std::uint32_t name_ = 0;
};

}  // namespace zelo
