// The generated show data, read back with the saver's own readers: meshes and their budgets,
// faces that point the right way, joints inside both parts they join, dances that loop on the
// beat with the feet on the floor, a script whose camera stays clear of the dancers, paths of
// the right size, zelo.ini, and a second generator run that writes the same bytes.
#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/settings.h"
#include "character/dancer_model.h"
#include "character/motion_clip.h"
#include "character/part_id.h"
#include "platform/d3d9/null/device.h"
#include "platform/d3dx9/mesh.h"
#include "platform/mm/clock.h"
#include "png_image.h"
#include "run_program.h"
#include "show/director.h"
#include "show/path_track.h"
#include "show/show_tables.h"
#include "temp_dir.h"

namespace zelo {
namespace {

using Face = std::array<D3DXVECTOR3, 3>;

std::string data_file(const std::string& name) { return std::string(ZELO_BUILD_DIR) + "/" + name; }

std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

D3DXVECTOR3 cross(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float dot(const D3DXVECTOR3& a, const D3DXVECTOR3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
float length(const D3DXVECTOR3& v) { return std::sqrt(dot(v, v)); }

D3DXVECTOR3 moved(const D3DXVECTOR3& v, const D3DXMATRIX& m) {
  D3DXVECTOR4 out;
  D3DXVec3Transform(&out, &v, &m);
  return {out.x, out.y, out.z};
}

// The inverse of a turn followed by a move.
D3DXMATRIX rigid_inverse(const D3DXMATRIX& m) {
  D3DXMATRIX inverse;
  D3DXMatrixIdentity(&inverse);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) inverse(i, j) = m(j, i);
  for (int j = 0; j < 3; ++j) {
    inverse(3, j) = -(m(3, 0) * inverse(0, j) + m(3, 1) * inverse(1, j) + m(3, 2) * inverse(2, j));
  }
  return inverse;
}

struct Box {
  D3DXVECTOR3 low{INFINITY, INFINITY, INFINITY}, high{-INFINITY, -INFINITY, -INFINITY};
};

Box bounds(const std::vector<D3DXVECTOR3>& points) {
  Box b;
  for (const D3DXVECTOR3& p : points) {
    b.low = {std::fmin(b.low.x, p.x), std::fmin(b.low.y, p.y), std::fmin(b.low.z, p.z)};
    b.high = {std::fmax(b.high.x, p.x), std::fmax(b.high.y, p.y), std::fmax(b.high.z, p.z)};
  }
  return b;
}

// A mesh as the saver's loader delivers it: triangles with their corners in drawing order, and
// the texture each material names.
struct LoadedMesh {
  bool loaded = false;
  std::vector<Face> faces;
  std::vector<std::string> textures;
  Box box;  // round all corners

  std::vector<D3DXVECTOR3> corners() const {
    std::vector<D3DXVECTOR3> out;
    for (const Face& f : faces) out.insert(out.end(), f.begin(), f.end());
    return out;
  }
  // Points along every edge, closer together than any part is thick, so a long thin face
  // passing through a part cannot slip by between its corners.
  std::vector<D3DXVECTOR3> edge_points() const {
    std::vector<D3DXVECTOR3> out;
    for (const Face& f : faces) {
      for (int e = 0; e < 3; ++e) {
        for (int k = 0; k < 8; ++k) out.push_back(f[e] + (f[(e + 1) % 3] - f[e]) * (k / 8.0f));
      }
    }
    return out;
  }
};

LoadedMesh load_mesh(const std::string& name) {
  NullDevice device;
  ID3DXBuffer* materials = nullptr;
  DWORD material_count = 0;
  ID3DXMesh* mesh = nullptr;
  LoadedMesh out;
  if (FAILED(D3DXLoadMeshFromXA(data_file(name).c_str(), D3DXMESH_VB_MANAGED, &device, nullptr,
                                &materials, nullptr, &material_count, &mesh))) {
    return out;
  }
  out.loaded = true;
  const auto* records = static_cast<const D3DXMATERIAL*>(materials->GetBufferPointer());
  for (DWORD i = 0; i < material_count; ++i) {
    out.textures.push_back(records[i].pTextureFilename ? records[i].pTextureFilename : "");
  }
  const DWORD fvf = mesh->GetFVF();
  const std::size_t stride = 3 + ((fvf & D3DFVF_NORMAL) ? 3 : 0) + ((fvf & D3DFVF_TEX1) ? 2 : 0);
  void* vertices = nullptr;
  void* indices = nullptr;
  mesh->LockVertexBuffer(0, &vertices);
  mesh->LockIndexBuffer(0, &indices);
  const bool wide = (mesh->GetOptions() & D3DXMESH_32BIT) != 0;
  auto corner = [&](std::size_t i) {
    const DWORD index = wide ? static_cast<const DWORD*>(indices)[i]
                             : static_cast<const std::uint16_t*>(indices)[i];
    const float* p = static_cast<const float*>(vertices) + index * stride;
    return D3DXVECTOR3(p[0], p[1], p[2]);
  };
  for (DWORD f = 0; f < mesh->GetNumFaces(); ++f) {
    out.faces.push_back({corner(3 * f), corner(3 * f + 1), corner(3 * f + 2)});
  }
  mesh->UnlockIndexBuffer();
  mesh->UnlockVertexBuffer();
  mesh->Release();
  materials->Release();
  out.box = bounds(out.corners());
  return out;
}

// Front faces are the ones the device keeps: clockwise on screen, (b - a) x (c - a) towards the
// viewer. A closed surface whose fronts all face outwards encloses a positive volume.
float enclosed_volume(const LoadedMesh& mesh) {
  float volume = 0.0f;
  for (const Face& f : mesh.faces) volume += dot(f[0], cross(f[1], f[2])) / 6.0f;
  return volume;
}

// How many faces show their front to an eye at `viewpoint`.
// The stage mesh holds the platform and, far beyond its reach, the sky round it.
constexpr float stage_reach = 1000.0f;

bool beyond_the_stage(const Face& f) {
  return std::ranges::all_of(f, [](const D3DXVECTOR3& p) { return length(p) > stage_reach; });
}

LoadedMesh stage_part(bool sky) {
  LoadedMesh stage = load_mesh("zelo_xbs.x");
  std::erase_if(stage.faces, [&](const Face& f) { return beyond_the_stage(f) != sky; });
  return stage;
}

int faces_facing(const LoadedMesh& mesh, const D3DXVECTOR3& viewpoint) {
  int facing = 0;
  for (const Face& f : mesh.faces) {
    const D3DXVECTOR3 centre = (f[0] + f[1] + f[2]) * (1.0f / 3.0f);
    if (dot(cross(f[1] - f[0], f[2] - f[0]), viewpoint - centre) > 0.0f) ++facing;
  }
  return facing;
}

// Inside any of the closed pieces a part is made of: along a ray, every piece that holds the
// point is left once more than it is entered.
bool inside(const LoadedMesh& mesh, const D3DXVECTOR3& point) {
  const Box& b = mesh.box;
  if (point.x < b.low.x || point.y < b.low.y || point.z < b.low.z || point.x > b.high.x ||
      point.y > b.high.y || point.z > b.high.z) {
    return false;
  }
  const D3DXVECTOR3 ray = D3DXVECTOR3(0.31f, 0.83f, 0.46f) * (1.0f / length({0.31f, 0.83f, 0.46f}));
  int depth = 0;
  for (const Face& f : mesh.faces) {
    const D3DXVECTOR3 e1 = f[1] - f[0], e2 = f[2] - f[0];
    const D3DXVECTOR3 p = cross(ray, e2);
    const float det = dot(e1, p);
    if (std::fabs(det) < 1e-12f) continue;
    const D3DXVECTOR3 s = point - f[0];
    const float u = dot(s, p) / det;
    const D3DXVECTOR3 q = cross(s, e1);
    const float v = dot(ray, q) / det;
    if (u < 0.0f || v < 0.0f || u + v > 1.0f || dot(e2, q) / det <= 0.0f) continue;
    depth += dot(ray, cross(e1, e2)) > 0.0f ? 1 : -1;
  }
  return depth > 0;
}

// The character as the saver assembles it: part table, meshes and the five clips.
class GeneratedCharacter : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    table = read_part_table(data_file("zelo.ini"));
    for (int p = 0; p < part_count; ++p) {
      pivots[p] = table[p].part_offset;
      main_meshes[p] = load_mesh(table[p].main_file);
      shade_meshes[p] = load_mesh(table[p].shade_file);
    }
    for (int m = 0; m < 5; ++m) {
      clips[m] = std::make_unique<MotionClip>();
      clips[m]->load(data_file("zelo_m" + std::to_string(m) + ".csv"));
      clips[m]->build_poses(pivots);
    }
  }
  static void TearDownTestSuite() {
    for (auto& clip : clips) clip.reset();
  }

