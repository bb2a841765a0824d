// The DirectShow filter graph the music player drives: the graph manager and its media control,
// seeking and event interfaces, played through SDL2_mixer.
#pragma once

#include <cstdint>

#include "platform/dshow/com.h"
#include "platform/win32/text.h"

namespace zelo {

// Media positions: signed counts of 100 ns, the graph's one time format.
using LONGLONG = std::int64_t;

inline constexpr CLSID CLSID_FilterGraph{0x7a656c6f, 0xd53, 1, {0x9e, 0x21, 0, 0, 0, 0, 0, 1}};
inline constexpr IID IID_IGraphBuilder{0x7a656c6f, 0xd53, 2, {0x9e, 0x21, 0, 0, 0, 0, 0, 2}};
inline constexpr IID IID_IMediaControl{0x7a656c6f, 0xd53, 3, {0x9e, 0x21, 0, 0, 0, 0, 0, 3}};
inline constexpr IID IID_IMediaSeeking{0x7a656c6f, 0xd53, 4, {0x9e, 0x21, 0, 0, 0, 0, 0, 4}};
inline constexpr IID IID_IMediaEvent{0x7a656c6f, 0xd53, 5, {0x9e, 0x21, 0, 0, 0, 0, 0, 5}};

constexpr DWORD AM_SEEKING_AbsolutePositioning = 0x1;

constexpr HRESULT VFW_E_NOT_FOUND = static_cast<HRESULT>(0x80047A11u);           // no such file
constexpr HRESULT VFW_E_UNSUPPORTED_STREAM = static_cast<HRESULT>(0x80047A12u);  // cannot decode
constexpr HRESULT VFW_E_NO_AUDIO_HARDWARE = static_cast<HRESULT>(0x80047A13u);   // no output
constexpr HRESULT VFW_E_WRONG_STATE = static_cast<HRESULT>(0x80047A14u);

// The filter graph manager. Its graph holds at most one piece of music, and the process has one
// music output: running a graph silences any other, which keeps the position it had reached.
class IGraphBuilder : public IUnknown {
 protected:
  ~IGraphBuilder() = default;
};

class IMediaControl : public IUnknown {
 public:
  // Builds the playback graph for the file: any format SDL2_mixer decodes and can measure (MP3,
  // Ogg, WAV ...). Fails with VFW_E_NOT_FOUND, VFW_E_NO_AUDIO_HARDWARE or
  // VFW_E_UNSUPPORTED_STREAM (a piece of no length included), leaving the graph empty, and with
  // VFW_E_WRONG_STATE when it already holds a piece.
  virtual HRESULT RenderFile(const WCHAR* file_name) = 0;
  // Plays the piece once from the current position. On a running graph it changes nothing, even
  // after the piece has finished. An empty graph runs silently.
  virtual HRESULT Run() = 0;

 protected:
  ~IMediaControl() = default;
};

// Positions of the piece in the graph; E_NOTIMPL while the graph holds none.
class IMediaSeeking : public IUnknown {
 public:
  // The end of the piece: its length.
  virtual HRESULT GetStopPosition(LONGLONG* stop) = 0;
  // Either pointer may be null. Once the piece has finished, current equals stop.
  virtual HRESULT GetPositions(LONGLONG* current, LONGLONG* stop) = 0;
  // Absolute positioning only. A running graph plays on from the new current position at once
  // (from the start again after it has finished); a graph not yet run starts from it. The piece
  // always plays to its end: a stop other than the end is E_NOTIMPL, a current position outside
  // the piece E_INVALIDARG. (SDL2_mixer 2.6 seeks in WAV files to whole seconds only.)
  virtual HRESULT SetPositions(LONGLONG* current, DWORD current_flags, LONGLONG* stop,
                               DWORD stop_flags) = 0;

 protected:
  ~IMediaSeeking() = default;
};

// Held by players that follow the graph's lifetime; nobody reads events from it here.
class IMediaEvent : public IUnknown {
 protected:
  ~IMediaEvent() = default;
};

// Linux addition: graphs made from now on decode and play into silence, opening no sound device,
// for a program that reads music without playing it. Unless the user has named a sound driver.
void play_without_sound_device();

}  // namespace zelo
