// Row layouts of the schedule and camera files.
#include "show/show_tables.h"

namespace zelo {

// The lambda reads one row's fields in column order, so the order of the calls fixes the file's
// columns: time, scene, variation, crowd count, all whole numbers.
std::optional<ScheduleTable> read_schedule_table(const std::string& path,
                                                 NumberFileLayout* layout) {
  auto rows = read_number_rows(path, [](FieldCursor& fields) {
    ScheduleEntry row;
    row.time_ticks = fields.next_int();
    row.scene = fields.next_int();
    row.variation = fields.next_int();
    row.crowd_count = fields.next_int();
    return row;
  }, layout);
  // A reader that gives no rows object at all yields no table; an empty row list still yields a
  // table, which callers must check themselves.
  if (!rows) return std::nullopt;
  return ScheduleTable{std::move(*rows)};
}

std::optional<CameraTable> read_camera_table(const std::string& path,
                                             NumberFileLayout* layout) {
  // Camera rows hold a whole-number time followed by six reals: the eye's x, y, z, then the
  // look-at's x, y, z.
  auto rows = read_number_rows(path, [](FieldCursor& fields) {
    CameraKey row;
    row.time_ticks = fields.next_int();
    row.eye_x = fields.next_real();
    row.eye_y = fields.next_real();
    row.eye_z = fields.next_real();
    row.look_x = fields.next_real();
    row.look_y = fields.next_real();
    row.look_z = fields.next_real();
    return row;
  }, layout);
  if (!rows) return std::nullopt;
  return CameraTable{std::move(*rows)};
}

}  // namespace zelo
