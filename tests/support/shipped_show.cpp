// Loading the shipped show and reading a frame back.
#include "shipped_show.h"

namespace zelo::test {

void ShippedShowTest::SetUp() {
  ASSERT_NE(device, nullptr);
  // Texture names inside the meshes resolve against the current directory.
  std::filesystem::current_path(data);
  show = load_drawn_assets(device, data.string() + "/");
}

void ShippedShowTest::TearDown() {
  show.reset();
  std::filesystem::current_path(before);
}

std::vector<std::uint8_t> ShippedShowTest::finish_frame(DrawCounts* counts) {
  EXPECT_EQ(get_draw_counts(device, counts), S_OK);
  UINT w = 0, h = 0;
  std::vector<std::uint8_t> rgba;
  EXPECT_EQ(device->read_back_buffer(&w, &h, &rgba), S_OK);
  return rgba;
}

int pixels_differing(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  int n = 0;
  for (std::size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4)
    n += a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2];
  return n;
}

}  // namespace zelo::test
