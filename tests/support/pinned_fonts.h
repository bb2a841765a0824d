// Font tests measure glyphs, so they run on known faces: the DejaVu faces tools/setup.sh
// installs, with sans-serif meaning DejaVu Sans, whatever this machine's fontconfig would pick.
#pragma once

#include <gtest/gtest.h>

#include <string>

struct _FcConfig;  // fontconfig's configuration

namespace zelo::test {

// While it lives, fontconfig knows only the pinned faces; the machine's configuration returns
// afterwards.
class PinnedFonts {
 public:
  PinnedFonts();
  ~PinnedFonts();
  PinnedFonts(const PinnedFonts&) = delete;
  PinnedFonts& operator=(const PinnedFonts&) = delete;

  // Empty when pinned; otherwise what went wrong (a face file missing, most likely).
  const std::string& problem() const { return problem_; }

 private:
  std::string problem_;
  _FcConfig* previous_ = nullptr;  // the configuration to return to
};

// A fixture for tests that measure text.
class PinnedFontTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(pinned_.problem(), ""); }

 private:
  PinnedFonts pinned_;
};

}  // namespace zelo::test
