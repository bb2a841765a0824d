// The two tables that script the show: the schedule ("zelo_sct.csv") and the camera keys
// ("zelo_scc.csv"), each a number file ending in a row with a negative time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "resources/number_file.h"

namespace zelo {

struct ScheduleEntry {
  std::int32_t time_ticks;  // negative: end of the table
  std::int32_t scene;
  std::int32_t variation;
  std::int32_t crowd_count;
};

struct CameraKey {
  std::int32_t time_ticks;  // negative: end of the table
  float eye_x, eye_y, eye_z;
  float look_x, look_y, look_z;
};

// The rows read from a table file. A file without its end-marker row ends after its last row
// read: every index past the rows reads as an end marker, so no consumer walks off the end.
template <class Row>
struct ShowTable {
  std::vector<Row> rows;

  bool at_end(int index) const {
    return index < 0 || static_cast<std::size_t>(index) >= rows.size() ||
           rows[index].time_ticks < 0;
  }
};

using ScheduleTable = ShowTable<ScheduleEntry>;
using CameraTable = ShowTable<CameraKey>;

// Nothing when the file is missing, has no first line or declares no rows. A table whose file
// declares rows but holds none comes back with no rows. `layout` is for the data check.
std::optional<ScheduleTable> read_schedule_table(const std::string& path,
                                                 NumberFileLayout* layout = nullptr);
std::optional<CameraTable> read_camera_table(const std::string& path,
                                             NumberFileLayout* layout = nullptr);

}  // namespace zelo
