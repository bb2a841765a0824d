// director_tick in schedule and random mode, the camera blend and view, and the key operations.
#include "show/director.h"

#include <algorithm>
#include <cstdint>

#include "platform/crt/crt.h"
#include "platform/mm/clock.h"
#include "show/angles.h"

namespace zelo {

namespace {

constexpr DWORD ms_per_tick = 10;

D3DXVECTOR4 with_xyz(D3DXVECTOR4 point, float x, float y, float z) {
  point.x = x;
  point.y = y;
  point.z = z;
  return point;
}

D3DXVECTOR4 blend(const D3DXVECTOR4& to, float a, const D3DXVECTOR4& from, float b) {
  return {to.x * a + from.x * b, to.y * a + from.y * b, to.z * a + from.z * b,
          to.w * a + from.w * b};
}

// Schedule times are signed; the pass clock never exceeds 2^32 / 10 ticks, so it fits too.
bool has_passed(unsigned ticks, std::int32_t time_ticks) {
  return static_cast<std::int64_t>(ticks) > time_ticks;
}

void update_fps(ShowState& s) {
  if (s.now_ms - s.fps_mark_ms <= 1000) return;
  // An average window that spans the clock's wrap gives no usable figure.
  s.fps = s.now_ms > s.fps_start_ms
              ? static_cast<float>(s.fps_frame_count / ((s.now_ms - s.fps_start_ms) / 1000.0))
              : 0.0f;
  s.fps_frame_count = 0;
  s.fps_mark_ms = s.now_ms;
  s.fps_start_ms = s.now_ms;
}

float random_fraction() { return static_cast<float>(rand()) / 32767.0f; }

// Five draws in a fixed order: eye pitch, eye yaw, eye distance, look yaw, look distance.
void pick_random_camera_target(ShowState& s) {
  s.eye_from = s.eye_to;
  s.look_from = s.look_to;
  const float radius = static_cast<float>(s.crowd_count) * 2.5f;

  const float pitch = random_fraction() * pi;
  const float yaw = static_cast<float>(rand()) / pi;  // not reduced: any heading will do
  D3DXMATRIX rx, ry, turn;
  D3DXMatrixRotationX(&rx, pitch);
  D3DXMatrixRotationY(&ry, yaw);
  D3DXMatrixMultiply(&turn, &rx, &ry);
  const float d = random_fraction() * radius;
  const D3DXVECTOR3 eye_offset(0.0f, 0.0f, -d);
  D3DXVec3Transform(&s.eye_to, &eye_offset, &turn);
  if (s.eye_to.y < 2.5f) s.eye_to.y = 2.5f;

  const float look_yaw = static_cast<float>(rand()) / pi;
  D3DXMatrixRotationY(&turn, look_yaw);
  const float e = random_fraction() * radius / 2.0f;
  const D3DXVECTOR3 look_offset(0.0f, 1.2f, -e);
  D3DXVec3Transform(&s.look_to, &look_offset, &turn);

  s.move_start_ms = s.now_ms;
}

void random_step(ShowState& s, const Settings& settings) {
  s.growth_ticks = (s.now_ms - s.growth_start_ms) / ms_per_tick;
  if (s.growth_ticks > settings.sec) {
    s.growth_start_ms = s.now_ms;
    if (s.crowd_count < bounded_crowd(settings.max)) s.crowd_count += 1;
    s.variation = rand() % 3 + 2;
  }
  if (s.move_progress >= s.move_ticks) pick_random_camera_target(s);
}

void apply_schedule_row(ShowState& s) {
  if (s.schedule_table.at_end(s.schedule_row)) return;
  const ScheduleEntry& row = s.schedule_table.rows[s.schedule_row];
  if (!has_passed(s.schedule_ticks, row.time_ticks)) return;
  s.scene = row.scene;
  s.variation = row.variation;
  s.crowd_count = bounded_crowd(static_cast<unsigned>(row.crowd_count));
  s.schedule_row += 1;
}

// The move that starts when key k's time passes ends on key k + 1 at that key's time.
void take_camera_key(ShowState& s) {
  if (s.camera_table.at_end(s.camera_row)) return;
  const CameraKey& key = s.camera_table.rows[s.camera_row];
  if (!has_passed(s.schedule_ticks, key.time_ticks)) return;

  s.camera_row += 1;
  s.eye_from = s.eye_to;
  s.look_from = s.look_to;
  if (s.camera_table.at_end(s.camera_row)) {
    s.move_ticks = 1;  // the last key: hold the pose reached
  } else {
    const CameraKey& next = s.camera_table.rows[s.camera_row];
    s.eye_to = with_xyz(s.eye_to, next.eye_x, next.eye_y, next.eye_z);
    s.look_to = with_xyz(s.look_to, next.look_x, next.look_y, next.look_z);
    s.move_ticks = static_cast<unsigned>(next.time_ticks - key.time_ticks);
  }
  s.move_start_ms = s.now_ms;
}

void schedule_step(ShowState& s) {
  s.schedule_ticks = (s.now_ms - s.schedule_start_ms) / ms_per_tick;
  apply_schedule_row(s);
  take_camera_key(s);
  if (s.schedule_table.at_end(s.schedule_row) && s.camera_table.at_end(s.camera_row)) {
    s.schedule_row = 0;
    s.camera_row = 0;
    s.schedule_start_ms = s.now_ms;
  }
}

void advance_camera_progress(ShowState& s) {
  s.move_progress = (s.now_ms - s.move_start_ms) / ms_per_tick;
  if (s.move_progress > s.move_ticks) s.move_progress = s.move_ticks;
}

// An eye straight above or below its look-at has no sideways axis against the usual up; such a
// view is turned as the overhead camera modes are (screen up towards +z). An eye on its look-at
// point looks towards +z.
void view_matrix(D3DXMATRIX* view, const D3DXVECTOR3& eye, D3DXVECTOR3 at) {
  D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
  if (at.x == eye.x && at.z == eye.z) {
    if (at.y == eye.y) {
      at.z += 1.0f;
    } else {
      up = D3DXVECTOR3(0.0f, 0.0f, 1.0f);
    }
  }
  D3DXMatrixLookAtLH(view, &eye, &at, &up);
}

void retarget(ShowState& s, const D3DXVECTOR4& eye, const D3DXVECTOR4& look) {
  const CameraPose now = current_pose(s);
  s.eye_from = now.eye;
  s.look_from = now.look;
  s.eye_to = eye;
  s.look_to = look;
  s.move_progress = 0;
}

}  // namespace

unsigned bounded_crowd(unsigned count) { return std::min(count, max_crowd_count); }

void set_start_values(ShowState& s) {
  s.variation = 2;
  s.scene = 0;
  s.crowd_count = 0;
  s.growth_ticks = 0;
  s.move_progress = 0;
  s.fps_mark_ms = 0;
  s.fps_frame_count = 0;
}

void place_camera_on_first_key(ShowState& s) {
  s.camera_mode = 0;
  if (!s.camera_table.rows.empty()) {
    const CameraKey& first = s.camera_table.rows[0];
    s.eye_to = with_xyz(s.eye_to, first.eye_x, first.eye_y, first.eye_z);
    s.look_to = with_xyz(s.look_to, first.look_x, first.look_y, first.look_z);
  }
  s.camera_row = 1;
  s.eye_from = s.eye_to;
  s.look_from = s.look_to;
  const DWORD now = timeGetTime();
  s.schedule_start_ms = now;
  s.growth_start_ms = now;
  s.move_start_ms = now;
}

void director_tick(ShowState& s, const Settings& settings) {
  s.now_ms = timeGetTime();
  update_fps(s);
  if (settings.rand != 0) {
    random_step(s, settings);
  } else {
    schedule_step(s);
  }
  advance_camera_progress(s);
}

CameraPose current_pose(const ShowState& s) {
  if (s.move_ticks == 0) return {s.eye_to, s.look_to};
  const float ticks = static_cast<float>(s.move_ticks);
  const float a = static_cast<float>(s.move_progress) / ticks;
  const float b = static_cast<float>(s.move_ticks - s.move_progress) / ticks;
  return {blend(s.eye_to, a, s.eye_from, b), blend(s.look_to, a, s.look_from, b)};
}

CameraPose camera_view(const ShowState& s) {
  const float crowd = static_cast<float>(s.crowd_count);
  switch (s.camera_mode) {
    case 1:
      return {{0.0f, 5.0f * crowd + 7.0f, -1.0f, 0.0f}, {}};
    case 2:
      return {{0.0f, 400.0f, -1.0f, 0.0f}, {}};
    case 3:
      return {{0.0f, 0.15f * (crowd + 1.0f) + 2.0f, -3.0f - 3.1f * crowd, 0.0f},
              {-1.3f, 1.2f, -2.5f * crowd, 0.0f}};
    default:
      return current_pose(s);
  }
}

void apply_projection(IDirect3DDevice9* device, int screen_width, int screen_height) {
  // A window of no height has no aspect; draw it square rather than with infinities.
  const float aspect = screen_height > 0 && screen_width > 0
                           ? static_cast<float>(screen_width) / static_cast<float>(screen_height)
                           : 1.0f;
  D3DXMATRIX projection;
  D3DXMatrixPerspectiveFovLH(&projection, static_cast<float>(3.14159265358979323846 / 4.0),
                             aspect, 0.1f, 5000.0f);
  device->SetTransform(D3DTS_PROJECTION, &projection);
}

void apply_camera(const ShowState& s, IDirect3DDevice9* device, int screen_width,
                  int screen_height) {
  const CameraPose pose = camera_view(s);
  D3DXMATRIX view;
  view_matrix(&view, {pose.eye.x, pose.eye.y, pose.eye.z},
              {pose.look.x, pose.look.y, pose.look.z});
  device->SetTransform(D3DTS_VIEW, &view);
  apply_projection(device, screen_width, screen_height);
}

// As at start-up, except that the dance starts from clip 0 and the pass from its first row.
void restart_show(ShowState& s) {
  set_start_values(s);
  s.variation = 0;
  s.schedule_ticks = 0;
  s.schedule_row = 0;
  place_camera_on_first_key(s);  // also camera mode 0 and the three clocks
}

void grow_crowd(ShowState& s, unsigned max) {
  const std::uint64_t grown = std::uint64_t{s.crowd_count} + max / 10;
  s.crowd_count = static_cast<unsigned>(std::min<std::uint64_t>(grown, bounded_crowd(max)));
}

// Written as "greater than the last value becomes 0", without overflowing a huge value that a
// schedule row may have set.
void next_variation(ShowState& s) { s.variation = s.variation >= 4 ? 0 : s.variation + 1; }
void next_scene(ShowState& s) { s.scene = s.scene >= 4 ? 0 : s.scene + 1; }
void next_camera_mode(ShowState& s) { s.camera_mode = s.camera_mode >= 3 ? 0 : s.camera_mode + 1; }

void camera_preset_overhead(ShowState& s) {
  retarget(s, {0.0f, 400.0f, -100.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f});
}

void camera_preset_front(ShowState& s) {
  const float crowd = static_cast<float>(s.crowd_count);
  retarget(s, {0.0f, 3.0f, -13.0f - 2.5f * crowd, 0.0f}, {-1.3f, 1.2f, -2.5f * crowd, 0.0f});
}

}  // namespace zelo
