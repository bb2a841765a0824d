// The looping music player: one filter graph that plays the music file, rewound and run again
// by the message loop whenever a poll finds it at its end.
#pragma once

#include <string>

#include "platform/dshow/dshow.h"
#include "platform/win32/com_ptr.h"

namespace zelo {

class MusicPlayer {
 public:
  // Builds the graph and renders `path` (an ANSI path of any length); nothing plays yet. Never
  // fails outright: without a playable file every call still works and nothing sounds.
  explicit MusicPlayer(const std::string& path);
  MusicPlayer(const MusicPlayer&) = delete;
  MusicPlayer& operator=(const MusicPlayer&) = delete;

  // What rendering the file gave: VFW_E_UNSUPPORTED_STREAM for a file that does not decode.
  HRESULT render_result() const { return render_result_; }
  // Back to the start of the piece and play: the result of Run, which callers ignore.
  HRESULT rewind_and_play();
  // Whether playback has reached the stop position: one position query, no allocation. False
  // whenever positions cannot be read, so a player without music never asks to be restarted.
  bool has_ended() const;

 private:
  void rewind();

  // COM for the player's lifetime: entered before the graph is made, left after it is released.
  struct ComApartment {
    ComApartment() { CoInitialize(nullptr); }
    ~ComApartment() { CoUninitialize(); }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;
  };

  // Released in reverse: seeking, events, control, graph; then COM is left.
  ComApartment apartment_;
  ComPtr<IGraphBuilder> graph_;
  ComPtr<IMediaControl> control_;
  ComPtr<IMediaEvent> events_;  // held for the graph's lifetime, never read
  ComPtr<IMediaSeeking> seeking_;
  HRESULT render_result_ = E_POINTER;
};

}  // namespace zelo
