// Path tracks: segment lengths and headings, dancer counts, and where sample puts each dancer.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "show/path_track.h"
#include "temp_dir.h"

namespace zelo {
namespace {

const std::vector<D3DXVECTOR3> square = {{0, 0, 0}, {0, 0, -10}, {10, 0, -10}, {10, 0, 0}};

PathTrack built(const std::vector<D3DXVECTOR3>& points, float spacing = 3.0f) {
  PathTrack track;
  track.build(points, spacing);
  return track;
}

TEST(PathTrack, SquareHasFourSegmentsThirteenDancersAndOneYawPerSide) {
  const PathTrack track = built(square);
  EXPECT_EQ(track.point_count(), 4);
  EXPECT_FLOAT_EQ(track.total_length(), 40.0f);
  EXPECT_EQ(track.figure_count(), 13);
  const float yaws[4] = {0.0f, -1.570795f, 3.14159f, 1.570795f};  // -z, +x, +z, -x
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(track.segment_lengths()[i], 10.0f);
    EXPECT_FLOAT_EQ(track.headings()[i].y, yaws[i]) << "segment " << i;
    EXPECT_EQ(track.headings()[i].x, 0.0f);
    EXPECT_EQ(track.headings()[i].z, 0.0f);
  }
}

TEST(PathTrack, YawTurnsTheFiguresMinusZOntoTheSegment) {
  const D3DXVECTOR3 directions[] = {{1, 0, -2}, {-3, 0, -1}, {2, 0, 5}, {-1, 0, 4},
                                    {0, 0, 3},  {0, 0, -3},  {4, 0, 0}, {-4, 0, 0}};
  for (const D3DXVECTOR3& d : directions) {
    const PathTrack track = built({{0, 0, 0}, d});
    D3DXMATRIX turn;
    D3DXMatrixRotationY(&turn, track.headings()[0].y);
    const D3DXVECTOR3 forward(0, 0, -1);
    D3DXVECTOR4 facing;
    D3DXVec3Transform(&facing, &forward, &turn);
    const float length = std::hypot(d.x, d.z);
    EXPECT_NEAR(facing.x, d.x / length, 1e-5f) << d.x << "," << d.z;
    EXPECT_NEAR(facing.z, d.z / length, 1e-5f) << d.x << "," << d.z;
    EXPECT_EQ(track.headings()[0].x, 0.0f) << "a flat segment has no pitch at all";
  }
}

// A figure axis as draw_figure turns it by a heading (x pitch, y yaw, z roll).
D3DXVECTOR3 turned(const D3DXVECTOR3& axis, const D3DXVECTOR3& heading) {
  D3DXMATRIX turn;
  D3DXMatrixRotationYawPitchRoll(&turn, heading.y, heading.x, heading.z);
  D3DXVECTOR4 out;
  D3DXVec3Transform(&out, &axis, &turn);
  return {out.x, out.y, out.z};
}

D3DXVECTOR3 unit(const D3DXVECTOR3& v) {
  return v * (1.0f / std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z));
}

void expect_near(const D3DXVECTOR3& got, const D3DXVECTOR3& want, const std::string& what) {
  EXPECT_NEAR(got.x, want.x, 1e-5f) << what;
  EXPECT_NEAR(got.y, want.y, 1e-5f) << what;
  EXPECT_NEAR(got.z, want.z, 1e-5f) << what;
}

// On a slope the figure's nose (-z) runs along the segment, and its up stands square to the
// path: the vertical tilted by the slope's angle, within the plane of travel, never sideways and
// never below the floor.
TEST(PathTrack, OnASlopeTheFigureFacesAlongItAndLeansWithIt) {
  const float runs[][2] = {{0, -10}, {0, 10}, {10, 0}, {-10, 0}, {6, -8}, {-6, 8}, {7, 7}};
  const float rises[] = {0.01f, -0.01f, 4.0f, -4.0f, 30.0f, -30.0f};
  const D3DXVECTOR3 vertical(0, 1, 0);
  for (const auto& run : runs) {
    for (float rise : rises) {
      const D3DXVECTOR3 travel(run[0], rise, run[1]);
      const std::string what = "travel " + std::to_string(travel.x) + "," +
                               std::to_string(travel.y) + "," + std::to_string(travel.z);
      const D3DXVECTOR3 heading = built({{0, 0, 0}, travel}).headings()[0];
      const D3DXVECTOR3 along = unit(travel);
      expect_near(turned({0, 0, -1}, heading), along, what + ": forward");
      const D3DXVECTOR3 up = turned(vertical, heading);
      const float climb = along.x * vertical.x + along.y * vertical.y + along.z * vertical.z;
      expect_near(up, unit(vertical - along * climb), what + ": up");
      EXPECT_GT(up.y, 0.0f) << what;
    }
  }
}

