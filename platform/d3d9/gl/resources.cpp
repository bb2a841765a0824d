// GL textures, buffers and depth renderbuffers behind the Direct3D 9 resource interfaces.
#include "platform/d3d9/gl/resources.h"

namespace zelo {

// One counter for every texture and buffer, so a serial names a single upload across all
// resources; the first call gives 1.
std::uint64_t next_content_serial() {
  static std::uint64_t last = 0;
  return ++last;
}

// The CPU copy starts zeroed, four BGRA bytes per texel, sized in size_t so width times height
// times 4 cannot wrap in UINT.
GlTexture::GlTexture(std::shared_ptr<ResourceHost> host, UINT width, UINT height)
    : host_(std::move(host)), width_(width), height_(height),
      texels_(std::size_t{width} * height * 4, 0) {
  host_->make_current();
  glGenTextures(1, &name_);
  glBindTexture(GL_TEXTURE_2D, name_);
  // Point sampling without mip filtering, wrapping: the fixed sampler the show draws with.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  // With level 0 the only level, the texture is complete without mipmaps.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(width_),
               static_cast<GLsizei>(height_), 0, GL_BGRA, GL_UNSIGNED_BYTE, texels_.data());
  // Binding the new name replaced the binding on whichever unit was active, so the device is told
  // to bind its own again.
  host_->texture_unit_taken();
}

GlTexture::~GlTexture() {
  // The GL name is deleted only when the context can be made current.
  if (host_->make_current()) glDeleteTextures(1, &name_);
}

// Only the whole of level 0 can be locked; the caller writes straight into the CPU copy, rows
// packed at width * 4 bytes (a 256-wide texture has pitch 1024), and nothing reaches GL until
// UnlockRect.
HRESULT GlTexture::LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD) {
  if (level != 0 || locked == nullptr || rect != nullptr) return D3DERR_INVALIDCALL;
  // Heard before the pointer is handed out, so draws recorded against the old texels are drawn
  // first.
  host_->resource_changing();
  locked->Pitch = static_cast<INT>(width_ * 4);
  locked->pBits = texels_.data();
  return S_OK;
}

HRESULT GlTexture::UnlockRect(UINT level) {
  if (level != 0) return D3DERR_INVALIDCALL;
  if (!host_->make_current()) return D3DERR_DEVICELOST;
  glBindTexture(GL_TEXTURE_2D, name_);
  // Rows of 4-byte texels never need padding, so alignment 4 matches the packed copy.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, static_cast<GLsizei>(width_),
                  static_cast<GLsizei>(height_), GL_BGRA, GL_UNSIGNED_BYTE, texels_.data());
  host_->texture_unit_taken();
  serial_ = next_content_serial();
  return S_OK;
}

GlBufferStore::GlBufferStore(std::shared_ptr<ResourceHost> host, UINT length)
    : host_(std::move(host)), bytes_(length, 0) {
  host_->make_current();
  glGenBuffers(1, &name_);
}

GlBufferStore::~GlBufferStore() {
  if (host_->make_current()) glDeleteBuffers(1, &name_);
}

// Locks hand out the CPU copy (a size of 0 means up to the end); a range past its end is
// refused rather than overrun.
HRESULT GlBufferStore::lock(UINT offset, UINT size, void** data) {
  // Example: with 100 bytes, offset 60 and size 50 leave 40 available and are refused; size 0
  // passes whenever the offset is in range, offset 100 included.
  if (data == nullptr || offset > bytes_.size()) return D3DERR_INVALIDCALL;
  const std::size_t available = bytes_.size() - offset;
  if (size > available) return D3DERR_INVALIDCALL;
  host_->resource_changing();
  *data = bytes_.data() + offset;
  return S_OK;
}

HRESULT GlBufferStore::upload() {
  if (!host_->make_current()) return D3DERR_DEVICELOST;
  // Bound through the copy target so no vertex-array state is disturbed.
  glBindBuffer(GL_COPY_WRITE_BUFFER, name_);
  // The whole store is replaced from the CPU copy, however little of it was locked.
  glBufferData(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(bytes_.size()), bytes_.data(),
               GL_STATIC_DRAW);
  serial_ = next_content_serial();
  return S_OK;
}

GlDepthSurface::GlDepthSurface(std::shared_ptr<ResourceHost> host, UINT width, UINT height)
    : host_(std::move(host)) {
  host_->make_current();
  glGenRenderbuffers(1, &name_);
  glBindRenderbuffer(GL_RENDERBUFFER, name_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, static_cast<GLsizei>(width),
                        static_cast<GLsizei>(height));
}

GlDepthSurface::~GlDepthSurface() {
  if (host_->make_current()) glDeleteRenderbuffers(1, &name_);
}

}  // namespace zelo
