// The impostor atlas: how big a picture must be, drawing the pictures through an orthographic
// camera (each picture's place in the texture is in its world matrix, so the whole atlas is
// drawn as one batched scene), and the quads of the far field.
#include "character/impostor_atlas.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "character/dancer_model.h"

namespace zelo {

namespace {

constexpr float two_pi = 2.0f * std::numbers::pi_v<float>;
constexpr float degrees = std::numbers::pi_v<float> / 180.0f;
constexpr std::array<float, impostor_elevations> elevation_angles = {10 * degrees, 40 * degrees,
                                                                     70 * degrees};
constexpr int body_views = impostor_azimuths * impostor_elevations;
// Far more than the shipped dancer needs (about 20 MiB); a dancer too big for it is drawn in
// full at every distance.
constexpr std::size_t texel_budget = (std::size_t{64} << 20) / 4;
constexpr DWORD impostor_layout = D3DFVF_XYZ | D3DFVF_TEX1;

float dot(const D3DXVECTOR3& a, const D3DXVECTOR3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
float length(const D3DXVECTOR3& v) { return std::sqrt(dot(v, v)); }
D3DXVECTOR3 cross(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
D3DXVECTOR3 row(const D3DXMATRIX& m, int i) { return {m(i, 0), m(i, 1), m(i, 2)}; }

D3DXVECTOR3 transformed(const D3DXVECTOR3& p, const D3DXMATRIX& m) {
  D3DXVECTOR4 q;
  D3DXVec3Transform(&q, &p, &m);
  return {q.x, q.y, q.z};
}

int wrapped(long index, int count) { return static_cast<int>(((index % count) + count) % count); }

// Model space to a picture's: u to the right, v up, depth away from the eye, which looks at the
// origin from `to_eye` with `up` above.
D3DXMATRIX picture_turn(const D3DXVECTOR3& to_eye, const D3DXVECTOR3& up) {
  const D3DXVECTOR3 origin(0.0f, 0.0f, 0.0f);
  D3DXMATRIX turn;
  D3DXMatrixLookAtLH(&turn, &to_eye, &origin, &up);
  turn(3, 0) = turn(3, 1) = turn(3, 2) = 0.0f;
  return turn;
}

D3DXMATRIX body_view(int view) {
  const float a = static_cast<float>(view % impostor_azimuths) * two_pi / impostor_azimuths;
  const float e = elevation_angles[view / impostor_azimuths];
  const D3DXVECTOR3 to_eye(std::sin(a) * std::cos(e), std::sin(e), std::cos(a) * std::cos(e));
  return picture_turn(to_eye, {0.0f, 1.0f, 0.0f});
}

// The shadow seen from straight above: u along x, v along z.
D3DXMATRIX shadow_view(int heading, const D3DXMATRIX& shadow_drop) {
  D3DXMATRIX yaw;
  D3DXMatrixRotationY(&yaw, static_cast<float>(heading) * two_pi / impostor_azimuths);
  return yaw * shadow_drop * picture_turn({0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f});
}

int heading_of(float yaw) {
  return wrapped(std::lround(yaw / (two_pi / impostor_azimuths)), impostor_azimuths);
}

struct Box2 {
  float low_u = std::numeric_limits<float>::max(), low_v = low_u;
  float high_u = std::numeric_limits<float>::lowest(), high_v = high_u;
  void take(const D3DXVECTOR3& p) {
    low_u = std::min(low_u, p.x);
    high_u = std::max(high_u, p.x);
    low_v = std::min(low_v, p.y);
    high_v = std::max(high_v, p.y);
  }
};

// The box's corners, each mesh's at level 0 and at `level`, by part.
using PartCorners = std::array<std::vector<D3DXVECTOR3>, part_count>;

void add_corners(const MeshResource& mesh, int level, std::vector<D3DXVECTOR3>* corners) {
  for (int l : {0, level}) {
    D3DXVECTOR3 a, b;
    if (!mesh.bounds(&a, &b, l)) continue;
    for (int i = 0; i < 8; ++i)
      corners->push_back({i & 1 ? b.x : a.x, i & 2 ? b.y : a.y, i & 4 ? b.z : a.z});
  }
}

}  // namespace

ImpostorTile impostor_tile(const D3DXVECTOR3& to_camera, unsigned frame_counter, int frame_count,
                           int frame_step) {
  ImpostorTile tile{0, 0, 0};
  if (frame_count > 0 && frame_step > 0)
    tile.frame = static_cast<int>(frame_counter % static_cast<unsigned>(frame_count)) / frame_step;
  const float distance = length(to_camera);
  if (!(distance > 0.0f)) return tile;
  tile.azimuth = wrapped(std::lround(std::atan2(to_camera.x, to_camera.z) /
                                     (two_pi / impostor_azimuths)),
                         impostor_azimuths);
  const float elevation = std::asin(std::clamp(to_camera.y / distance, -1.0f, 1.0f));
  for (int e = 1; e < impostor_elevations; ++e) {
    if (elevation > (elevation_angles[e - 1] + elevation_angles[e]) / 2) tile.elevation = e;
  }
  return tile;
}

// A picture is a tile of texels; its extent in the model includes a transparent texel all
// round, so point sampling at a quad's edge never reaches the next picture.
struct ImpostorAtlas::Clip {
  ComPtr<IDirect3DTexture9> texture;
  UINT width = 0, height = 0;
  int frame_count = 0, frame_step = 1, frame_tiles = 0;
  Extent body, shadow;
  UINT body_w = 0, body_h = 0, shadow_w = 0, shadow_h = 0;
  float reach = 0.0f;  // farthest a posed corner lies from the figure's origin
  float shadow_lift = 0.0f;
  std::vector<Vertex> quads;

  // The top-left texel of a picture.
  UINT body_x(const ImpostorTile& t) const { return static_cast<UINT>(t.frame) * body_w; }
  UINT body_y(const ImpostorTile& t) const {
    return static_cast<UINT>(t.elevation * impostor_azimuths + t.azimuth) * body_h;
  }
  UINT shadow_x(int frame) const { return static_cast<UINT>(frame) * shadow_w; }
  UINT shadow_y(int heading) const { return body_views * body_h + heading * shadow_h; }
};

namespace {

ImpostorAtlas::Extent padded(const Box2& box, float texels_per_unit, UINT* w, UINT* h) {
  *w = static_cast<UINT>(std::ceil((box.high_u - box.low_u) * texels_per_unit)) + 2;
  *h = static_cast<UINT>(std::ceil((box.high_v - box.low_v) * texels_per_unit)) + 2;
  const float width = static_cast<float>(*w) / texels_per_unit;
  const float height = static_cast<float>(*h) / texels_per_unit;
  return {(box.low_u + box.high_u - width) / 2, (box.low_v + box.high_v - height) / 2, width,
          height};
}

// Picture space to the atlas's texels, counted up from its bottom row as the orthographic
// camera sees them.
D3DXMATRIX to_texels(const ImpostorAtlas::Extent& extent, UINT x, UINT y, UINT tile_h,
                     UINT atlas_h, float texels_per_unit) {
  D3DXMATRIX scale, move;
  D3DXMatrixScaling(&scale, texels_per_unit, texels_per_unit, 1.0f);  // depth stays in units
  D3DXMatrixTranslation(&move, static_cast<float>(x) - extent.u0 * texels_per_unit,
                        static_cast<float>(atlas_h - y - tile_h) - extent.v0 * texels_per_unit,
                        0.0f);
  return scale * move;
}

void draw_parts(const DancerModel& model, IDirect3DDevice9* device, const D3DXMATRIX* poses,
                const D3DXMATRIX& after_pose, bool shadows, int level) {
  D3DXMATRIX world;
  for (int p = 0; p < part_count; ++p) {
    const MeshResource& mesh =
        shadows ? model.shade_mesh(static_cast<PartId>(p)) : model.part_mesh(static_cast<PartId>(p));
    mesh.draw(device, *D3DXMatrixMultiply(&world, &poses[p], &after_pose), level);
  }
}

// What a draw changes and the atlas puts back.
struct SavedDeviceState {
  explicit SavedDeviceState(IDirect3DDevice9* d) : device(d) {
    device->GetRenderTarget(0, target.put());
    device->GetDepthStencilSurface(depth.put());
    for (int i = 0; i < 3; ++i) device->GetTransform(transform_kinds[i], &transforms[i]);
    device->GetRenderState(D3DRS_ZENABLE, &depth_test);
  }
  ~SavedDeviceState() {
    if (target) device->SetRenderTarget(0, target.get());
    device->SetDepthStencilSurface(depth.get());
    for (int i = 0; i < 3; ++i) device->SetTransform(transform_kinds[i], &transforms[i]);
    device->SetRenderState(D3DRS_ZENABLE, depth_test);
  }
  static constexpr D3DTRANSFORMSTATETYPE transform_kinds[3] = {D3DTS_WORLD, D3DTS_VIEW,
                                                               D3DTS_PROJECTION};
  IDirect3DDevice9* device;
  ComPtr<IDirect3DSurface9> target, depth;
  D3DXMATRIX transforms[3];
  DWORD depth_test = 0;
};

}  // namespace

ImpostorAtlas::ImpostorAtlas(IDirect3DDevice9* device, const DancerModel& model,
                             float texels_per_unit, int level) {
  if (device == nullptr || !(texels_per_unit > 0.0f) || model.motion_count() == 0) return;
  for (int p = 0; p < part_count; ++p) {
    if (!model.part_mesh(static_cast<PartId>(p)).has_mesh()) return;
  }
  for (int slot = 0; slot < model.motion_count(); ++slot) {
    if (model.clip(slot) == nullptr || model.clip(slot)->frame_count() == 0) return;
  }
  const SavedDeviceState saved(device);
  device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
  std::size_t texels = 0;
  for (int slot = 0; slot < model.motion_count(); ++slot) {
    auto clip = std::make_unique<Clip>();
    if (!build_clip(device, model, slot, level, texels_per_unit, clip.get())) return;
    texels += std::size_t{clip->width} * clip->height;
    if (texels > texel_budget) return;
    clips_.push_back(std::move(clip));
  }
  ok_ = true;
}

ImpostorAtlas::~ImpostorAtlas() = default;

std::size_t ImpostorAtlas::texel_count() const {
  std::size_t texels = 0;
  for (const auto& clip : clips_) texels += std::size_t{clip->width} * clip->height;
  return texels;
}

bool ImpostorAtlas::build_clip(IDirect3DDevice9* device, const DancerModel& model, int slot,
                               int level, float texels_per_unit, Clip* clip) {
  const MotionClip& motion = *model.clip(slot);
  clip->frame_count = motion.frame_count();
  clip->frame_step = (clip->frame_count + impostor_frames_per_clip - 1) / impostor_frames_per_clip;
  clip->frame_tiles = (clip->frame_count + clip->frame_step - 1) / clip->frame_step;
  clip->shadow_lift = model.shadow_drop()(3, 1);

  PartCorners body_corners, shadow_corners;
  for (int p = 0; p < part_count; ++p) {
    add_corners(model.part_mesh(static_cast<PartId>(p)), level, &body_corners[p]);
    add_corners(model.shade_mesh(static_cast<PartId>(p)), level, &shadow_corners[p]);
  }
  std::array<D3DXMATRIX, body_views> body_turns;
  for (int v = 0; v < body_views; ++v) body_turns[v] = body_view(v);
  std::array<D3DXMATRIX, impostor_azimuths> shadow_turns;
  for (int h = 0; h < impostor_azimuths; ++h) shadow_turns[h] = shadow_view(h, model.shadow_drop());

  Box2 body_box, shadow_box;
  for (int f = 0; f < clip->frame_tiles; ++f) {
    const D3DXMATRIX* poses = motion.frame_poses(static_cast<unsigned>(f * clip->frame_step));
    for (int p = 0; p < part_count; ++p) {
      for (const D3DXVECTOR3& corner : body_corners[p]) {
        const D3DXVECTOR3 posed = transformed(corner, poses[p]);
        clip->reach = std::max(clip->reach, length(posed));
        for (const D3DXMATRIX& turn : body_turns) body_box.take(transformed(posed, turn));
      }
      for (const D3DXVECTOR3& corner : shadow_corners[p]) {
        const D3DXVECTOR3 posed = transformed(corner, poses[p]);
        for (const D3DXMATRIX& turn : shadow_turns) shadow_box.take(transformed(posed, turn));
      }
    }
  }
  if (!std::isfinite(clip->reach) || body_box.low_u > body_box.high_u ||
      shadow_box.low_u > shadow_box.high_u)
    return false;
  clip->body = padded(body_box, texels_per_unit, &clip->body_w, &clip->body_h);
  clip->shadow = padded(shadow_box, texels_per_unit, &clip->shadow_w, &clip->shadow_h);
  clip->width = static_cast<UINT>(clip->frame_tiles) * std::max(clip->body_w, clip->shadow_w);
  clip->height = body_views * clip->body_h + impostor_azimuths * clip->shadow_h;
  if (std::size_t{clip->width} * clip->height > texel_budget) return false;

  ComPtr<IDirect3DSurface9> surface, depth;
  if (FAILED(device->CreateTexture(clip->width, clip->height, 1, D3DUSAGE_RENDERTARGET,
                                   D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, clip->texture.put(),
                                   nullptr)) ||
      FAILED(clip->texture->GetSurfaceLevel(0, surface.put())) ||
      FAILED(device->CreateDepthStencilSurface(clip->width, clip->height, D3DFMT_D16,
                                               D3DMULTISAMPLE_NONE, 0, false, depth.put(),
                                               nullptr)) ||
      FAILED(device->SetRenderTarget(0, surface.get())) ||
      FAILED(device->SetDepthStencilSurface(depth.get())))
    return false;
  D3DXMATRIX identity, ortho;
  D3DXMatrixIdentity(&identity);
  const float depth_range = clip->reach + 1.0f;
  D3DXMatrixOrthoOffCenterLH(&ortho, 0.0f, static_cast<float>(clip->width), 0.0f,
                             static_cast<float>(clip->height), -depth_range, depth_range);
  device->SetTransform(D3DTS_VIEW, &identity);
  device->SetTransform(D3DTS_PROJECTION, &ortho);
  if (FAILED(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00000000, 1.0f, 0)) ||
      FAILED(device->BeginScene()))
    return false;
  for (int f = 0; f < clip->frame_tiles; ++f) {
    const D3DXMATRIX* poses = motion.frame_poses(static_cast<unsigned>(f * clip->frame_step));
    for (int v = 0; v < body_views; ++v) {
      const ImpostorTile tile{v % impostor_azimuths, v / impostor_azimuths, f};
      draw_parts(model, device, poses,
                 body_turns[v] * to_texels(clip->body, clip->body_x(tile), clip->body_y(tile),
                                           clip->body_h, clip->height, texels_per_unit),
                 false, level);
    }
    for (int h = 0; h < impostor_azimuths; ++h) {
      draw_parts(model, device, poses,
                 shadow_turns[h] * to_texels(clip->shadow, clip->shadow_x(f), clip->shadow_y(h),
                                             clip->shadow_h, clip->height, texels_per_unit),
                 true, level);
    }
  }
  return SUCCEEDED(device->EndScene());
}

void ImpostorAtlas::add(const FarDancer& d) {
  if (d.clip < 0 || d.clip >= static_cast<int>(clips_.size())) return;
  Clip& clip = *clips_[d.clip];
  const D3DXVECTOR3 to_eye = d.eye - d.position;
  const float distance = length(to_eye);
  if (!(distance > 0.0f)) return;
  const D3DXVECTOR3 local(dot(to_eye, row(d.turn, 0)), dot(to_eye, row(d.turn, 1)),
                          dot(to_eye, row(d.turn, 2)));
  const ImpostorTile tile =
      impostor_tile(local, d.frame_counter, clip.frame_count, clip.frame_step);

  // Facing the eye, upright as the figure is; moved towards the eye by the figure's reach and
  // shrunk to look the same, so no part of the figure's own place hides it.
  const D3DXVECTOR3 forward = to_eye * (-1.0f / distance);
  D3DXVECTOR3 right = cross(row(d.turn, 1), forward);
  if (length(right) < 1e-4f) right = row(d.turn, 0);  // looking straight down its spine
  right = right * (1.0f / length(right));
  const D3DXVECTOR3 up = cross(forward, right);
  const float pull = std::min(clip.reach, distance / 2.0f);
  const float shrink = (distance - pull) / distance;
  const D3DXVECTOR3 centre = d.position + to_eye * (pull / distance);
  const auto corner = [&](float u, float v, float s, float t) {
    const D3DXVECTOR3 p = centre + (right * u + up * v) * shrink;
    return Vertex{p.x, p.y, p.z, s, t};
  };
  const float w = static_cast<float>(clip.width), h = static_cast<float>(clip.height);
  const Extent& b = clip.body;
  const float s0 = static_cast<float>(clip.body_x(tile)) / w;
  const float t0 = static_cast<float>(clip.body_y(tile)) / h;
  const float s1 = s0 + static_cast<float>(clip.body_w) / w;
  const float t1 = t0 + static_cast<float>(clip.body_h) / h;
  const Vertex top_left = corner(b.u0, b.v0 + b.height, s0, t0);
  const Vertex top_right = corner(b.u0 + b.width, b.v0 + b.height, s1, t0);
  const Vertex bottom_right = corner(b.u0 + b.width, b.v0, s1, t1);
  const Vertex bottom_left = corner(b.u0, b.v0, s0, t1);
  // Clockwise as seen: the front face.
  clip.quads.insert(clip.quads.end(),
                    {top_left, top_right, bottom_right, top_left, bottom_right, bottom_left});

  // The shadow lies on the floor as seen from above, for the nearest heading.
  const int heading = heading_of(d.yaw);
  const Extent& s = clip.shadow;
  const float y = d.position.y + clip.shadow_lift;
  const float x0 = d.position.x + s.u0, x1 = x0 + s.width;
  const float z0 = d.position.z + s.v0, z1 = z0 + s.height;
  const float sa = static_cast<float>(clip.shadow_x(tile.frame)) / w;
  const float ta = static_cast<float>(clip.shadow_y(heading)) / h;
  const float sb = sa + static_cast<float>(clip.shadow_w) / w;
  const float tb = ta + static_cast<float>(clip.shadow_h) / h;
  const Vertex far_left{x0, y, z1, sa, ta}, far_right{x1, y, z1, sb, ta};
  const Vertex near_right{x1, y, z0, sb, tb}, near_left{x0, y, z0, sa, tb};
  clip.quads.insert(clip.quads.end(),
                    {far_left, far_right, near_right, far_left, near_right, near_left});
}

void ImpostorAtlas::draw_far_field(IDirect3DDevice9* device) {
  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
  bool drawn = false;
  for (const auto& clip : clips_) {
    if (clip->quads.empty()) continue;
    if (!drawn) {
      device->SetTransform(D3DTS_WORLD, &identity);
      device->SetFVF(impostor_layout);
      device->SetRenderState(D3DRS_ALPHATESTENABLE, true);
      device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
      device->SetRenderState(D3DRS_ALPHAREF, 128);
      drawn = true;
    }
    device->SetTexture(0, clip->texture.get());
    device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, static_cast<UINT>(clip->quads.size() / 3),
                            clip->quads.data(), sizeof(Vertex));
    clip->quads.clear();
  }
  if (drawn) device->SetRenderState(D3DRS_ALPHATESTENABLE, false);
}

}  // namespace zelo
