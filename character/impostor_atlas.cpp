// The impostor atlas: how big a picture must be, drawing the pictures through an orthographic
// camera (each picture's place in the texture is in its world matrix, so a frame's pictures are
// drawn as one batched scene), and the quads of the far field.
#include "character/impostor_atlas.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <span>

#include "character/dancer_model.h"
#include "character/detail_level.h"

namespace zelo {

namespace {

constexpr float two_pi = 2.0f * std::numbers::pi_v<float>;
constexpr float degrees = std::numbers::pi_v<float> / 180.0f;
// The show's cameras see the far field from low down, so the elevations lie closer there.
constexpr std::array<float, impostor_elevations> elevation_angles = {8 * degrees, 22 * degrees,
                                                                     40 * degrees, 65 * degrees};
constexpr int body_views = impostor_azimuths * impostor_elevations;
// Comfortably more than the shipped dancer needs; a dancer too big for it is drawn from meshes
// at every distance.
constexpr std::size_t texel_budget = (std::size_t{64} << 20) / 4;
constexpr float widest_picture = 4096.0f;  // texels; a bigger one would pass the budget anyway
constexpr DWORD impostor_layout = D3DFVF_XYZ | D3DFVF_TEX1;
// Point sampling a picture at the pixels' centres samples the dancer there, as drawing it
// would, but on the picture's grid; a finer grid than the screen's keeps thin parts (the
// flag's stick) and edges where the meshes would put them.
constexpr float texels_per_pixel = 1.5f;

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

struct Vertex {  // D3DFVF_XYZ | D3DFVF_TEX1
  float x, y, z, u, v;
};

// A box in a picture's plane, model units.
struct Box2 {
  float low_u = std::numeric_limits<float>::max(), low_v = low_u;
  float high_u = std::numeric_limits<float>::lowest(), high_v = high_u;
  void take(const D3DXVECTOR3& p) {
    low_u = std::min(low_u, p.x);
    high_u = std::max(high_u, p.x);
    low_v = std::min(low_v, p.y);
    high_v = std::max(high_v, p.y);
  }
  void take(const Box2& b) {
    take(D3DXVECTOR3(b.low_u, b.low_v, 0.0f));
    take(D3DXVECTOR3(b.high_u, b.high_v, 0.0f));
  }
  // Something inside it, and not so large that its pictures could not be held.
  bool bounded(float texels_per_unit) const {
    return low_u <= high_u && low_v <= high_v &&
           (high_u - low_u) * texels_per_unit < widest_picture &&
           (high_v - low_v) * texels_per_unit < widest_picture;
  }
};

// The corners of each part's boxes, one per level, by part.
using PartCorners = std::array<std::vector<D3DXVECTOR3>, part_count>;

void add_corners(const MeshResource& mesh, std::vector<D3DXVECTOR3>* corners) {
  for (int l = 0; l < static_cast<int>(detail_level_faces.size()); ++l) {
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
  const float distance = D3DXVec3Length(&to_camera);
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

// Where one picture lies in its dance's texture: its texels, from the top left, and what they
// cover of the picture's plane (model units), the picture's own box with a transparent texel
// all round, so point sampling at a quad's edge never reaches the next picture.
struct PictureSlot {
  UINT x = 0, y = 0, w = 0, h = 0;
  float u0 = 0, v0 = 0;  // the plane's point at the slot's bottom left
  float width = 0, height = 0;
};

// Every picture of a dance, packed in one render-target texture.
struct ImpostorAtlas::Clip {
  ComPtr<IDirect3DTexture9> texture;
  UINT width = 0, height = 0;
  int frame_count = 0, frame_step = 1, frame_tiles = 0;
  float reach = 0.0f;  // farthest a posed corner lies from the figure's origin
  float shadow_lift = 0.0f;
  std::vector<Box2> body_boxes;    // by frame, then view
  std::vector<Box2> shadow_boxes;  // by frame, then heading
  std::vector<PictureSlot> bodies, shadows;  // as the boxes
  std::vector<Vertex> quads;
};

namespace {

// Every corner of every part's boxes, at every level, through every pictured frame and view.
void find_boxes(const DancerModel& model, const MotionClip& motion,
                std::span<const D3DXMATRIX> body_turns, std::span<const D3DXMATRIX> shadow_turns,
                ImpostorAtlas::Clip* clip) {
  PartCorners body_corners, shadow_corners;
  for (int p = 0; p < part_count; ++p) {
    add_corners(model.part_mesh(static_cast<PartId>(p)), &body_corners[p]);
    add_corners(model.shade_mesh(static_cast<PartId>(p)), &shadow_corners[p]);
  }
  clip->body_boxes.assign(static_cast<std::size_t>(clip->frame_tiles) * body_views, Box2{});
  clip->shadow_boxes.assign(static_cast<std::size_t>(clip->frame_tiles) * impostor_azimuths,
                            Box2{});
  for (int f = 0; f < clip->frame_tiles; ++f) {
    const D3DXMATRIX* poses = motion.frame_poses(static_cast<unsigned>(f * clip->frame_step));
    Box2* body = &clip->body_boxes[static_cast<std::size_t>(f) * body_views];
    Box2* shadow = &clip->shadow_boxes[static_cast<std::size_t>(f) * impostor_azimuths];
    for (int p = 0; p < part_count; ++p) {
      for (const D3DXVECTOR3& corner : body_corners[p]) {
        const D3DXVECTOR3 posed = transformed(corner, poses[p]);
        clip->reach = std::max(clip->reach, D3DXVec3Length(&posed));
        for (int v = 0; v < body_views; ++v) body[v].take(transformed(posed, body_turns[v]));
      }
      for (const D3DXVECTOR3& corner : shadow_corners[p]) {
        const D3DXVECTOR3 posed = transformed(corner, poses[p]);
        for (int h = 0; h < impostor_azimuths; ++h)
          shadow[h].take(transformed(posed, shadow_turns[h]));
      }
    }
  }
}

PictureSlot sized(const Box2& box, float texels_per_unit) {
  PictureSlot slot;
  slot.w = static_cast<UINT>(std::ceil((box.high_u - box.low_u) * texels_per_unit)) + 2;
  slot.h = static_cast<UINT>(std::ceil((box.high_v - box.low_v) * texels_per_unit)) + 2;
  slot.width = static_cast<float>(slot.w) / texels_per_unit;
  slot.height = static_cast<float>(slot.h) / texels_per_unit;
  slot.u0 = (box.low_u + box.high_u - slot.width) / 2;
  slot.v0 = (box.low_v + box.high_v - slot.height) / 2;
  return slot;
}

// Shelves, tallest pictures first, across a texture about as wide as it is tall; false when a
// picture is unbounded or the texture would pass the texel budget.
bool lay_out(float texels_per_unit, ImpostorAtlas::Clip* clip) {
  if (!std::isfinite(clip->reach)) return false;
  std::vector<PictureSlot*> slots;
  double area = 0;
  const auto size_all = [&](const std::vector<Box2>& boxes, std::vector<PictureSlot>* out) {
    out->clear();
    for (const Box2& box : boxes) {
      if (!box.bounded(texels_per_unit)) return false;
      out->push_back(sized(box, texels_per_unit));
    }
    return true;
  };
  if (!size_all(clip->body_boxes, &clip->bodies) || !size_all(clip->shadow_boxes, &clip->shadows))
    return false;
  for (auto* group : {&clip->bodies, &clip->shadows}) {
    for (PictureSlot& slot : *group) {
      slots.push_back(&slot);
      area += static_cast<double>(slot.w) * slot.h;
    }
  }
  std::stable_sort(slots.begin(), slots.end(),
                   [](const PictureSlot* a, const PictureSlot* b) { return a->h > b->h; });
  UINT widest = 0;
  for (const PictureSlot* slot : slots) widest = std::max(widest, slot->w);
  const UINT row_width = std::max(widest, static_cast<UINT>(std::ceil(std::sqrt(area * 1.1))));
  UINT x = 0, y = 0, shelf = 0;
  for (PictureSlot* slot : slots) {
    if (x + slot->w > row_width) {
      x = 0;
      y += shelf;
      shelf = 0;
    }
    slot->x = x;
    slot->y = y;
    x += slot->w;
    shelf = std::max(shelf, slot->h);
  }
  clip->width = row_width;
  clip->height = y + shelf;
  return std::size_t{clip->width} * clip->height <= texel_budget;
}

// Picture space to the texture's texels, counted up from its bottom row as the orthographic
// camera sees them.
D3DXMATRIX to_texels(const PictureSlot& slot, UINT texture_height, float texels_per_unit) {
  const float t = texels_per_unit;
  D3DXMATRIX scale, move;
  D3DXMatrixScaling(&scale, t, t, 1.0f);  // depth stays in units
  D3DXMatrixTranslation(&move, static_cast<float>(slot.x) - slot.u0 * t,
                        static_cast<float>(texture_height - slot.y - slot.h) - slot.v0 * t, 0.0f);
  return scale * move;
}

void draw_parts(const DancerModel& model, IDirect3DDevice9* device, const D3DXMATRIX* poses,
                const D3DXMATRIX& after_pose, bool shadows, int level) {
  D3DXMATRIX world;
  for (int p = 0; p < part_count; ++p) {
    const auto part = static_cast<PartId>(p);
    const MeshResource& mesh = shadows ? model.shade_mesh(part) : model.part_mesh(part);
    mesh.draw(device, *D3DXMatrixMultiply(&world, &poses[p], &after_pose), level);
  }
}

// The clip's render-target texture, with a depth surface to draw it, set on the device.
bool make_target(IDirect3DDevice9* device, ImpostorAtlas::Clip* clip,
                 ComPtr<IDirect3DSurface9>* depth) {
  ComPtr<IDirect3DSurface9> surface;
  return SUCCEEDED(device->CreateTexture(clip->width, clip->height, 1, D3DUSAGE_RENDERTARGET,
                                         D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, clip->texture.put(),
                                         nullptr)) &&
         SUCCEEDED(clip->texture->GetSurfaceLevel(0, surface.put())) &&
         SUCCEEDED(device->CreateDepthStencilSurface(clip->width, clip->height, D3DFMT_D16,
                                                     D3DMULTISAMPLE_NONE, 0, false, depth->put(),
                                                     nullptr)) &&
         SUCCEEDED(device->SetRenderTarget(0, surface.get())) &&
         SUCCEEDED(device->SetDepthStencilSurface(depth->get()));
}

// What building the atlas changes on the device and puts back.
class SavedDeviceState {
 public:
  explicit SavedDeviceState(IDirect3DDevice9* device) : device_(device) {
    device_->GetRenderTarget(0, target_.put());
    device_->GetDepthStencilSurface(depth_.put());
    for (int i = 0; i < 3; ++i) device_->GetTransform(kinds[i], &transforms_[i]);
    device_->GetRenderState(D3DRS_ZENABLE, &depth_test_);
  }
  ~SavedDeviceState() {
    if (target_) device_->SetRenderTarget(0, target_.get());
    device_->SetDepthStencilSurface(depth_.get());
    for (int i = 0; i < 3; ++i) device_->SetTransform(kinds[i], &transforms_[i]);
    device_->SetRenderState(D3DRS_ZENABLE, depth_test_);
  }
  SavedDeviceState(const SavedDeviceState&) = delete;
  SavedDeviceState& operator=(const SavedDeviceState&) = delete;

 private:
  static constexpr D3DTRANSFORMSTATETYPE kinds[3] = {D3DTS_WORLD, D3DTS_VIEW, D3DTS_PROJECTION};
  IDirect3DDevice9* device_;
  ComPtr<IDirect3DSurface9> target_, depth_;
  D3DXMATRIX transforms_[3];
  DWORD depth_test_ = 0;
};

// A quad's corners in a picture's plane and on the texture.
struct Crop {
  float u0, u1, v0, v1;  // model units
  float s0, s1, t0, t1;  // texture coordinates; t0 at the top, v1
};

Crop crop(const PictureSlot& slot, UINT texture_w, UINT texture_h) {
  const float w = static_cast<float>(texture_w), h = static_cast<float>(texture_h);
  return {slot.u0,
          slot.u0 + slot.width,
          slot.v0,
          slot.v0 + slot.height,
          static_cast<float>(slot.x) / w,
          static_cast<float>(slot.x + slot.w) / w,
          static_cast<float>(slot.y) / h,
          static_cast<float>(slot.y + slot.h) / h};
}

}  // namespace

ImpostorAtlas::ImpostorAtlas(IDirect3DDevice9* device, const DancerModel& model, float height_px) {
  const float standing = model.standing_height();
  if (device == nullptr || !(height_px > 0.0f) || !(standing > 0.0f) ||
      model.motion_count() == 0)
    return;
  for (int p = 0; p < part_count; ++p) {
    if (!model.part_mesh(static_cast<PartId>(p)).has_mesh()) return;
  }
  for (int slot = 0; slot < model.motion_count(); ++slot) {
    if (model.clip(slot) == nullptr || model.clip(slot)->frame_count() == 0) return;
  }
  texels_per_unit_ = texels_per_pixel * height_px / standing;
  // As detailed as the level a dancer twice that tall shows: the pictures hold more texels
  // than the screen has pixels for it, and those of the level it replaces lose the odd limb.
  level_ = detail_level(2.0f * height_px, true);
  const SavedDeviceState saved(device);
  device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
  std::size_t texels = 0;
  for (int slot = 0; slot < model.motion_count(); ++slot) {
    auto clip = std::make_unique<Clip>();
    if (!build_clip(device, model, slot, clip.get())) return;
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
                               Clip* clip) const {
  const MotionClip& motion = *model.clip(slot);
  clip->frame_count = motion.frame_count();
  clip->frame_step = (clip->frame_count + impostor_frames_per_clip - 1) / impostor_frames_per_clip;
  clip->frame_tiles = (clip->frame_count + clip->frame_step - 1) / clip->frame_step;
  clip->shadow_lift = model.shadow_drop()(3, 1);
  std::array<D3DXMATRIX, body_views> body_turns;
  for (int v = 0; v < body_views; ++v) body_turns[v] = body_view(v);
  std::array<D3DXMATRIX, impostor_azimuths> shadow_turns;
  for (int h = 0; h < impostor_azimuths; ++h) shadow_turns[h] = shadow_view(h, model.shadow_drop());
  find_boxes(model, motion, body_turns, shadow_turns, clip);
  ComPtr<IDirect3DSurface9> depth;
  return lay_out(texels_per_unit_, clip) && make_target(device, clip, &depth) &&
         draw_pictures(device, model, motion, body_turns, shadow_turns, *clip);
}

bool ImpostorAtlas::draw_pictures(IDirect3DDevice9* device, const DancerModel& model,
                                  const MotionClip& motion, std::span<const D3DXMATRIX> body_turns,
                                  std::span<const D3DXMATRIX> shadow_turns,
                                  const Clip& clip) const {
  D3DXMATRIX identity, ortho;
  D3DXMatrixIdentity(&identity);
  const float depth_range = clip.reach + 1.0f;
  D3DXMatrixOrthoOffCenterLH(&ortho, 0.0f, static_cast<float>(clip.width), 0.0f,
                             static_cast<float>(clip.height), -depth_range, depth_range);
  device->SetTransform(D3DTS_VIEW, &identity);
  device->SetTransform(D3DTS_PROJECTION, &ortho);
  if (FAILED(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00000000, 1.0f, 0)))
    return false;
  // A scene per frame: the rasteriser then bins a frame's pictures at a time, not the texture's.
  for (int f = 0; f < clip.frame_tiles; ++f) {
    if (FAILED(device->BeginScene())) return false;
    const D3DXMATRIX* poses = motion.frame_poses(static_cast<unsigned>(f * clip.frame_step));
    for (int v = 0; v < body_views; ++v) {
      const PictureSlot& slot = clip.bodies[static_cast<std::size_t>(f) * body_views + v];
      draw_parts(model, device, poses,
                 body_turns[v] * to_texels(slot, clip.height, texels_per_unit_), false, level_);
    }
    for (int h = 0; h < impostor_azimuths; ++h) {
      const PictureSlot& slot = clip.shadows[static_cast<std::size_t>(f) * impostor_azimuths + h];
      draw_parts(model, device, poses,
                 shadow_turns[h] * to_texels(slot, clip.height, texels_per_unit_), true, level_);
    }
    if (FAILED(device->EndScene())) return false;
  }
  return true;
}

void ImpostorAtlas::add(const FarDancer& d) {
  if (d.clip < 0 || d.clip >= static_cast<int>(clips_.size())) return;
  Clip& clip = *clips_[d.clip];
  const D3DXVECTOR3 to_eye = d.eye - d.position;
  const float distance = D3DXVec3Length(&to_eye);
  if (!(distance > 0.0f)) return;
  const D3DXVECTOR3 side = row(d.turn, 0), upright = row(d.turn, 1), ahead = row(d.turn, 2);
  const D3DXVECTOR3 local(D3DXVec3Dot(&to_eye, &side), D3DXVec3Dot(&to_eye, &upright),
                          D3DXVec3Dot(&to_eye, &ahead));
  const ImpostorTile tile = impostor_tile(local, d.frame_counter, clip.frame_count,
                                          clip.frame_step);

  // Facing the eye, upright as the figure is; moved towards the eye by the figure's reach and
  // shrunk to look the same, so no part of the figure's own place hides it.
  const D3DXVECTOR3 forward = to_eye * (-1.0f / distance);
  D3DXVECTOR3 right, up;
  D3DXVec3Cross(&right, &upright, &forward);
  if (D3DXVec3Length(&right) < 1e-4f) right = side;  // looking straight down its spine
  D3DXVec3Normalize(&right, &right);
  D3DXVec3Cross(&up, &forward, &right);
  const float pull = std::min(clip.reach, distance / 2.0f);
  const float shrink = (distance - pull) / distance;
  const D3DXVECTOR3 centre = d.position + to_eye * (pull / distance);
  const int view = tile.elevation * impostor_azimuths + tile.azimuth;
  const Crop b = crop(clip.bodies[static_cast<std::size_t>(tile.frame) * body_views + view],
                      clip.width, clip.height);
  const auto corner = [&](float u, float v, float s, float t) {
    const D3DXVECTOR3 p = centre + (right * u + up * v) * shrink;
    return Vertex{p.x, p.y, p.z, s, t};
  };
  const Vertex top_left = corner(b.u0, b.v1, b.s0, b.t0);
  const Vertex top_right = corner(b.u1, b.v1, b.s1, b.t0);
  const Vertex bottom_right = corner(b.u1, b.v0, b.s1, b.t1);
  const Vertex bottom_left = corner(b.u0, b.v0, b.s0, b.t1);
  // Clockwise as seen: the front face.
  clip.quads.insert(clip.quads.end(),
                    {top_left, top_right, bottom_right, top_left, bottom_right, bottom_left});

  // The shadow lies on the floor as seen from above, for the nearest heading: u along x, v
  // along z.
  const int heading = heading_of(d.yaw);
  const Crop s = crop(clip.shadows[static_cast<std::size_t>(tile.frame) * impostor_azimuths +
                                   heading],
                      clip.width, clip.height);
  const float y = d.position.y + clip.shadow_lift;
  const float x0 = d.position.x + s.u0, x1 = d.position.x + s.u1;
  const float z0 = d.position.z + s.v0, z1 = d.position.z + s.v1;
  const Vertex far_left{x0, y, z1, s.s0, s.t0}, far_right{x1, y, z1, s.s1, s.t0};
  const Vertex near_right{x1, y, z0, s.s1, s.t1}, near_left{x0, y, z0, s.s0, s.t1};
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
