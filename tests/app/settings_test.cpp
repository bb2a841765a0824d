// The start-up settings: defaults for whatever zelo.ini lacks, values taken as written; and
// where the user's own zelo.ini lives.
#include <gtest/gtest.h>

#include "app/settings.h"
#include "temp_dir.h"

namespace zelo {
namespace {

TEST(Settings, ReadsEachKeyOrItsStartUpDefault) {
  // Longer than a typical fixed-size buffer, to show the name is not cut short.
  const std::string long_name(300, 'm');
  struct Case {
    const char* what;
    std::string ini;  // empty: no file
    // Aggregate order is max, sec, eye_sec, windowed, rand, mp3, lod; cases that give no lod
    // expect the Settings default for it.
    Settings expected;
  } cases[] = {
      {"no file", "", {50, 30, 100, 0, 0, "Orvaskendal_zelo.mp3"}},
      {"all keys", "[ss]\nsec=3\nmax=20\neye_sec=250\nwindowed=1\nrand=1\nmp3=song.ogg\nlod=0\n",
       {20, 3, 250, 1, 1, "song.ogg", 0}},
      {"odd spacing, case and CRLF", "; mine\r\n[SS]\r\n  Max = 7 \r\n\r\nWINDOWED= 2\r\n",
       {7, 30, 100, 2, 0, "Orvaskendal_zelo.mp3"}},
      {"other sections only", "[mob]\nmax=9\n[ss_x]\nsec=1\n", {50, 30, 100, 0, 0, "Orvaskendal_zelo.mp3"}},
      {"values as the profile reads them", "[ss]\nsec=-3\nmax=abc\neye_sec=12x\nrand=\n",
       {0, 4294967293u, 12, 0, 0, "Orvaskendal_zelo.mp3"}},
      {"a long music name is kept whole", "[ss]\nmp3=" + long_name + "\n",
       {50, 30, 100, 0, 0, long_name}},
  };
  for (const Case& c : cases) {
    test::TempDir dir;
    // With no file, the path is still passed, pointing at a file that was never created.
    const std::string path = c.ini.empty() ? dir.file("zelo.ini") : dir.write("zelo.ini", c.ini);
    const Settings s = read_settings(path);
    EXPECT_EQ(s.max, c.expected.max) << c.what;
    EXPECT_EQ(s.sec, c.expected.sec) << c.what;
    EXPECT_EQ(s.eye_sec, c.expected.eye_sec) << c.what;
    EXPECT_EQ(s.windowed, c.expected.windowed) << c.what;
    EXPECT_EQ(s.rand, c.expected.rand) << c.what;
    EXPECT_EQ(s.mp3, c.expected.mp3) << c.what;
    EXPECT_EQ(s.lod, c.expected.lod) << c.what;
  }
}

// An absolute XDG_CONFIG_HOME wins, with any trailing slash dropped; an unset, empty or relative
// one falls back to .config under an absolute HOME; with neither usable, the result is empty.
TEST(Settings, TheUsersFileIsInTheConfigurationHomeOrUnderHome) {
  struct Case {
    const char* xdg_config_home;
    const char* home;
    const char* expected;
  } cases[] = {
      {"/x/conf", "/home/u", "/x/conf/zelo/zelo.ini"},
      {"/x/conf/", "/home/u", "/x/conf/zelo/zelo.ini"},
      {nullptr, "/home/u", "/home/u/.config/zelo/zelo.ini"},
      {"", "/home/u", "/home/u/.config/zelo/zelo.ini"},
      {"conf", "/home/u", "/home/u/.config/zelo/zelo.ini"},  // not absolute: ignored
      {"/x/conf", nullptr, "/x/conf/zelo/zelo.ini"},
      {nullptr, "relative/home", ""},
      {nullptr, nullptr, ""},
  };
  for (const Case& c : cases) {
    // Unset variables are printed as "(unset)" so a failing case can be told apart.
    EXPECT_EQ(user_settings_path(c.xdg_config_home, c.home), c.expected)
        << (c.xdg_config_home ? c.xdg_config_home : "(unset)") << ", "
        << (c.home ? c.home : "(unset)");
  }
}

}  // namespace
}  // namespace zelo
