// The background meshes and their textures. Patterns are large and soft: the saver samples
// without mipmaps, so anything fine would shimmer as the camera moves.
#include "stage.h"

#include <cmath>
#include <cstdint>
#include <numbers>

namespace zelo::show_data {

namespace {

constexpr float pi = std::numbers::pi_v<float>;

const std::string stage_texture = "zelo_t_stage.png";
const std::string rim_texture = "zelo_t_rim.png";
const std::string sky_texture = "zelo_t_sky.png";
const std::string stage_sky_texture = "zelo_t_haze.png";
const std::string sea_texture = "zelo_t_sea.png";
const std::string star_texture = "zelo_t_star.png";

// A quad whose corners are given clockwise as seen from its front, texture (0, 0) at the first.
Mesh quad(const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXVECTOR3& c, const D3DXVECTOR3& d,
          const UvRect& uv) {
  Mesh m;
  const D3DXVECTOR3 normal = normalized(cross(b - a, c - a));
  const D3DXVECTOR3 corners[] = {a, b, c, d};
  const float s[] = {0.0f, 1.0f, 1.0f, 0.0f}, t[] = {0.0f, 0.0f, 1.0f, 1.0f};
  for (int i = 0; i < 4; ++i) m.vertices.push_back({corners[i], normal, uv.u(s[i]), uv.v(t[i])});
  m.triangles = {{0, 1, 2, 0}, {0, 2, 3, 0}};
  return m;
}

// One face with corners of its own, wound to face away from `inside`.
Mesh facet(D3DXVECTOR3 a, D3DXVECTOR3 b, D3DXVECTOR3 c, const D3DXVECTOR3& inside,
           const UvRect& uv) {
  D3DXVECTOR3 normal = cross(b - a, c - a);
  if (dot(normal, (a + b + c) * (1.0f / 3.0f) - inside) < 0.0f) {
    std::swap(b, c);
    normal = -normal;
  }
  normal = normalized(normal);
  Mesh m;
  m.vertices = {{a, normal, uv.u(0.5f), uv.v(0.0f)},
                {b, normal, uv.u(0.0f), uv.v(1.0f)},
                {c, normal, uv.u(1.0f), uv.v(1.0f)}};
  m.triangles = {{0, 1, 2, 0}};
  return m;
}

// The same surface seen from the other side.
Mesh inside_out(Mesh mesh) {
  for (Triangle& t : mesh.triangles) std::swap(t.b, t.c);
  for (Vertex& v : mesh.vertices) v.normal = -v.normal;
  return mesh;
}

float smoothstep(float edge0, float edge1, float x) {
  const float t = std::fmin(std::fmax((x - edge0) / (edge1 - edge0), 0.0f), 1.0f);
  return t * t * (3.0f - 2.0f * t);
}

// ---- textures ---------------------------------------------------------------------------------

// One 40-unit tile: four 20-unit squares in two close tones, blended over a few texels so even
// far away there is no hard edge to flicker.
Image stage_image() {
  Image image(128, 128, {0, 0, 0});
  const Rgb light{230, 220, 206}, dark{212, 200, 188};
  image.paint([&](float s, float t, Rgb) {
    // Distance to the nearest square edge decides how far the two tones have blended.
    auto side = [](float x) { return std::sin(2.0f * pi * x); };
    const float checker = side(s) * side(t);
    return mix(dark, light, smoothstep(-0.12f, 0.12f, checker));
  });
  return image;
}

// The platform's edge: plum with a gold band along the top.
Image rim_image() {
  Image image(4, 16, {96, 58, 98});
  image.fill_rect(0.0f, 0.0f, 4.0f, 3.0f, {236, 186, 72});
  return image;
}

// From a deep night overhead (t = 0) to a violet glow at the horizon, with a few soft stars.
Image sky_image() {
  Image image(64, 64, {0, 0, 0});
  image.paint([](float, float t, Rgb) { return mix({14, 16, 52}, {104, 64, 138}, t * t); });
  // Star positions from a fixed linear congruential sequence: the same sky on every run.
  std::uint32_t seed = 12345u;
  auto next = [&seed](float range) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<float>((seed >> 8) % 10000u) / 10000.0f * range;
  };
  for (int i = 0; i < 24; ++i) {
    const float x = next(64.0f), y = next(40.0f);
    image.fill_ellipse(x, y, 1.2f, 1.2f, {236, 230, 255});
  }
  return image;
}

// The stage's sky is one gradient folded into a square: texel (column c, row r) holds step
// 128 r + c. A sky vertex at height t (0 overhead, 1 straight down) has v = t and u = 128 t, so
// wrap addressing walks the rows a column at a time and the colour changes in 16,384 steps, not
// 128: the device samples without filtering, and 128 steps show as bands across the sky.
constexpr int sky_fold = 128;

// By height: a twilight violet akin to the sphere's night high up, lightening to a warm haze at
// the horizon that the cream stage fades into, and a little deeper again below it, beyond the
// stage's edge.
Rgb stage_sky_colour(float t) {
  const Rgb zenith{70, 66, 150}, lilac{150, 130, 198}, haze{240, 224, 214}, below{204, 184, 196};
  if (t >= 0.5f) return mix(haze, below, smoothstep(0.5f, 0.8f, t));
  const float up = 1.0f - t / 0.5f;  // 0 at the horizon, 1 overhead
  return up > 0.25f ? mix(lilac, zenith, smoothstep(0.25f, 0.8f, up))
                    : mix(haze, lilac, smoothstep(0.0f, 0.25f, up));
}

Image stage_sky_image() {
  Image image(sky_fold, sky_fold, {0, 0, 0});
  image.paint([](float s, float t, Rgb) {
    const float column = s * sky_fold - 0.5f, row = t * sky_fold - 0.5f;
    return stage_sky_colour((row * sky_fold + column + 0.5f) / (sky_fold * sky_fold));
  });
  return image;
}

// The sea below the sphere, mapped by angle (s) and distance from the centre (t): slow, wide
// ripples of dark blue.
Image sea_image() {
  Image image(8, 64, {0, 0, 0});
  image.paint([](float, float t, Rgb) {
    const float ripple = 0.5f + 0.5f * std::cos(2.0f * pi * 6.0f * t);
    return mix(mix({22, 26, 78}, {40, 50, 118}, ripple), {14, 16, 52}, t * t);
  });
  return image;
}

// Four swatches for the star's faces: light and deep gold on top, orange underneath.
Image star_image() {
  Image image(16, 16, {255, 222, 96});
  image.fill_rect(8.0f, 0.0f, 16.0f, 8.0f, {242, 170, 38});
  image.fill_rect(0.0f, 8.0f, 16.0f, 16.0f, {222, 120, 40});
  return image;
}

UvRect texel_box(float x0, float y0, float x1, float y1, float size) {
  return {x0 / size, y0 / size, x1 / size, y1 / size};
}

// ---- meshes -----------------------------------------------------------------------------------

// The sphere of sky seen from inside, its texture walked as the folded gradient above.
Mesh stage_sky() {
  Mesh sky = inside_out(
      ellipsoid({stage_sky_radius, stage_sky_radius, stage_sky_radius}, 24, 16, {}));
  for (Vertex& v : sky.vertices) v.u = v.v * sky_fold;
  return sky;
}

}  // namespace