  // The posed corners of part p in frame f of clip m.
  static std::vector<D3DXVECTOR3> posed(int m, int f, int p) {
    std::vector<D3DXVECTOR3> out;
    for (const D3DXVECTOR3& v : main_meshes[p].corners()) {
      out.push_back(moved(v, clips[m]->part_pose(f, PartId(p))));
    }
    return out;
  }

  static float lowest(int m, int f, std::initializer_list<int> parts) {
    float y = INFINITY;
    for (int p : parts) y = std::fmin(y, bounds(posed(m, f, p)).low.y);
    return y;
  }

  // How far the figure's furthest-moving corner travels from frame a to frame b.
  static float largest_move(int m, int a, int b) {
    float most = 0.0f;
    for (int p = 0; p < part_count; ++p) {
      const std::vector<D3DXVECTOR3> from = posed(m, a, p), to = posed(m, b, p);
      for (std::size_t i = 0; i < from.size(); ++i) most = std::fmax(most, length(to[i] - from[i]));
    }
    return most;
  }

  static inline PartTable table;
  static inline PartOffsets pivots;
  static inline std::array<LoadedMesh, part_count> main_meshes, shade_meshes;
  static inline std::array<std::unique_ptr<MotionClip>, 5> clips;
};

TEST_F(GeneratedCharacter, MeshesLoadTexturedAndWithinBudget) {
  int main_triangles = 0, shade_triangles = 0;
  for (int p = 0; p < part_count; ++p) {
    ASSERT_TRUE(main_meshes[p].loaded) << table[p].main_file;
    ASSERT_TRUE(shade_meshes[p].loaded) << table[p].shade_file;
    main_triangles += static_cast<int>(main_meshes[p].faces.size());
    shade_triangles += static_cast<int>(shade_meshes[p].faces.size());
  }
  EXPECT_LE(main_triangles, 800);
  EXPECT_LE(shade_triangles, 300);

  const struct {
    const char* file;
    std::size_t budget;
  } backgrounds[] = {{"zelo_xbs.x", 2000}, {"zelo_xb2.x", 2000}, {"zelo_xb3.x", 24}};
  std::vector<LoadedMesh> all(main_meshes.begin(), main_meshes.end());
  all.insert(all.end(), shade_meshes.begin(), shade_meshes.end());
  for (const auto& b : backgrounds) {
    all.push_back(load_mesh(b.file));
    ASSERT_TRUE(all.back().loaded) << b.file;
    EXPECT_LE(all.back().faces.size(), b.budget) << b.file;
  }

  // Lighting is off, so a subset without a texture would be plain white.
  for (const LoadedMesh& mesh : all) {
    for (const std::string& texture : mesh.textures) {
      ASSERT_FALSE(texture.empty());
      int width = 0, height = 0, channels = 0;
      ASSERT_TRUE(stbi_info(data_file(texture).c_str(), &width, &height, &channels))
          << "texture '" << texture << "'";
      EXPECT_LE(width, 128) << texture;
      EXPECT_LE(height, 128) << texture;
    }
  }
}

TEST_F(GeneratedCharacter, EveryFaceShowsItsFrontToTheViewer) {
  for (int p = 0; p < part_count; ++p) {
    EXPECT_GT(enclosed_volume(main_meshes[p]), 0.0f) << table[p].main_file;
    EXPECT_GT(enclosed_volume(shade_meshes[p]), 0.0f) << table[p].shade_file;
  }
  EXPECT_GT(enclosed_volume(load_mesh("zelo_xb3.x")), 0.0f);
  // The stage is seen from above and round its edge, never from underneath, and its sky from
  // inside; the night round the sphere is seen from inside, where the sphere scene's figure
  // stands.
  EXPECT_EQ(faces_facing(stage_part(false), {0.0f, -1.0f, 0.0f}), 0);
  const LoadedMesh sky = stage_part(true);
  EXPECT_EQ(faces_facing(sky, {0.0f, -1.0f, 0.0f}), static_cast<int>(sky.faces.size()));
  const LoadedMesh night = load_mesh("zelo_xb2.x");
  EXPECT_EQ(faces_facing(night, {0.0f, 10.0f, 0.0f}), static_cast<int>(night.faces.size()));
}

TEST_F(GeneratedCharacter, EachJointLiesInsideBothPartsItJoins) {
  EXPECT_TRUE(inside(main_meshes[body], pivots[body]));
  for (int p = 1; p < part_count; ++p) {
    const int parent = part_parent[p];
    EXPECT_TRUE(inside(main_meshes[p], pivots[p])) << "pivot of part " << p << " in its own mesh";
    EXPECT_TRUE(inside(main_meshes[parent], pivots[p]))
        << "pivot of part " << p << " in its parent " << parent;
  }
}

TEST_F(GeneratedCharacter, StandsOnTheFloorAboutTwoAndAHalfUnitsTall) {
  std::vector<D3DXVECTOR3> all;
  for (const LoadedMesh& m : main_meshes) {
    const std::vector<D3DXVECTOR3> c = m.corners();
    all.insert(all.end(), c.begin(), c.end());
  }
  const Box b = bounds(all);
  EXPECT_NEAR(b.low.y, 0.0f, 1e-3f);
  EXPECT_GT(b.high.y, 2.2f);
  EXPECT_LT(b.high.y, 2.7f);
}

TEST_F(GeneratedCharacter, DancesLoopOnTheBeat) {
  for (int m = 0; m < 5; ++m) {
    const std::string name = "zelo_m" + std::to_string(m) + ".csv";
    std::ifstream in(data_file(name));
    std::string line;
    ASSERT_TRUE(std::getline(in, line)) << name;
    const int declared = std::atoi(line.c_str());
    int rows = 0;
    while (std::getline(in, line)) {
      ++rows;
      EXPECT_EQ(std::count(line.begin(), line.end(), ','), 29) << name << " row " << rows;
    }
    EXPECT_EQ(rows, declared) << name;
    const int frames = clips[m]->frame_count();
    ASSERT_EQ(frames, declared) << name;
    // 125 beats a minute: a beat is 480 ms, eight frames of 60 ms.
    EXPECT_EQ(frames % 8, 0) << name;

    // From the last frame to the first is a step like its neighbours, not a jump.
    const float seam = largest_move(m, frames - 1, 0);
    const float around = std::fmax(largest_move(m, frames - 2, frames - 1), largest_move(m, 0, 1));
    EXPECT_LE(seam, 2.0f * around + 0.01f) << name;
  }
}

TEST_F(GeneratedCharacter, FeetCarryTheDancerAndLeaveTheFloorOnlyForShortJumps) {
  for (int m = 0; m < 5; ++m) {
    const int frames = clips[m]->frame_count();
    std::vector<bool> airborne(frames);
    for (int f = 0; f < frames; ++f) {
      const float feet = lowest(m, f, {l_leg, r_leg});
      const float rest = lowest(m, f, {body, l_arm, r_arm, negi, head, l_head, r_head});
      EXPECT_GE(feet, -0.005f) << "clip " << m << " frame " << f << ": a foot sinks";
      EXPECT_LE(feet, rest + 0.005f) << "clip " << m << " frame " << f << ": not on its feet";
      airborne[f] = feet > 0.01f;
    }
    // No jump lasts longer than a beat (eight frames), counting across the loop.
    int longest = 0;
    for (int start = 0; start < frames; ++start) {
      int run = 0;
      while (run < frames && airborne[(start + run) % frames]) ++run;
      longest = std::max(longest, run);
    }
    EXPECT_LE(longest, 8) << "clip " << m;
  }
}

// Hands (the arm's far end: its sleeve starts inside the shoulder and may brush the chest) and
// the flag never pass into the head or the body: no dance runs a hand or the pole through the
// dancer.
TEST_F(GeneratedCharacter, HandsAndFlagStayOutOfHeadAndBody) {
  for (int m = 0; m < 5; ++m) {
    for (int p : {l_arm, r_arm, negi}) {
      std::vector<D3DXVECTOR3> reaching;
      for (const D3DXVECTOR3& v : main_meshes[p].edge_points()) {
        if (p == negi || length(v - pivots[p]) >= 0.4f) reaching.push_back(v);
      }
      for (int solid : {head, body}) {
        std::vector<int> frames_inside;
        for (int f = 0; f < clips[m]->frame_count(); ++f) {
          const D3DXMATRIX into_solid = rigid_inverse(clips[m]->part_pose(f, PartId(solid)));
          const D3DXMATRIX& pose = clips[m]->part_pose(f, PartId(p));
          if (std::any_of(reaching.begin(), reaching.end(), [&](const D3DXVECTOR3& v) {
                return inside(main_meshes[solid], moved(moved(v, pose), into_solid));
              })) {
            frames_inside.push_back(f);
          }
        }
        EXPECT_TRUE(frames_inside.empty())
            << "clip " << m << ": part " << p << " inside part " << solid << " in frames "
            << ::testing::PrintToString(frames_inside);
      }
    }
  }
}

TEST_F(GeneratedCharacter, TheCentreDancersClipSwingsTheFlagAndTheClipsDiffer) {
  // The flag's knob, its highest corner at rest, sweeps a wide arc in clip 1.
  std::vector<D3DXVECTOR3> rest = main_meshes[negi].corners();
  const D3DXVECTOR3 knob =
      *std::max_element(rest.begin(), rest.end(), [](auto& a, auto& b) { return a.y < b.y; });
  std::vector<D3DXVECTOR3> sweep;
  for (int f = 0; f < clips[1]->frame_count(); ++f)
    sweep.push_back(moved(knob, clips[1]->part_pose(f, negi)));
  const Box arc = bounds(sweep);
  EXPECT_GT(length(arc.high - arc.low), 1.0f);

  // Any two dances, frame by frame, put the figure in clearly different poses.
  for (int a = 0; a < 5; ++a) {
    for (int b = a + 1; b < 5; ++b) {
      const int frames = std::min(clips[a]->frame_count(), clips[b]->frame_count());
      float apart = 0.0f;
      for (int f = 0; f < frames; ++f) {
        for (int p = 0; p < part_count; ++p) {
          const D3DXVECTOR3 tip = pivots[p] + D3DXVECTOR3(0.0f, -0.3f, 0.0f);
          apart += length(moved(tip, clips[a]->part_pose(f, PartId(p))) -
                          moved(tip, clips[b]->part_pose(f, PartId(p))));
        }
      }
      EXPECT_GT(apart / (frames * part_count), 0.1f) << "clips " << a << " and " << b;
    }
  }
}

// ---- the script, the paths, the stage -----------------------------------------------------

const char* const scene_3_tracks[] = {"zelo_tm.csv", "zelo_ti.csv", "zelo_tk.csv", "zelo_tu.csv"};
const char* const scene_4_tracks[] = {"zelo_th1.csv", "zelo_th2.csv", "zelo_th3.csv",
                                      "zelo_th4.csv", "zelo_th5.csv", "zelo_th6.csv",
                                      "zelo_th7.csv"};

template <std::size_t N>
std::vector<PathTrack> load_tracks(const char* const (&files)[N]) {
  std::vector<PathTrack> tracks(N);
  for (std::size_t i = 0; i < N; ++i) EXPECT_TRUE(tracks[i].load(data_file(files[i]), 3.0f));
  return tracks;
}

TEST(GeneratedShow, PathsHoldTenToSixtyDancersEachAndKeepApart) {
  for (const auto& tracks : {load_tracks(scene_3_tracks), load_tracks(scene_4_tracks)}) {
    for (const PathTrack& track : tracks) {
      EXPECT_GE(track.figure_count(), 10);
      EXPECT_LE(track.figure_count(), 60);
      for (const D3DXVECTOR3& p : track.points()) {
        EXPECT_EQ(p.y, 0.0f);
        EXPECT_LT(std::fmax(std::fabs(p.x), std::fabs(p.z)), 190.0f);
      }
    }
    // Dancers of two paths of one formation never walk into each other.
    for (std::size_t a = 0; a < tracks.size(); ++a) {
      for (std::size_t b = a + 1; b < tracks.size(); ++b) {
        float nearest = INFINITY;
        for (int i = 0; i < 200; ++i) {
          for (int j = 0; j < 200; ++j) {
            D3DXVECTOR3 pa, pb, heading;
            tracks[a].sample(tracks[a].total_length() * i / 200.0, 0, &pa, &heading);
            tracks[b].sample(tracks[b].total_length() * j / 200.0, 0, &pb, &heading);
            nearest = std::fmin(nearest, length(pa - pb));
          }
        }
        EXPECT_GT(nearest, 2.0f) << "paths " << a << " and " << b;
      }
    }
  }
}

TEST(GeneratedShow, TheStageHoldsTheWidestFormations) {
  const Box stage = bounds(stage_part(false).corners());
  EXPECT_EQ(stage.high.y, 0.0f);
  // The square of 50 reaches 147 units towards -x and +z, the outer ring of 50 has radius 125.
  EXPECT_LT(stage.low.x, -150.0f);
  EXPECT_GT(stage.high.z, 150.0f);
  EXPECT_LT(stage.low.z, -128.0f);
  EXPECT_GT(stage.high.x, 128.0f);

  // The sphere scene's camera circles at 28 units from the centre, 20 up; the items reach 10.5
  // down from the centre.
  const Box night = bounds(load_mesh("zelo_xb2.x").corners());
  EXPECT_LT(night.low.y, -10.5f);
  EXPECT_GT(night.high.y, 25.0f);
  EXPECT_GT(std::fmin(-night.low.x, night.high.x), 40.0f);
  EXPECT_GT(std::fmin(-night.low.z, night.high.z), 40.0f);

  const Box item = bounds(load_mesh("zelo_xb3.x").corners());
  const float across = std::fmax(item.high.x - item.low.x, item.high.z - item.low.z);
  EXPECT_GT(across, 0.6f);
  EXPECT_LT(across, 1.4f);
}

// Every eye the director can choose for the formations on the stage: the script's camera keys
// (its moves run straight between them), and the camera modes and presets at the largest crowd.
std::vector<D3DXVECTOR3> director_eyes() {
  std::vector<D3DXVECTOR3> eyes;
  const auto cameras = read_camera_table(data_file("zelo_scc.csv"));
  EXPECT_TRUE(cameras);
  for (int i = 0; cameras && !cameras->at_end(i); ++i) {
    const CameraKey& key = cameras->rows[i];
    eyes.emplace_back(key.eye_x, key.eye_y, key.eye_z);
  }
  ShowState s;
  s.crowd_count = max_crowd_count;
  for (int mode = 1; mode <= 3; ++mode) {
    s.camera_mode = mode;
    const D3DXVECTOR4 eye = camera_view(s).eye;
    eyes.emplace_back(eye.x, eye.y, eye.z);
  }
  for (void (*preset)(ShowState&) : {camera_preset_overhead, camera_preset_front}) {
    preset(s);
    eyes.emplace_back(s.eye_to.x, s.eye_to.y, s.eye_to.z);
  }
  return eyes;
}

// The sky is closed, seen from inside by every eye (a random eye lies within the outer ring's
// radius of the centre, at least 2.5 up), and near enough to every eye to be drawn before the
// far plane: so the clear colour never shows round the stage.
TEST(GeneratedShow, TheSkyHoldsEveryEyeWithinTheFarPlane) {
  const LoadedMesh sky = stage_part(true);
  ASSERT_FALSE(sky.faces.empty());
  // Each edge, by its two corners in either order, belongs to exactly two faces.
  std::map<std::array<float, 6>, int> edges;
  for (const Face& f : sky.faces) {
    for (int e = 0; e < 3; ++e) {
      std::array<float, 3> a = {f[e].x, f[e].y, f[e].z};
      std::array<float, 3> b = {f[(e + 1) % 3].x, f[(e + 1) % 3].y, f[(e + 1) % 3].z};
      if (b < a) std::swap(a, b);
      edges[{a[0], a[1], a[2], b[0], b[1], b[2]}] += 1;
    }
  }
  for (const auto& [edge, faces] : edges) ASSERT_EQ(faces, 2) << "an open edge of the sky";

  // Inside every face's plane by more than `inner`; no corner farther from the centre than
  // `outer`.
  float inner = INFINITY, outer = 0.0f;
  for (const Face& f : sky.faces) {
    const D3DXVECTOR3 normal = cross(f[1] - f[0], f[2] - f[0]);
    if (length(normal) == 0.0f) continue;  // the poles' slivers
    inner = std::fmin(inner, -dot(normal, f[0]) / length(normal));  // facing the centre
    for (const D3DXVECTOR3& p : f) outer = std::fmax(outer, length(p));
  }
  constexpr float far_plane = 5000.0f;
  const float random_reach = std::hypot(2.5f * max_crowd_count, 2.5f);
  EXPECT_LT(random_reach, inner);
  EXPECT_LT(random_reach + outer, far_plane);
  for (const D3DXVECTOR3& eye : director_eyes()) {
    EXPECT_LT(length(eye), inner) << eye.x << ", " << eye.y << ", " << eye.z;
    EXPECT_LT(length(eye) + outer, far_plane) << eye.x << ", " << eye.y << ", " << eye.z;
  }
}

// The whole pass of the shipped script, a frame every four seconds: wherever the camera looks,
// the sky or the stage is behind the dancers, never the clear colour.
TEST(GeneratedShow, TheShippedScriptNeverShowsTheClearColour) {
  test::TempDir dir;
  const test::ProgramResult run = test::run_zelo(
      {"--capture", dir.file("frames"), "--frames", "55", "--fps", "0.25", "--size", "320x180"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  for (int k = 0; k < 55; ++k) {
    char name[32];
    std::snprintf(name, sizeof name, "frame_%05d.png", k);
    const test::Image frame = test::load_png(std::filesystem::path(dir.file("frames")) / name);
    ASSERT_EQ(frame.width, 320) << name;
    EXPECT_EQ(frame.count({0, 0, 255}), 0) << name << " at " << k * 4 << " s";
  }
}

// Where the dancers of a formation stand, seen from the eye: false when the eye is inside one
// (within the reach of a dancer's flag and below the top of a jump).
class CrowdClearance {
 public:
  CrowdClearance() : scene_3_(load_tracks(scene_3_tracks)), scene_4_(load_tracks(scene_4_tracks)) {}

  bool clear(const ShowState& s, const D3DXVECTOR3& eye) const {
    if (eye.y > dancer_top) return true;
    const float from_centre = std::hypot(eye.x, eye.z);
    switch (s.scene) {
      case 0: {  // the centre dancer and whole rings of 2.5 (i + 1)
        if (from_centre < reach) return false;
        for (unsigned i = 0; i < s.crowd_count; ++i) {
          if (std::fabs(from_centre - 2.5f * (i + 1)) < reach) return false;
        }
        return true;
      }
      case 2:
        for (unsigned i = 0; i < s.crowd_count; ++i)
          for (unsigned j = 0; j < s.crowd_count; ++j)
            if (std::hypot(eye.x + 3.0f * i, eye.z - 3.0f * j) < reach) return false;
        return true;
      case 3:
        return clear_of(scene_3_, s, eye);
      case 4:
        return clear_of(scene_4_, s, eye);
      default:
        return true;
    }
  }

 private:
  static constexpr float dancer_top = 3.1f;  // antennae at 2.5, jumps of up to half a unit
  static constexpr float reach = 1.6f;       // a flag held out at arm's length

  bool clear_of(const std::vector<PathTrack>& tracks, const ShowState& s,
                const D3DXVECTOR3& eye) const {
    for (const PathTrack& track : tracks) {
      for (int k = 0; k < track.figure_count(); ++k) {
        D3DXVECTOR3 p, heading;
        track.sample(s.now_ms / 500.0, k, &p, &heading);
        if (std::hypot(eye.x - p.x, eye.z - p.z) < reach) return false;
      }
    }
    return true;
  }

  std::vector<PathTrack> scene_3_, scene_4_;
};

// The director runs the script on the virtual clock, which goes back to real time afterwards.
class GeneratedScript : public ::testing::Test {
 protected:
  void TearDown() override { use_real_time(); }
};

TEST_F(GeneratedScript, ShowsEverythingWithTheEyeClearOfDancersAndFloor) {
  ShowState s;
  auto schedule = read_schedule_table(data_file("zelo_sct.csv"));
  auto camera = read_camera_table(data_file("zelo_scc.csv"));
  ASSERT_TRUE(schedule && camera);
  ASSERT_TRUE(schedule->rows.back().time_ticks < 0) << "schedule end marker";
  ASSERT_TRUE(camera->rows.back().time_ticks < 0) << "camera end marker";
  for (std::size_t i = 1; i + 1 < schedule->rows.size(); ++i)
    EXPECT_GT(schedule->rows[i].time_ticks, schedule->rows[i - 1].time_ticks) << "row " << i;
  for (std::size_t i = 1; i + 1 < camera->rows.size(); ++i)
    EXPECT_GT(camera->rows[i].time_ticks, camera->rows[i - 1].time_ticks) << "key " << i;

  s.schedule_table = *schedule;
  s.camera_table = *camera;
  const Settings settings = read_settings(data_file("zelo.ini"));
  s.move_ticks = settings.eye_sec;
  set_start_values(s);
  set_virtual_time(1000);
  place_camera_on_first_key(s);
  const CrowdClearance crowd;

  // The first pass, and the glide back to the start after it has looped.
  std::set<int> scenes, variations;
  unsigned largest_crowd = 0, pass_ms = 0;
  for (DWORD elapsed = 0; elapsed < 250000; elapsed += 20) {
    advance_virtual_time(20);
    const DWORD pass_start = s.schedule_start_ms;
    director_tick(s, settings);
    if (pass_ms == 0 && s.schedule_start_ms != pass_start) pass_ms = s.now_ms - pass_start;
    if (pass_ms == 0) {
      scenes.insert(s.scene);
      variations.insert(s.variation);
      largest_crowd = std::max(largest_crowd, s.crowd_count);
    }
    if (s.scene == 1) continue;  // the sphere scene circles with a camera of its own
    const CameraPose view = camera_view(s);
    const D3DXVECTOR3 eye(view.eye.x, view.eye.y, view.eye.z);
    ASSERT_GT(eye.y, 0.5f) << "at " << elapsed << " ms the eye is at the floor";
    ASSERT_TRUE(crowd.clear(s, eye)) << "at " << elapsed << " ms the eye (" << eye.x << ", "
                                     << eye.y << ", " << eye.z << ") is among the dancers";
  }
  EXPECT_GE(pass_ms, 180000u);
  EXPECT_LE(pass_ms, 240000u);
  EXPECT_EQ(scenes, (std::set<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(variations, (std::set<int>{0, 1, 2, 3, 4}));
  EXPECT_GE(largest_crowd, 20u);
}

TEST(GeneratedShow, SettingsHoldTheStartUpDefaultsAndNameTheUsualPartFiles) {
  const Settings read = read_settings(data_file("zelo.ini"));
  const Settings defaults;
  EXPECT_EQ(read.max, defaults.max);
  EXPECT_EQ(read.sec, defaults.sec);
  EXPECT_EQ(read.eye_sec, defaults.eye_sec);
  EXPECT_EQ(read.windowed, defaults.windowed);
  EXPECT_EQ(read.rand, defaults.rand);
  EXPECT_EQ(read.mp3, defaults.mp3);
  const PartTable table = read_part_table(data_file("zelo.ini"));
  const PartTable usual = read_part_table(data_file("no_such_settings.ini"));
  for (int p = 0; p < part_count; ++p) {
    EXPECT_EQ(table[p].main_file, usual[p].main_file);
    EXPECT_EQ(table[p].shade_file, usual[p].shade_file);
  }
}

TEST(GeneratedShow, ASecondRunWritesTheSameBytes) {
  test::TempDir again;
  std::string command = ZELO_SHOW_DATA_GENERATOR;
  command.insert(0, 1, '\'');
  command.append("' '").append(again.path().string()).append("'");
  ASSERT_EQ(std::system(command.c_str()), 0);
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(again.path())) {
    const std::string name = entry.path().filename().string();
    EXPECT_EQ(file_bytes(entry.path().string()), file_bytes(data_file(name))) << name;
    ++files;
  }
  EXPECT_GE(files, 21 + 18 + 1);  // the meshes, the number files, zelo.ini and the textures
}

}  // namespace
}  // namespace zelo
