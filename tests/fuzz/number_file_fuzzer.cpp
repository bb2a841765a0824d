// Fuzz target: one fuzzed number file read in every row layout the show uses (motion, schedule,
// camera, path), with the motion's frames looked up as the dancers do.
#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "character/motion_clip.h"
#include "fuzz_check.h"
#include "platform/crt/crt.h"
#include "scratch_file.h"
#include "resources/number_file.h"
#include "show/show_tables.h"

namespace zelo::test {
namespace {

// What the first line declares, and how many lines follow it: no reader may return more rows
// than either allows.
struct RowBound {
  bool declared_positive;
  std::size_t limit;
};

RowBound row_bound(const std::string& text) {
  const std::size_t first_break = text.find('\n');
  const int declared = atoi(text.substr(0, first_break).c_str());
  const std::string rest = first_break == std::string::npos ? "" : text.substr(first_break + 1);
  const std::size_t lines_after =
      static_cast<std::size_t>(std::count(rest.begin(), rest.end(), '\n')) +
      (!rest.empty() && rest.back() != '\n' ? 1 : 0);
  const std::size_t declared_rows = declared > 0 ? static_cast<std::size_t>(declared) : 0;
  return {declared > 0, std::min(declared_rows, lines_after)};
}

template <class Row>
void check_table(const std::optional<ShowTable<Row>>& table, const RowBound& bound) {
  fuzz_check(table.has_value() == bound.declared_positive, "a table exists iff rows are declared");
  if (!table) return;
  fuzz_check(table->rows.size() == bound.limit, "a table holds every row present, up to the count");
  fuzz_check(table->at_end(-1) && table->at_end(static_cast<int>(table->rows.size())),
             "every index outside the rows reads as the end");
  int index = 0;
  while (!table->at_end(index)) ++index;  // how the director walks a table
  fuzz_check(index <= static_cast<int>(table->rows.size()), "the walk stops within the rows");
}

void check_motion(const std::string& path, const RowBound& bound) {
  MotionClip clip;
  const bool loaded = clip.load(path);
  fuzz_check(loaded == (bound.limit > 0), "a motion loads iff it has rows");
  fuzz_check(static_cast<std::size_t>(clip.frame_count()) == bound.limit,
             "a motion has one frame per row");
  if (!loaded) return;
  // Every frame has its place for the poses, whatever the rows held.
  for (unsigned counter : {0u, 1u, 4095u, UINT_MAX}) {
    for (int p = 0; p < part_count; ++p) (void)clip.part_pose(counter, static_cast<PartId>(p));
  }
  (void)clip.figure_translation(clip.frame_count() - 1);
}

void check_path_rows(const std::string& path, const RowBound& bound) {
  const auto points = read_number_rows(path, [](FieldCursor& f) { return f.next_vector(); });
  fuzz_check(points.has_value() == bound.declared_positive, "points exist iff rows are declared");
  if (points) fuzz_check(points->size() == bound.limit, "one point per row present");
}

}  // namespace
}  // namespace zelo::test

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zelo;
  using namespace zelo::test;
  const std::string path = write_scratch_file("rows.csv", data, size);
  const RowBound bound = row_bound(std::string(reinterpret_cast<const char*>(data), size));
  check_motion(path, bound);
  check_table(read_schedule_table(path), bound);
  check_table(read_camera_table(path), bound);
  check_path_rows(path, bound);
  return 0;
}
