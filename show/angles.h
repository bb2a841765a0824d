// The show's π, to the five decimals its formulas were written with, and its multiples; shared
// so the director, the formations and the path tracks turn by exactly the same angles.
#pragma once

namespace zelo {

constexpr float pi = 3.14159f;
constexpr float two_pi = 2.0f * pi;   // 6.28318f exactly
constexpr float half_pi = pi / 2.0f;  // 1.570795f exactly

}  // namespace zelo
