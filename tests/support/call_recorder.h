// A call log for the GL-free device that keeps a copy of every call and of what it made, for
// tests that need to see what was asked of the device; it can make named calls fail as a driver
// might.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/d3d9/null/device.h"

namespace zelo::test {

// A DeviceCall that outlives its call: the matrix, the presentation parameters and a user
// draw's vertices copied.
struct RecordedCall {
  std::string name;
  DWORD state = 0;
  DWORD value = 0;
  D3DMATRIX matrix{};
  const void* object = nullptr;
  INT base_vertex = 0;
  UINT min_index = 0;
  UINT vertex_count = 0;
  UINT stride = 0;
  HWND window = nullptr;
  D3DPRESENT_PARAMETERS parameters{};  // of CreateDevice and Reset
  std::vector<std::uint8_t> vertices;  // of a triangle-list user draw
  IDirect3DResource9* made = nullptr;  // by a creation that succeeded; may be released since
};

class CallRecorder final : public DeviceCallLog {
 public:
  HRESULT called(const DeviceCall& call) override;
  void made(IDirect3DResource9* resource) override;

  std::vector<RecordedCall> named(const std::string& name) const;
  // Every texture made, in order; some may be released since.
  std::vector<IDirect3DTexture9*> textures() const;

  std::vector<RecordedCall> calls;
  std::map<std::string, HRESULT> results;  // calls not named here go on to the device
};

// A texture's texels as they are now, read through LockRect.
struct TexelCopy {
  UINT width = 0, height = 0;
  UINT pitch = 0;  // bytes per row
  std::vector<std::uint8_t> bytes;
};
TexelCopy texels_of(const CallRecorder& log, IDirect3DBaseTexture9* texture);

// The bytes of a vertex or index buffer (as a call's `object`) as they are now, read through
// Lock; empty for one the log did not see made.
std::vector<std::uint8_t> bytes_of(const CallRecorder& log, const void* buffer);

}  // namespace zelo::test
