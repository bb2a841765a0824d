// Schedule and camera files: their row layouts and where a table ends.
#include <gtest/gtest.h>

#include "show/show_tables.h"
#include "temp_dir.h"

namespace zelo {
namespace {

TEST(ShowTables, ScheduleRowsAreFourIntegers) {
  test::TempDir dir;
  // The first line declares three rows. The second row has only two fields, so its time 5.9 is cut
  // to 5 and its missing crowd reads as 0. The third row's time of -1 is the end marker, which is
  // why at_end(2) holds below.
  const auto table = read_schedule_table(dir.write("zelo_sct.csv", "3\n100,3,1,20\n5.9, 2\n-1,0,0,0\n"));
  ASSERT_TRUE(table);
  ASSERT_EQ(table->rows.size(), 3u);
  const ScheduleEntry& first = table->rows[0];
  EXPECT_EQ(first.time_ticks, 100);
  EXPECT_EQ(first.scene, 3);
  EXPECT_EQ(first.variation, 1);
  EXPECT_EQ(first.crowd_count, 20);
  const ScheduleEntry& second = table->rows[1];
  EXPECT_EQ(second.time_ticks, 5);
  EXPECT_EQ(second.scene, 2);
  EXPECT_EQ(second.crowd_count, 0);
  EXPECT_TRUE(table->at_end(2));
}

TEST(ShowTables, CameraRowsAreATimeAndTwoPoints) {
  test::TempDir dir;
  // The time 250.7 is cut to whole ticks, giving 250, and the last field is read in exponent form,
  // so -6e1 gives -60.
  const auto table = read_camera_table(dir.write("zelo_scc.csv", "1\n250.7,1,2.5,-3,0.5,1.2,-6e1\n"));
  ASSERT_TRUE(table);
  ASSERT_EQ(table->rows.size(), 1u);
  const CameraKey& key = table->rows[0];
  EXPECT_EQ(key.time_ticks, 250);
  EXPECT_FLOAT_EQ(key.eye_x, 1.0f);
  EXPECT_FLOAT_EQ(key.eye_y, 2.5f);
  EXPECT_FLOAT_EQ(key.eye_z, -3.0f);
  EXPECT_FLOAT_EQ(key.look_x, 0.5f);
  EXPECT_FLOAT_EQ(key.look_y, 1.2f);
  EXPECT_FLOAT_EQ(key.look_z, -60.0f);
}

TEST(ShowTables, MissingOrUndeclaredFilesGiveNoTableButDeclaredEmptyOnesDo) {
  test::TempDir dir;
  EXPECT_FALSE(read_schedule_table(dir.file("missing.csv")));
  // A declared count of 0 gives no table, even though a full row follows it.
  EXPECT_FALSE(read_camera_table(dir.write("zero.csv", "0\n1,2,3,4,5,6,7\n")));
  // A declared count with no rows after it still gives a table, one whose end is at row 0.
  const auto empty = read_schedule_table(dir.write("empty.csv", "4\n"));
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->rows.empty());
  EXPECT_TRUE(empty->at_end(0));
}

TEST(ShowTables, ATableEndsAtItsMarkerOrAfterItsLastRow) {
  // In with_marker the marker at row 1 ends the table, so its row with time 5 is never reached.
  const ScheduleTable with_marker{{{0, 1, 1, 1}, {-1, 0, 0, 0}, {5, 2, 2, 2}}};
  const ScheduleTable without_marker{{{0, 1, 1, 1}, {10, 2, 2, 2}}};
  const ScheduleTable blank_row{{{0, 0, 0, 0}}};  // time 0 is a row, not an end
  struct Case {
    const ScheduleTable* table;
    int index;
    bool at_end;
  } cases[] = {
      {&with_marker, 0, false}, {&with_marker, 1, true},     {&without_marker, 1, false},
      {&without_marker, 2, true}, {&without_marker, -1, true}, {&blank_row, 0, false},
  };
  // A negative index counts as the end, and so does any index past the last row.
  for (const Case& c : cases) EXPECT_EQ(c.table->at_end(c.index), c.at_end) << c.index;
}

}  // namespace
}  // namespace zelo