TEST(PathTrack, DancerCountIsTheLengthOverTheSpacingTruncated) {
  struct Case {
    std::vector<D3DXVECTOR3> points;
    int figures;
  } cases[] = {
      {{{0, 0, 0}, {0, 0, -1.45f}}, 0},  // length 2.9
      {{{0, 0, 0}, {0, 0, -3}}, 2},      // length 6
      {{{1, 2, 3}}, 0},
      {{{1, 2, 3}, {1, 2, 3}, {1, 2, 3}}, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(built(c.points).figure_count(), c.figures);
}

TEST(PathTrack, SamplePlacesDancersAlongTheWalk) {
  const PathTrack track = built(square);
  struct Case {
    double offset;
    int index;
    D3DXVECTOR3 position;
    float yaw;
  } cases[] = {
      {0.0, 0, {0, 0, 0}, 0.0f},
      {0.0, 4, {2, 0, -10}, -1.570795f},  // distance 12, on segment 1
      {38.5, 1, {0, 0, -1.5f}, 0.0f},     // 41.5: one lap and 1.5
      {10.0, 0, {0, 0, -10}, -1.570795f}, // a corner belongs to the segment it starts
      {1e7 + 0.5, 0, {0, 0, -0.5f}, 0.0f},
  };
  for (const Case& c : cases) {
    D3DXVECTOR3 position, heading;
    ASSERT_TRUE(track.sample(c.offset, c.index, &position, &heading));
    EXPECT_NEAR(position.x, c.position.x, 1e-4f) << c.offset << " #" << c.index;
    EXPECT_NEAR(position.y, c.position.y, 1e-4f) << c.offset << " #" << c.index;
    EXPECT_NEAR(position.z, c.position.z, 1e-4f) << c.offset << " #" << c.index;
    EXPECT_FLOAT_EQ(heading.y, c.yaw) << c.offset << " #" << c.index;
  }
}

// The walk as first written, in single precision from segment 0 with no reduction of the offset.
D3DXVECTOR3 unreduced_walk(const PathTrack& track, float offset, int index) {
  const auto lengths = track.segment_lengths();
  const auto points = track.points();
  const int n = track.point_count();
  float dist = static_cast<float>(index) * track.spacing() + offset;
  int i = 0;
  while (dist >= lengths[i]) {
    dist -= lengths[i];
    i = (i + 1) % n;
  }
  return (points[(i + 1) % n] - points[i]) * (dist / lengths[i]) + points[i];
}

TEST(PathTrack, WithinTheFirstLapSampleIsExactlyTheUnreducedWalk) {
  const PathTrack track = built({{0, 0, 0}, {1.3f, 0.2f, -7.1f}, {6.7f, 0, -3.3f}, {4.1f, -0.5f, 2.9f}});
  for (double offset : {0.0, 0.37, 5.5, 11.125, static_cast<double>(track.total_length()) - 0.01}) {
    for (int index = 0; index < track.figure_count(); ++index) {
      D3DXVECTOR3 position, heading;
      track.sample(offset, index, &position, &heading);
      EXPECT_EQ(position, unreduced_walk(track, static_cast<float>(offset), index))
          << offset << " #" << index;
    }
  }
}

TEST(PathTrack, AfterHoursOfRunningDancersAreWhereTheExactWalkPutsThem) {
  const PathTrack track = built(square);
  // The formations' offset after about 35 days of clock. Its fraction is lost in single
  // precision (the nearest float is 6000000), so a walk from the offset as a float puts every
  // dancer a quarter of a unit behind.
  const double offset = 3000000123u / 500.0;
  for (int index : {0, 5, 12}) {
    const double along = std::fmod(index * 3.0 + offset, 40.0);
    const int side = static_cast<int>(along / 10.0);
    const double f = (along - side * 10.0) / 10.0;
    const D3DXVECTOR3 from = square[side], to = square[(side + 1) % 4];
    D3DXVECTOR3 position, heading;
    track.sample(offset, index, &position, &heading);
    EXPECT_NEAR(position.x, from.x + (to.x - from.x) * f, 1e-3) << index;
    EXPECT_NEAR(position.z, from.z + (to.z - from.z) * f, 1e-3) << index;
  }
}

TEST(PathTrack, RefusesIndicesOutsideItsDancers) {
  const PathTrack track = built(square);
  D3DXVECTOR3 position(7, 7, 7), heading;
  EXPECT_FALSE(track.sample(0.0, 13, &position, &heading));
  EXPECT_FALSE(track.sample(0.0, -1, &position, &heading));
  EXPECT_FALSE(PathTrack().sample(0.0, 0, &position, &heading));
  EXPECT_EQ(position, D3DXVECTOR3(7, 7, 7));
}

TEST(PathTrack, LoadSkipsZeroLengthSegments) {
  test::TempDir dir;
  PathTrack track;
  ASSERT_TRUE(track.load(dir.write("p.csv", "3\n0,0,0\n0,0,0\n0,0,-6\n"), 3.0f));
  EXPECT_FLOAT_EQ(track.total_length(), 12.0f);
  EXPECT_EQ(track.figure_count(), 4);
  for (double offset : {0.0, 1.0, 5.9, 6.0}) {
    for (int index = 0; index < 4; ++index) {
      D3DXVECTOR3 position, heading;
      track.sample(offset, index, &position, &heading);
      EXPECT_TRUE(std::isfinite(position.z));
      EXPECT_LE(position.z, 0.0f);
      EXPECT_GE(position.z, -6.0f);
    }
  }
}

// A path with room for more dancers than a track draws is walked by the first of them, in their
// usual places; the rest of the path stays empty.
TEST(PathTrack, ALongPathWalksItsFirstDancers) {
  const PathTrack track = built({{0, 0, 0}, {0, 0, -20000}});  // room for 13,333
  ASSERT_EQ(track.figure_count(), PathTrack::max_figures);
  D3DXVECTOR3 position, heading;
  for (int index : {0, 1, PathTrack::max_figures - 1}) {
    ASSERT_TRUE(track.sample(0.5, index, &position, &heading)) << index;
    EXPECT_EQ(position.x, 0.0f) << index;
    EXPECT_NEAR(position.z, -(3.0 * index + 0.5), 1e-3) << index;
  }
  EXPECT_FALSE(track.sample(0.5, PathTrack::max_figures, &position, &heading));
}

TEST(PathTrack, LoadFailuresLeaveAnEmptyTrack) {
  test::TempDir dir;
  struct Case {
    const char* name;
    const char* contents;  // null: no file
    bool loads;
    int figures;
  } cases[] = {
      {"missing.csv", nullptr, false, 0},
      {"empty.csv", "", false, 0},
      {"zero.csv", "0\n0,0,0\n0,0,-9\n", false, 0},
      {"text.csv", "abc\n0,0,0\n0,0,-9\n", false, 0},
      {"declared_only.csv", "3\n", false, 0},
      {"short.csv", "5\n0,0,0\n0,0,-9\n", true, 6},  // built from the two points read
      {"huge.csv", "2\n0,0,0\n0,0,-1e38\n", false, 0},  // a length beyond any float
      // Found by fuzzing: a far-flung path asked for 333 million dancers a frame.
      {"far_flung.csv", "2\n0,0,0\n0,0,-5e8\n", true, 1000},
      {"crowded.csv", "2\n0,0,0\n0,0,-1502\n", true, 1000},  // room for 1001
      {"full.csv", "2\n0,0,0\n0,0,-1500\n", true, 1000},
  };
  for (const Case& c : cases) {
    const std::string path = c.contents ? dir.write(c.name, c.contents) : dir.file(c.name);
    PathTrack track = built(square);  // a reload must not keep the old path
    EXPECT_EQ(track.load(path, 3.0f), c.loads) << c.name;
    EXPECT_EQ(track.figure_count(), c.figures) << c.name;
  }
}

}  // namespace
}  // namespace zelo
