// Private to the d3d9 backends: what the resources made by one device share with it. The
// backend keeps an object of its own for each resource (a GL name) and outlives the device while
// a resource does; the device itself must hear of a change to a resource before it happens, for
// as long as it lives.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "platform/d3d9/types.h"

namespace zelo {

// A backend's side of the resources. Names are the backend's own; 0 from one that keeps none.
class ResourceBackend {
 public:
  virtual ~ResourceBackend() = default;
  // False once the device's window is gone, and its objects with it.
  virtual bool ready() = 0;
  // Bytes after each row of a texture's texels, as a driver may align its rows: the texels
  // handed over have rows of width * 4 plus these.
  virtual UINT texture_row_padding() { return 0; }
  virtual std::uint32_t make_texture(UINT width, UINT height, const std::uint8_t* texels) = 0;
  virtual void upload_texture(std::uint32_t name, UINT width, UINT height,
                              const std::uint8_t* texels) = 0;
  virtual void delete_texture(std::uint32_t name) = 0;
  // A framebuffer that draws into the texture; 0 when the driver refuses one.
  virtual std::uint32_t make_target(std::uint32_t texture) = 0;
  virtual void delete_target(std::uint32_t name) = 0;
  virtual std::uint32_t make_buffer() = 0;
  virtual void upload_buffer(std::uint32_t name, std::span<const std::uint8_t> bytes) = 0;
  virtual void delete_buffer(std::uint32_t name) = 0;
  virtual std::uint32_t make_depth(UINT width, UINT height) = 0;
  virtual void delete_depth(std::uint32_t name) = 0;
};

// The device's side: draws it has recorded read the old contents, so it draws them first.
class ResourceListener {
 public:
  virtual void resource_changing() = 0;
  // A texture was made or filled; a backend may have bound it where the device draws from.
  virtual void texture_uploaded() = 0;

 protected:
  ~ResourceListener() = default;
};

class ResourceHost {
 public:
  explicit ResourceHost(std::unique_ptr<ResourceBackend> backend) : backend_(std::move(backend)) {}

  ResourceBackend& backend() { return *backend_; }
  // Set by the device when it is made, cleared when it goes.
  void set_listener(ResourceListener* listener) { listener_ = listener; }
  void resource_changing() {
    if (listener_ != nullptr) listener_->resource_changing();
  }
  void texture_uploaded() {
    if (listener_ != nullptr) listener_->texture_uploaded();
  }

 private:
  std::unique_ptr<ResourceBackend> backend_;
  ResourceListener* listener_ = nullptr;
};

}  // namespace zelo
