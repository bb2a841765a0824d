// The filter graph: one COM object answering as graph builder, media control, seeking and event
// source, around at most one piece of music.
#include "platform/dshow/filter_graph.h"

#include <memory>
#include <string>

#include "platform/dshow/mixer_music.h"
#include "platform/win32/com_ptr.h"

namespace zelo {
namespace {

// One object answers for all four interfaces: QueryInterface casts `this` to each base, so each
// interface pointer is a different subobject sharing one reference count and one piece. Nothing
// sets `running_` back to false, so once run the graph stays running.
class FilterGraph final : public IGraphBuilder,
                          public IMediaControl,
                          public IMediaSeeking,
                          public IMediaEvent {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override { return ++references_; }
  ULONG Release() override;

  HRESULT RenderFile(const WCHAR* file_name) override;
  HRESULT Run() override;

  HRESULT GetStopPosition(LONGLONG* stop) override;
  HRESULT GetPositions(LONGLONG* current, LONGLONG* stop) override;
  HRESULT SetPositions(LONGLONG* current, DWORD current_flags, LONGLONG* stop,
                       DWORD stop_flags) override;

 private:
  // Starts at 1 for the reference that create_filter_graph's ComPtr adopts.
  ULONG references_ = 1;
  std::unique_ptr<MixerMusic> music_;
  bool running_ = false;
  LONGLONG start_position_ = 0;  // where Run starts a graph that is not running yet
};

// The file name as the ANSI bytes it came from, whole.
std::string narrow(const WCHAR* wide) {
  // The first call, with no buffer, returns the size needed including the terminating zero (the -1
  // length counts it); 0 means the conversion failed and gives an empty name. For "a.mp3" size is
  // 6, and pop_back leaves the 5 bytes.
  const int size = WideCharToMultiByte(CP_ACP, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (size == 0) return {};
  std::string text(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_ACP, 0, wide, -1, text.data(), size, nullptr, nullptr);
  text.pop_back();  // the terminating zero
  return text;
}

// Only a known iid takes a reference; an unknown one leaves null in `object`, as COM requires.
HRESULT FilterGraph::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (iid == IID_IGraphBuilder) {
    *object = static_cast<IGraphBuilder*>(this);
  } else if (iid == IID_IMediaControl) {
    *object = static_cast<IMediaControl*>(this);
  } else if (iid == IID_IMediaSeeking) {
    *object = static_cast<IMediaSeeking*>(this);
  } else if (iid == IID_IMediaEvent) {
    *object = static_cast<IMediaEvent*>(this);
  } else {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

ULONG FilterGraph::Release() {
  // No member may be touched after the delete, so the count is read into `left` first.
  const ULONG left = --references_;
  if (left == 0) delete this;
  return left;
}

HRESULT FilterGraph::RenderFile(const WCHAR* file_name) {
  if (file_name == nullptr) return E_POINTER;
  // A failed load leaves `music_` null, so a graph whose RenderFile failed may render again.
  if (music_) return VFW_E_WRONG_STATE;
  HRESULT result = S_OK;
  music_ = MixerMusic::load(narrow(file_name), &result);
  return result;
}

// `running_` is set even for an empty graph, so a piece rendered into it later is handled by
// SetPositions as running and plays at once.
HRESULT FilterGraph::Run() {
  if (running_) return S_OK;
  running_ = true;
  if (music_) music_->play_from(start_position_);
  return S_OK;
}

HRESULT FilterGraph::GetStopPosition(LONGLONG* stop) {
  if (stop == nullptr) return E_POINTER;
  if (!music_) return E_NOTIMPL;
  *stop = music_->length();
  return S_OK;
}

HRESULT FilterGraph::GetPositions(LONGLONG* current, LONGLONG* stop) {
  if (!music_) return E_NOTIMPL;
  // Before Run the reported position is the one SetPositions stored, not the piece's own, which is
  // still 0.
  if (current) *current = running_ ? music_->position() : start_position_;
  if (stop) *stop = music_->length();
  return S_OK;
}

HRESULT FilterGraph::SetPositions(LONGLONG* current, DWORD current_flags, LONGLONG* stop,
                                  DWORD stop_flags) {
  // The checks go pointers, then piece, then flags, then stop, then range; flags must be exactly
  // absolute positioning, with no other bits. The range is inclusive, so current == length is
  // accepted.
  if (current == nullptr || stop == nullptr) return E_POINTER;
  if (!music_) return E_NOTIMPL;
  if (current_flags != AM_SEEKING_AbsolutePositioning ||
      stop_flags != AM_SEEKING_AbsolutePositioning) {
    return E_INVALIDARG;
  }
  if (*stop != music_->length()) return E_NOTIMPL;
  if (*current < 0 || *current > music_->length()) return E_INVALIDARG;
  if (running_) {
    music_->play_from(*current);
  } else {
    start_position_ = *current;
  }
  return S_OK;
}

}  // namespace

// On success the caller's reference keeps the count at 1 when `graph` releases its own; on an
// unknown iid the count falls to 0 and the new graph is deleted here.
HRESULT create_filter_graph(REFIID iid, void** object) {
  // The caller's reference is the one it asks for; the first goes with `graph`.
  const ComPtr<IGraphBuilder> graph(new FilterGraph);
  return graph->QueryInterface(iid, object);
}

}  // namespace zelo
