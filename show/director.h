// The show director: the one ShowState record, advanced every frame from the clock by the
// schedule and camera tables or by random growth, the camera it hands to the device, and the
// operations the digit keys trigger.
#pragma once

#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/math.h"
#include "platform/win32/types.h"
#include "show/show_settings.h"
#include "show/show_tables.h"

namespace zelo {

// Times are timeGetTime milliseconds; ticks are 10 ms. Differences of clock values are taken
// unsigned so they stay right across the clock's wrap.
struct ShowState {
  int scene = 0;
  int variation = 0;
  unsigned crowd_count = 0;
  int camera_mode = 0;

  // The camera move; w is carried along but never reaches the view.
  D3DXVECTOR4 eye_from, look_from;
  D3DXVECTOR4 eye_to, look_to;
  unsigned move_ticks = 0;
  unsigned move_progress = 0;
  DWORD move_start_ms = 0;

  DWORD now_ms = 0;
  DWORD schedule_start_ms = 0;
  unsigned schedule_ticks = 0;
  int schedule_row = 0;
  int camera_row = 0;
  DWORD growth_start_ms = 0;
  unsigned growth_ticks = 0;

  int fps_frame_count = 0;
  DWORD fps_mark_ms = 0;
  DWORD fps_start_ms = 0;
  float fps = 0.0f;

  ScheduleTable schedule_table;
  CameraTable camera_table;
};

// The largest crowd: 200 rings (100,501 dancers in the rings) or rows (40,000 in the square) are
// all the formations draw. A schedule row, random growth, the grow key and the setting `max` are
// all held to it where they set the crowd, so the cameras that follow the crowd's size frame the
// crowd that is drawn.
constexpr unsigned max_crowd_count = 200;
unsigned bounded_crowd(unsigned count);

struct CameraPose {
  D3DXVECTOR4 eye;
  D3DXVECTOR4 look;
};

// Start-up, once the motions are loaded: the first scene, dance and crowd.
void set_start_values(ShowState& state);
// Start-up, once the tables are read (and part of restart_show): the camera rests on key 0, the
// first move waits for key 1's time, and the pass, growth and move clocks start now.
void place_camera_on_first_key(ShowState& state);

// Once per frame, before anything is drawn.
void director_tick(ShowState& state, const Settings& settings);

// Where the current move has got to. A move of 0 ticks shows its target.
CameraPose current_pose(const ShowState& state);
// The eye and look-at the view is built from, by camera mode.
CameraPose camera_view(const ShowState& state);
// The show's perspective: a quarter-turn field of view over the screen's aspect, 0.1 to 5000.
void apply_projection(IDirect3DDevice9* device, int screen_width, int screen_height);
// Sets the view and projection of the device for this frame.
void apply_camera(const ShowState& state, IDirect3DDevice9* device, int screen_width,
                  int screen_height);

// The digit keys.
void restart_show(ShowState& state);                 // '1'
void grow_crowd(ShowState& state, unsigned max);     // '2'
void next_variation(ShowState& state);               // '3'
void next_scene(ShowState& state);                   // '4'
void next_camera_mode(ShowState& state);             // '5'
void camera_preset_overhead(ShowState& state);       // '8'
void camera_preset_front(ShowState& state);          // '9'

}  // namespace zelo
