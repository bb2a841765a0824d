// The music player's graph: COM for the player's lifetime, the file rendered at construction, the
// end found by comparing positions only, released interface by interface.
#include "audio/music_player.h"

namespace zelo {
namespace {

// The whole path in wide characters, terminator included.
std::wstring wide_path(const std::string& path) {
  const int size = MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  if (size > 0) MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide.data(), size);
  return wide;
}

}  // namespace

MusicPlayer::MusicPlayer(const std::string& path) {
  const std::wstring file_name = wide_path(path);
  CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER,
                   IID_IGraphBuilder, reinterpret_cast<void**>(graph_.put()));
  if (!graph_) return;
  graph_->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(control_.put()));
  graph_->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(seeking_.put()));
  graph_->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(events_.put()));
  if (control_) render_result_ = control_->RenderFile(file_name.c_str());
}

HRESULT MusicPlayer::rewind_and_play() {
  if (seeking_) rewind();
  return control_ ? control_->Run() : E_POINTER;
}

bool MusicPlayer::has_ended() const {
  if (!seeking_) return false;
  LONGLONG current = 0, stop = 0;
  if (FAILED(seeking_->GetPositions(&current, &stop))) return false;
  return current >= stop;
}

// The play range becomes the whole piece, from its start to its stop position.
void MusicPlayer::rewind() {
  LONGLONG stop = 0;
  seeking_->GetStopPosition(&stop);
  LONGLONG start = 0;
  seeking_->SetPositions(&start, AM_SEEKING_AbsolutePositioning, &stop,
                         AM_SEEKING_AbsolutePositioning);
}

}  // namespace zelo
