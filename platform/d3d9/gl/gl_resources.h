// Private to the GL backend: the GL objects behind textures, buffers and depth surfaces.
#pragma once

#include <memory>

#include "platform/d3d9/gl/gl_context.h"
#include "platform/d3d9/resource_host.h"

namespace zelo {

class GlResources final : public ResourceBackend {
 public:
  explicit GlResources(std::shared_ptr<GlContext> context) : context_(std::move(context)) {}

  bool ready() override { return context_->make_current(); }
  std::uint32_t make_texture(UINT width, UINT height, const std::uint8_t* texels) override;
  void upload_texture(std::uint32_t name, UINT width, UINT height,
                      const std::uint8_t* texels) override;
  void delete_texture(std::uint32_t name) override;
  std::uint32_t make_target(std::uint32_t texture) override;
  void delete_target(std::uint32_t name) override;
  std::uint32_t make_buffer() override;
  void upload_buffer(std::uint32_t name, std::span<const std::uint8_t> bytes) override;
  void delete_buffer(std::uint32_t name) override;
  std::uint32_t make_depth(UINT width, UINT height) override;
  void delete_depth(std::uint32_t name) override;

 private:
  std::shared_ptr<GlContext> context_;
};

}  // namespace zelo
