// Private to the d3d9 backends: textures, vertex and index buffers and depth surfaces. Each
// keeps a CPU copy that Lock hands out; Unlock gives it to the backend's own object.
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

class DeviceTexture final : public Counted<DeviceTexture, IDirect3DTexture9> {
 public:
  DeviceTexture(std::shared_ptr<ResourceHost> host, UINT width, UINT height);
  HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
  HRESULT UnlockRect(UINT level) override;

  std::uint32_t name() const { return name_; }
  std::uint64_t serial() const { return serial_; }
  // Same size and texels: sampled alike, as every texture shares one sampler setting.
  bool same_texels(const DeviceTexture& other) const {
    return width_ == other.width_ && height_ == other.height_ && texels_ == other.texels_;
  }

 private:
  friend Counted;
  ~DeviceTexture();
  std::shared_ptr<ResourceHost> host_;
  UINT width_, height_;
  UINT pitch_;                        // bytes per row
  std::vector<std::uint8_t> texels_;  // A8R8G8B8: B, G, R, A bytes
  std::uint32_t name_ = 0;
  std::uint64_t serial_ = next_content_serial();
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

 private:
  friend Counted;
  ~DeviceDepthSurface();
  std::shared_ptr<ResourceHost> host_;
  std::uint32_t name_ = 0;
};

}  // namespace zelo
