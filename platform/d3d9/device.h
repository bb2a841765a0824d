// IDirect3DDevice9: the device interface the show draws through. The show sees only this
// abstract interface; the OpenGL implementation (and test recorders) sit behind it.
#pragma once

#include "platform/d3d9/types.h"
#include "platform/win32/types.h"

namespace zelo {

class IDirect3DDevice9 {
 public:
  virtual HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) = 0;

 protected:
  ~IDirect3DDevice9() = default;
};

}  // namespace zelo
