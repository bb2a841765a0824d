// How much of a dancer to draw, from how tall it stands on screen: far dancers of a large crowd
// are a few pixels tall, and their full meshes cost as much as a near dancer's.
#pragma once

#include <array>

namespace zelo {

// The levels' shares of each part's faces, full detail first.
inline constexpr std::array<float, 4> detail_level_faces = {1.0f, 0.5f, 0.25f, 0.1f};

// Below this height on screen a dancer is drawn as a picture (an impostor), when there are any.
// Chosen on a slow zoom and the crowd benchmark: crossing over at 16 px changed a third of a
// dancer's pixels, at 12 px about as many pixels as a change of level does; lower, the frames
// slow for little gain.
inline constexpr float impostor_below_px = 12.0f;

// The level for a dancer `height_px` tall on screen: full above 36 px, then half down to 16 px,
// a quarter down to 6 px, a tenth below. Always full when `lod` is off. The height is the
// dancer's standing height, never its pose, so a dance cannot flip a dancer between levels from
// frame to frame; only the camera moves it across a threshold.
int detail_level(float height_px, bool lod);

// The on-screen height of something `height` tall standing `depth` in front of the camera,
// through a projection whose row-2 column-2 scale is `projection_y_scale` (cot(fov / 2)), on a
// viewport `viewport_height` pixels tall. Behind the camera: infinitely tall, drawn in full.
float projected_height(float height, float depth, float projection_y_scale, float viewport_height);

}  // namespace zelo
