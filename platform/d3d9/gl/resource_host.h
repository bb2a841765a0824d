// Private to the d3d9 backend: what the resources made by one device share with it. Their GL
// objects live in its context, which outlives the device while a resource does; the device
// itself must hear of a change to a resource before it happens, for as long as it lives.
#pragma once

#include <memory>

#include "platform/d3d9/gl/gl_context.h"

namespace zelo {

// The device's side: draws it has recorded read the old contents, so it draws them first.
class ResourceListener {
 public:
  virtual void resource_changing() = 0;
  // An upload bound its texture to the unit the device draws with.
  virtual void texture_unit_taken() = 0;

 protected:
  ~ResourceListener() = default;
};

class ResourceHost {
 public:
  explicit ResourceHost(std::shared_ptr<GlContext> context) : context_(std::move(context)) {}

  bool make_current() { return context_->make_current(); }
  // Set by the device when it is made, cleared when it goes.
  void set_listener(ResourceListener* listener) { listener_ = listener; }
  void resource_changing() {
    if (listener_ != nullptr) listener_->resource_changing();
  }
  void texture_unit_taken() {
    if (listener_ != nullptr) listener_->texture_unit_taken();
  }

 private:
  std::shared_ptr<GlContext> context_;
  ResourceListener* listener_ = nullptr;
};

}  // namespace zelo