Mesh stage_floor() {
  Mesh floor;
  const int tiles = 10;
  const float tile = 2.0f * stage_half_side / tiles;
  for (int i = 0; i < tiles; ++i) {
    for (int j = 0; j < tiles; ++j) {
      const float x0 = -stage_half_side + i * tile, z0 = -stage_half_side + j * tile;
      const float x1 = x0 + tile, z1 = z0 + tile;
      floor.add(quad({x0, 0.0f, z0}, {x0, 0.0f, z1}, {x1, 0.0f, z1}, {x1, 0.0f, z0}, {}),
                stage_texture);
    }
  }
  // Four walls round the edge, each seen from outside.
  const float h = stage_half_side, depth = -3.0f;
  const D3DXVECTOR3 corner[] = {{-h, 0.0f, -h}, {h, 0.0f, -h}, {h, 0.0f, h}, {-h, 0.0f, h}};
  for (int i = 0; i < 4; ++i) {
    const D3DXVECTOR3 a = corner[i], b = corner[(i + 1) % 4];
    floor.add(quad(a, b, {b.x, depth, b.z}, {a.x, depth, a.z}, {}), rim_texture);
  }
  // Last, so the depth test passes over the sky wherever the stage already stands: on software
  // GL a sphere behind every pixel is a third of the frame.
  floor.add(stage_sky(), stage_sky_texture);
  return floor;
}

Mesh night_surroundings() {
  const float radius = 170.0f, ground = -12.0f;
  Mesh night;
  std::vector<ProfilePoint> sea;
  for (int i = 0; i <= 4; ++i) sea.push_back({radius * static_cast<float>(i) / 4.0f, ground});
  night.add(lathe(sea, 24, {}), sea_texture);
  std::vector<ProfilePoint> dome;
  for (int i = 0; i <= 8; ++i) {
    const float polar = pi / 2.0f * static_cast<float>(i) / 8.0f;
    dome.push_back({i == 0 ? 0.0f : radius * std::sin(polar), ground + radius * std::cos(polar)});
  }
  night.add(inside_out(lathe(dome, 24, {})), sky_texture);
  return night;
}

Mesh star_item() {
  const float outer = 0.46f, inner = 0.2f, rim_y = -0.12f;
  const D3DXVECTOR3 top(0.0f, 0.0f, 0.0f), bottom(0.0f, -0.26f, 0.0f), middle(0.0f, rim_y, 0.0f);
  const UvRect light = texel_box(1, 1, 7, 7, 16), deep = texel_box(9, 1, 15, 7, 16);
  const UvRect under = texel_box(1, 9, 15, 15, 16);
  std::vector<D3DXVECTOR3> rim;
  for (int i = 0; i < 10; ++i) {
    const float angle = static_cast<float>(i) * pi / 5.0f;
    const float r = i % 2 == 0 ? outer : inner;
    rim.push_back({r * std::sin(angle), rim_y, -r * std::cos(angle)});
  }
  Mesh star;
  for (int i = 0; i < 10; ++i) {
    const D3DXVECTOR3& a = rim[i];
    const D3DXVECTOR3& b = rim[(i + 1) % 10];
    // Each point's two top faces in two golds, as if lit from one side.
    star.add(facet(top, a, b, middle, i % 2 == 0 ? light : deep), star_texture);
    star.add(facet(bottom, a, b, middle, under), star_texture);
  }
  return star;
}

std::vector<std::pair<std::string, Image>> stage_textures() {
  return {{stage_texture, stage_image()},
          {rim_texture, rim_image()},
          {sky_texture, sky_image()},
          {stage_sky_texture, stage_sky_image()},
          {sea_texture, sea_image()},
          {star_texture, star_image()}};
}

}  // namespace zelo::show_data
