// The one owner of COM-style references (D3D, D3DX, DirectShow objects): holds one reference and
// releases it, so an object that owns such references needs no hand-written destructor.
#pragma once

#include <utility>

namespace zelo {

template <typename T>
class ComPtr {
 public:
  ComPtr() = default;
  // Adopts the caller's reference, as a creation function hands it out.
  explicit ComPtr(T* adopted) : object_(adopted) {}
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;
  ComPtr(ComPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  ComPtr& operator=(ComPtr&& other) noexcept {
    if (this != &other) reset(std::exchange(other.object_, nullptr));
    return *this;
  }
  ~ComPtr() { reset(); }

  T* get() const { return object_; }
  T* operator->() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }

  void reset(T* adopted = nullptr) {
    T* old = std::exchange(object_, adopted);
    if (old != nullptr) old->Release();
  }
  // For creation functions' out-parameters: drops what is held and lends the slot.
  T** put() {
    reset();
    return &object_;
  }
  // Hands the reference to the caller, who releases it.
  T* detach() { return std::exchange(object_, nullptr); }

 private:
  T* object_ = nullptr;
};

}  // namespace zelo
