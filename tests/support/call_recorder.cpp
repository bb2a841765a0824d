// Copies of the device's calls, the results asked for, and resources read back through Lock.
#include "call_recorder.h"

namespace zelo::test {

namespace {

// The latest creation that made `resource` (an address may be used again), or null.
const RecordedCall* creation_of(const CallRecorder& log, const void* resource) {
  // The search runs newest first, so a reused address finds its latest creation. A null resource
  // matches nothing, even though calls that made nothing keep a null made.
  for (auto c = log.calls.rbegin(); c != log.calls.rend(); ++c)
    if (resource != nullptr && c->made == resource) return &*c;
  return nullptr;
}

template <class Buffer>
std::vector<std::uint8_t> locked_bytes(Buffer* buffer, std::size_t length) {
  void* data = nullptr;
  // Offset 0 with size 0 locks the whole buffer. If the lock fails, the result is an empty copy.
  if (FAILED(buffer->Lock(0, 0, &data, 0))) return {};
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  // The copy has the length the creation asked for, which is taken from its recorded value.
  std::vector<std::uint8_t> copy(bytes, bytes + length);
  buffer->Unlock();
  return copy;
}

}  // namespace

HRESULT CallRecorder::called(const DeviceCall& call) {
  RecordedCall& c = calls.emplace_back();
  c.name = call.name;
  c.state = call.state;
  c.value = call.value;
  // A call without a matrix keeps the zeroed matrix.
  if (call.matrix != nullptr) c.matrix = *call.matrix;
  c.object = call.object;
  c.base_vertex = call.base_vertex;
  c.min_index = call.min_index;
  c.vertex_count = call.vertex_count;
  c.stride = call.stride;
  c.window = call.window;
  // For these two calls the object is the presentation parameters, so they are copied while the
  // pointer is still good.
  if ((c.name == "CreateDevice" || c.name == "Reset") && call.object != nullptr)
    c.parameters = *static_cast<const D3DPRESENT_PARAMETERS*>(call.object);
  if (c.name == "DrawPrimitiveUP" && call.object != nullptr) {
    const auto* bytes = static_cast<const std::uint8_t*>(call.object);
    // The count taken is value × 3 × stride, which fits a triangle list. For example, 2 triangles
    // with a 24-byte stride gives 144 bytes.
    c.vertices.assign(bytes, bytes + std::size_t{call.value} * 3 * call.stride);
  }
  // A test makes a call fail by putting its name in results. Every other call gets S_OK.
  const auto result = results.find(c.name);
  return result == results.end() ? S_OK : result->second;
}

// This belongs to the call recorded last, so the device must report it right after the creation's
// called().
void CallRecorder::made(IDirect3DResource9* resource) { calls.back().made = resource; }

std::vector<RecordedCall> CallRecorder::named(const std::string& name) const {
  std::vector<RecordedCall> found;
  for (const RecordedCall& c : calls)
    if (c.name == name) found.push_back(c);
  return found;
}

std::vector<IDirect3DTexture9*> CallRecorder::textures() const {
  std::vector<IDirect3DTexture9*> made;
  for (const RecordedCall& c : calls)
    if (c.name == "CreateTexture" && c.made != nullptr)
      made.push_back(static_cast<IDirect3DTexture9*>(c.made));
  return made;
}

TexelCopy texels_of(const CallRecorder& log, IDirect3DBaseTexture9* texture) {
  const RecordedCall* made = creation_of(log, texture);
  if (made == nullptr) return {};
  auto* ours = static_cast<IDirect3DTexture9*>(texture);
  D3DLOCKED_RECT locked{};
  if (FAILED(ours->LockRect(0, &locked, nullptr, 0))) return {};
  // Width and height come from the creation's recorded state and value. The pitch comes from the
  // lock, which can be wider than the row's texels.
  TexelCopy copy{made->state, made->value, static_cast<UINT>(locked.Pitch), {}};
  const auto* bytes = static_cast<const std::uint8_t*>(locked.pBits);
  // This takes the pitch × height bytes of mip level 0, padding at the end of each row included.
  copy.bytes.assign(bytes, bytes + std::size_t{copy.pitch} * copy.height);
  ours->UnlockRect(0);
  return copy;
}

std::vector<std::uint8_t> bytes_of(const CallRecorder& log, const void* buffer) {
  const RecordedCall* made = creation_of(log, buffer);
  if (made == nullptr) return {};
  // For a buffer creation the recorded value is its length in bytes. Any other kind of creation
  // gives an empty result.
  if (made->name == "CreateVertexBuffer")
    return locked_bytes(static_cast<IDirect3DVertexBuffer9*>(made->made), made->value);
  if (made->name == "CreateIndexBuffer")
    return locked_bytes(static_cast<IDirect3DIndexBuffer9*>(made->made), made->value);
  return {};
}

}  // namespace zelo::test
