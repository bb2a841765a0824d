// The scatter table: 40 fixed factors dealt out in order, so formations that restart the deal
// each frame give every dancer the same pseudo-random offsets in every frame.
#pragma once

namespace zelo {

// Puts the cursor back on the first factor; returns 0.
float scatter_reset();
// scale x the factor under the cursor, then moves the cursor on (after the 40th, back to the first).
float scatter_next(float scale);

}  // namespace zelo
