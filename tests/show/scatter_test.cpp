// The scatter deal: 40 fixed factors in order, scaled, starting over after the last.
#include <gtest/gtest.h>

#include "show/scatter.h"

namespace zelo {
namespace {

// The expected deal, in order: scatter_next(scale) must return scale times each of these in turn.
constexpr float factors[40] = {
    0.64027095f, 0.771961f,   0.5924611f,  0.5395969f,   0.15500747f, 0.053858433f, 0.11178521f,
    0.05711236f, 0.104657955f, 0.39770833f, 0.26394323f, 0.70655257f, 0.8445673f,  0.3656077f,
    0.118129954f, 0.07472832f, 0.2322435f, 0.37756044f, 0.7176628f,  0.87491155f,  0.10451269f,
    0.4974287f,  0.45836434f, 0.80754435f, 0.21997634f, 0.5988843f,  0.8539234f,   0.5930441f,
    0.025408907f, 0.75219566f, 0.52502275f, 0.45951054f, 0.064244226f, 0.15388301f, 0.49629828f,
    0.35663933f, 0.76611423f, 0.21917287f, 0.7080095f,  0.57234585f,
};

TEST(Scatter, DealsTheFactorsInOrderAndWrapsAfterForty) {
  for (float scale : {1.0f, 2.0f, 0.5f}) {
    EXPECT_EQ(scatter_reset(), 0.0f);
    // Forty-one draws, so the last one checks the wrap back to factors[0]; the reset above
    // restarts each scale's pass at the first factor.
    for (int i = 0; i < 41; ++i) {
      // An exact comparison: the result must equal the float product scale * factor with no other
      // arithmetic.
      EXPECT_EQ(scatter_next(scale), scale * factors[i % 40]) << "index " << i << " scale " << scale;
    }
  }
}

TEST(Scatter, ResetStartsTheSameDealAgain) {
  scatter_reset();
  scatter_next(1.0f);
  scatter_next(1.0f);
  // After two draws, resetting must rewind to the first factor rather than continue at the third.
  scatter_reset();
  EXPECT_EQ(scatter_next(1.0f), factors[0]);
}

}  // namespace
}  // namespace zelo
