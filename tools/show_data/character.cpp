// The character's nine parts and their textures. Every part is modelled where it sits in the
// assembled figure, and each joint's pivot lies inside both parts it joins, so a turn about the
// pivot never pulls a part away from its parent.
#include "character.h"

#include <cmath>

namespace zelo::show_data {

namespace {

const std::string head_texture = "zelo_t_head.png";
const std::string body_texture = "zelo_t_body.png";
const std::string parts_texture = "zelo_t_parts.png";
const std::string shade_texture = "zelo_t_shade.png";

constexpr Rgb tunic{240, 106, 74};
constexpr Rgb tunic_dark{196, 74, 58};
constexpr Rgb trim{255, 204, 84};
constexpr Rgb button{255, 248, 236};
constexpr Rgb skin{250, 214, 184};
constexpr Rgb cheek{246, 156, 150};
constexpr Rgb eye{54, 36, 52};
constexpr Rgb eye_shine{255, 255, 255};
constexpr Rgb mouth{176, 62, 74};
constexpr Rgb hair{118, 66, 46};
constexpr Rgb hair_shine{156, 96, 64};
constexpr Rgb leggings{56, 64, 124};
constexpr Rgb shoe{128, 52, 42};
constexpr Rgb sole{246, 236, 214};
constexpr Rgb gold{255, 194, 58};
constexpr Rgb gold_shine{255, 238, 172};
constexpr Rgb wood{198, 148, 92};
constexpr Rgb flag_blue{72, 168, 228};
constexpr Rgb shadow{46, 42, 64};

// Where the figure bends. The right side mirrors the left (x negated).
const D3DXVECTOR3 hips(0.0f, 0.70f, 0.0f);
const D3DXVECTOR3 left_shoulder(0.27f, 1.16f, 0.0f);
const D3DXVECTOR3 left_hand(0.50f, 0.70f, 0.0f);
const D3DXVECTOR3 left_hip(0.16f, 0.70f, 0.0f);
const D3DXVECTOR3 neck(0.0f, 1.26f, 0.0f);
const D3DXVECTOR3 left_antenna_root(0.34f, 2.09f, 0.05f);

const D3DXVECTOR3 head_centre(0.0f, 1.70f, 0.0f);
const D3DXVECTOR3 head_radii(0.60f, 0.52f, 0.55f);
// Outwards and up from the root to the bobble.
const D3DXVECTOR3 left_antenna_reach(0.17f, 0.26f, 0.02f);
// The flag pole leans up, forwards and outwards from the grip.
const D3DXVECTOR3 pole_axis(-0.25f, 0.72f, -0.62f);
constexpr float pole_above_grip = 1.0f, pole_below_grip = 0.16f;
const D3DXVECTOR3 down(0.0f, -1.0f, 0.0f);

D3DXVECTOR3 mirrored(const D3DXVECTOR3& v) { return {-v.x, v.y, v.z}; }

D3DXMATRIX translation(const D3DXVECTOR3& v) {
  D3DXMATRIX m;
  D3DXMatrixTranslation(&m, v.x, v.y, v.z);
  return m;
}

// A surface of revolution hanging from `origin` along `direction`: the profile's y = 0 lies at
// the origin and its negative y runs along the direction.
Mesh hung(const std::vector<ProfilePoint>& profile, int slices, const UvRect& uv,
          const D3DXVECTOR3& origin, const D3DXVECTOR3& direction) {
  return transformed(lathe(profile, slices, uv), hang_towards(direction, origin));
}

Mesh ellipsoid_at(const D3DXVECTOR3& centre, const D3DXVECTOR3& radii, int slices, int stacks,
                  const UvRect& uv) {
  return transformed(ellipsoid(radii, slices, stacks, uv), translation(centre));
}

// The parts texture is a 4 x 4 grid of 16-texel swatches; a face samples only a swatch's inner
// texels, so point sampling never picks up a neighbour.
constexpr int atlas_size = 64;
constexpr int swatch_size = 16;

UvRect swatch(int column, int row) {
  const float inset = 2.0f;
  auto at = [](float texels) { return texels / atlas_size; };
  return {at(column * swatch_size + inset), at(row * swatch_size + inset),
          at((column + 1) * swatch_size - inset), at((row + 1) * swatch_size - inset)};
}

const UvRect sleeve_swatch = swatch(0, 0);
const UvRect skin_swatch = swatch(1, 0);
const UvRect leggings_swatch = swatch(2, 0);
const UvRect shoe_swatch = swatch(3, 0);
const UvRect hair_swatch = swatch(0, 1);
const UvRect bobble_swatch = swatch(1, 1);
const UvRect wood_swatch = swatch(2, 1);
// The flag takes the lower left 32 x 32 texels.
const UvRect flag_area{0.0f, 0.5f, 0.5f, 1.0f};
const UvRect whole{};

// ---- main parts -------------------------------------------------------------------------------

Mesh torso(int slices, const UvRect& uv) {
  return lathe({{0.0f, 1.33f},
                {0.15f, 1.31f},
                {0.28f, 1.24f},
                {0.31f, 1.10f},
                {0.32f, 0.92f},
                {0.39f, 0.71f},
                {0.43f, 0.61f},
                {0.0f, 0.58f}},
               slices, uv, 0.85f);
}

Mesh body_part() {
  Mesh part;
  part.add(torso(12, whole), body_texture);
  return part;
}

Mesh head_part() {
  Mesh part;
  part.add(ellipsoid_at(head_centre, head_radii, 14, 8, whole), head_texture);
  return part;
}

// A sleeve hanging from the shoulder to the hand, and the hand.
Mesh arm_part(const D3DXVECTOR3& shoulder, const D3DXVECTOR3& hand) {
  const float reach = length(hand - shoulder);
  Mesh part;
  part.add(hung({{0.0f, 0.10f}, {0.10f, 0.03f}, {0.08f, 0.14f - reach}, {0.0f, 0.08f - reach}}, 6,
                sleeve_swatch, shoulder, hand - shoulder),
           parts_texture);
  part.add(ellipsoid_at(hand, {0.10f, 0.10f, 0.10f}, 6, 3, skin_swatch), parts_texture);
  return part;
}

// A stout leg from inside the tunic down to a rounded shoe.
Mesh leg_part(const D3DXVECTOR3& hip) {
  Mesh part;
  part.add(hung({{0.0f, 0.08f}, {0.105f, 0.03f}, {0.085f, -0.50f}, {0.0f, -0.56f}}, 6,
                leggings_swatch, hip, down),
           parts_texture);
  part.add(ellipsoid_at({hip.x, 0.095f, -0.045f}, {0.12f, 0.095f, 0.175f}, 8, 3, shoe_swatch),
           parts_texture);
  return part;
}

// A thin stalk from the bobble down to just inside the head, and the bobble.
Mesh antenna_part(const D3DXVECTOR3& root, const D3DXVECTOR3& reach) {
  const D3DXVECTOR3 tip = root + reach;
  const float stalk = length(reach);
  Mesh part;
  part.add(hung({{0.0f, 0.0f}, {0.032f, -0.02f}, {0.04f, -stalk - 0.02f}, {0.0f, -stalk - 0.06f}},
                4, hair_swatch, tip, -reach),
           parts_texture);
  part.add(ellipsoid_at(tip, {0.09f, 0.09f, 0.09f}, 6, 3, bobble_swatch), parts_texture);
  return part;
}

// Along the pole from the grip: the pole's top and the flag's outward direction.
struct PoleFrame {
  D3DXVECTOR3 axis, top, out;
};

PoleFrame pole_frame(const D3DXVECTOR3& grip) {
  PoleFrame f;
  f.axis = normalized(pole_axis);
  f.top = grip + f.axis * pole_above_grip;
  // The figure's right, with the part along the pole taken out.
  const D3DXVECTOR3 right(-1.0f, 0.0f, 0.0f);
  const float along = right.x * f.axis.x;
  f.out = normalized(right - f.axis * along);
  return f;
}

// A wooden pole held near its foot, a gold knob on top and a two-panel flag that bends a little,
// as if it fluttered.
Mesh flag_part(const D3DXVECTOR3& grip) {
  const PoleFrame f = pole_frame(grip);
  const float pole = pole_above_grip + pole_below_grip;
  Mesh part;
  part.add(hung({{0.0f, 0.0f}, {0.03f, -0.02f}, {0.03f, -pole}, {0.0f, -pole - 0.02f}}, 5,
                wood_swatch, f.top, -f.axis),
           parts_texture);
  part.add(ellipsoid_at(f.top + f.axis * 0.04f, {0.05f, 0.05f, 0.05f}, 5, 3, bobble_swatch),
           parts_texture);

  const D3DXVECTOR3 hoist_top = f.top - f.axis * 0.06f, hoist_foot = f.top - f.axis * 0.40f;
  const D3DXVECTOR3 bend(0.0f, 0.0f, 0.07f);
  const D3DXVECTOR3 mid_top = hoist_top + f.out * 0.26f + bend;
  const D3DXVECTOR3 mid_foot = hoist_foot + f.out * 0.26f + bend;
  const D3DXVECTOR3 fly_top = hoist_top + f.out * 0.50f;
  const D3DXVECTOR3 fly_foot = hoist_foot + f.out * 0.50f;
  const UvRect near_half{flag_area.u0, flag_area.v0, flag_area.u(0.5f), flag_area.v1};
  const UvRect far_half{flag_area.u(0.5f), flag_area.v0, flag_area.u1, flag_area.v1};
  part.add(two_sided_quad(hoist_top, mid_top, mid_foot, hoist_foot, near_half), parts_texture);
  part.add(two_sided_quad(mid_top, fly_top, fly_foot, mid_foot, far_half), parts_texture);
  return part;
}

// ---- shade parts: the same silhouettes with far fewer faces ------------------------------------

Mesh shade_of_body() {
  Mesh part;
  part.add(lathe({{0.0f, 1.33f}, {0.30f, 1.20f}, {0.33f, 0.92f}, {0.43f, 0.61f}, {0.0f, 0.58f}}, 6,
                 whole, 0.85f),
           shade_texture);
  return part;
}

Mesh shade_of_head() {
  Mesh part;
  part.add(ellipsoid_at(head_centre, head_radii, 8, 4, whole), shade_texture);
  return part;
}

Mesh shade_of_arm(const D3DXVECTOR3& shoulder, const D3DXVECTOR3& hand) {
  const float reach = length(hand - shoulder);
  Mesh part;
  part.add(hung({{0.0f, 0.10f}, {0.10f, 0.0f}, {0.10f, -reach}, {0.0f, -reach - 0.1f}}, 4, whole,
                shoulder, hand - shoulder),
           shade_texture);
  return part;
}

Mesh shade_of_leg(const D3DXVECTOR3& hip) {
  Mesh part;
  part.add(
      hung({{0.0f, 0.08f}, {0.10f, 0.0f}, {0.09f, -0.52f}, {0.0f, -0.58f}}, 4, whole, hip, down),
      shade_texture);
  part.add(ellipsoid_at({hip.x, 0.095f, -0.045f}, {0.12f, 0.095f, 0.175f}, 6, 3, whole),
           shade_texture);
  return part;
}

Mesh shade_of_antenna(const D3DXVECTOR3& root, const D3DXVECTOR3& reach) {
  const float stalk = length(reach);
  Mesh part;
  part.add(hung({{0.0f, 0.09f}, {0.09f, 0.0f}, {0.03f, -stalk}, {0.0f, -stalk - 0.03f}}, 4, whole,
                root + reach, -reach),
           shade_texture);
  return part;
}

Mesh shade_of_flag(const D3DXVECTOR3& grip) {
  const PoleFrame f = pole_frame(grip);
  const float pole = pole_above_grip + pole_below_grip;
  Mesh part;
  part.add(hung({{0.0f, 0.05f}, {0.04f, 0.0f}, {0.04f, -pole}, {0.0f, -pole - 0.02f}}, 4, whole,
                f.top, -f.axis),
           shade_texture);
  const D3DXVECTOR3 hoist_top = f.top - f.axis * 0.06f, hoist_foot = f.top - f.axis * 0.40f;
  part.add(two_sided_quad(hoist_top, hoist_top + f.out * 0.50f, hoist_foot + f.out * 0.50f,
                          hoist_foot, whole),
           shade_texture);
  return part;
}

// ---- textures ---------------------------------------------------------------------------------

// The head is mapped by longitude (s, the face at s = 0.5) and by height (t, 0 at the crown).
Image head_image() {
  Image image(128, 64, skin);
  image.paint([](float s, float t, Rgb present) {
    const float from_front = std::fabs(s - 0.5f);  // 0 at the nose, 0.5 at the back
    // A scalloped fringe over the face, falling lower towards the back of the head.
    const float fringe = 0.36f + 0.05f * std::fabs(std::sin(s * 3.14159f * 14.0f));
    const float hairline =
        from_front < 0.16f ? fringe : fringe + (from_front - 0.16f) / 0.34f * 0.40f;
    if (t > hairline) return present;
    const bool shine = t > 0.14f && t < 0.2f && from_front > 0.08f && from_front < 0.2f;
    return shine ? hair_shine : hair;
  });
  for (float side : {-1.0f, 1.0f}) {
    const float x = 64.0f + side * 10.0f;
    image.fill_ellipse(x, 34.5f, 3.2f, 5.0f, eye);
    image.fill_ellipse(x + 1.0f, 32.0f, 1.1f, 1.4f, eye_shine);
    image.fill_ellipse(64.0f + side * 17.0f, 41.0f, 3.6f, 1.8f, cheek);
  }
  image.fill_rect(62.0f, 42.0f, 66.0f, 43.0f, mouth);
  image.fill_rect(61.0f, 41.0f, 62.0f, 42.0f, mouth);
  image.fill_rect(66.0f, 41.0f, 67.0f, 42.0f, mouth);
  return image;
}

// The tunic by longitude and height down its profile: a gold collar just showing under the chin,
// two buttons down the front, a gold band along the hem and a darker underside.
Image body_image() {
  Image image(64, 64, tunic);
  image.paint([](float, float t, Rgb present) {
    if (t < 0.25f) return trim;
    if (t > 0.64f && t < 0.69f) return trim;
    if (t >= 0.69f) return tunic_dark;
    return present;
  });
  image.fill_ellipse(32.0f, 23.0f, 2.2f, 2.2f, button);
  image.fill_ellipse(32.0f, 32.0f, 2.2f, 2.2f, button);
  return image;
}

void paint_swatch(Image& image, int column, int row, Rgb colour) {
  image.fill_rect(column * swatch_size, row * swatch_size, (column + 1) * swatch_size,
                  (row + 1) * swatch_size, colour);
}

// Flat swatches for the limbs, shoes, antennae and pole, and the flag: sky blue with a white
// heart.
Image parts_image() {
  Image image(atlas_size, atlas_size, skin);
  paint_swatch(image, 0, 0, tunic);
  image.fill_rect(0.0f, 12.0f, 16.0f, 16.0f, trim);  // the cuff, at the sleeve's lower end
  paint_swatch(image, 1, 0, skin);
  paint_swatch(image, 2, 0, leggings);
  paint_swatch(image, 3, 0, shoe);
  image.fill_rect(48.0f, 11.0f, 64.0f, 16.0f, sole);
  paint_swatch(image, 0, 1, hair);
  paint_swatch(image, 1, 1, gold);
  image.fill_rect(16.0f, 16.0f, 32.0f, 22.0f, gold_shine);
  paint_swatch(image, 2, 1, wood);

  image.paint([](float s, float t, Rgb present) {
    if (s >= 0.5f || t < 0.5f) return present;
    // The heart curve (x^2 + y^2 - 1)^3 <= x^2 y^3, y up, about 16 texels across.
    const float x = (s * atlas_size - 16.0f) / 7.5f, y = (47.0f - t * atlas_size) / 7.5f;
    const float r = x * x + y * y - 1.0f;
    return r * r * r <= x * x * y * y * y ? button : flag_blue;
  });
  return image;
}

Image shade_image() { return Image(8, 8, shadow); }

}  // namespace

Figure build_figure() {
  Figure f;
  const D3DXVECTOR3 right_shoulder = mirrored(left_shoulder), right_hand = mirrored(left_hand);
  const D3DXVECTOR3 right_root = mirrored(left_antenna_root);
  const D3DXVECTOR3 right_reach = mirrored(left_antenna_reach);

  f.main[body] = body_part();
  f.main[l_arm] = arm_part(left_shoulder, left_hand);
  f.main[l_leg] = leg_part(left_hip);
  f.main[r_arm] = arm_part(right_shoulder, right_hand);
  f.main[r_leg] = leg_part(mirrored(left_hip));
  f.main[negi] = flag_part(right_hand);
  f.main[head] = head_part();
  f.main[l_head] = antenna_part(left_antenna_root, left_antenna_reach);
  f.main[r_head] = antenna_part(right_root, right_reach);

  f.shade[body] = shade_of_body();
  f.shade[l_arm] = shade_of_arm(left_shoulder, left_hand);
  f.shade[l_leg] = shade_of_leg(left_hip);
  f.shade[r_arm] = shade_of_arm(right_shoulder, right_hand);
  f.shade[r_leg] = shade_of_leg(mirrored(left_hip));
  f.shade[negi] = shade_of_flag(right_hand);
  f.shade[head] = shade_of_head();
  f.shade[l_head] = shade_of_antenna(left_antenna_root, left_antenna_reach);
  f.shade[r_head] = shade_of_antenna(right_root, right_reach);

  f.pivots = {hips,       left_shoulder, left_hip,          right_shoulder, mirrored(left_hip),
              right_hand, neck,          left_antenna_root, right_root};
  return f;
}

std::vector<std::pair<std::string, Image>> figure_textures() {
  return {{head_texture, head_image()},
          {body_texture, body_image()},
          {parts_texture, parts_image()},
          {shade_texture, shade_image()}};
}

}  // namespace zelo::show_data
