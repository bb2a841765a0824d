// The program's resources as the platform finds them, and icon drawings made into pixels.
#include "resources/program_resources.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/win32/resource.h"
#include "platform/win32/window.h"

namespace zelo {
namespace {

TEST(ProgramResources, AreFoundThroughTheProgramsInstanceOnly) {
  std::string name;
  // The count is in bytes, not characters: "zelo" is 4 bytes and each of the three Japanese
  // characters takes 3 in UTF-8, so 4 + 9 = 13.
  EXPECT_EQ(LoadStringA(program_instance(), display_name_string_id, &name), 13);
  EXPECT_EQ(name, "zeloが増殖");
  const DialogTemplate* dialog =
      find_dialog(program_instance(), MAKEINTRESOURCEA(settings_dialog_id));
  ASSERT_NE(dialog, nullptr);
  EXPECT_STREQ(dialog->caption, "設定");
  EXPECT_EQ(program_icon_group(program_instance()),
            find_icon_group(program_instance(), program_icon_id));

  // A null instance and the address of a local string, which is no instance, must both find
  // nothing.
  for (HINSTANCE stranger : {HINSTANCE{nullptr}, reinterpret_cast<HINSTANCE>(&name)}) {
    EXPECT_EQ(LoadStringA(stranger, display_name_string_id, &name), 0);
    EXPECT_EQ(find_dialog(stranger, MAKEINTRESOURCEA(settings_dialog_id)), nullptr);
    EXPECT_EQ(program_icon_group(stranger), nullptr);
  }
  // A string name is not looked up as a name, so a dialog can only be found by its numeric id made
  // through MAKEINTRESOURCEA.
  EXPECT_EQ(find_dialog(program_instance(), "settings"), nullptr);  // names are ids only
}

TEST(ProgramResources, LoadIconGivesOneHandlePerIconGroupAndNoneForStrangers) {
  const HICON icon = LoadIconA(program_instance(), MAKEINTRESOURCEA(program_icon_id));
  ASSERT_NE(icon, nullptr);
  // Loading the same group a second time returns the first handle, so icon_group_of can map a
  // handle back to its group.
  EXPECT_EQ(LoadIconA(program_instance(), MAKEINTRESOURCEA(program_icon_id)), icon);
  EXPECT_EQ(icon_group_of(icon), find_icon_group(program_instance(), program_icon_id));

  std::string name;
  const struct {
    HINSTANCE instance;
    const char* name;
  } strangers[] = {
      {program_instance(), MAKEINTRESOURCEA(settings_dialog_id)},  // a dialog, not an icon
      {program_instance(), "icon"},                                // names are ids only
      {nullptr, MAKEINTRESOURCEA(program_icon_id)},
      {reinterpret_cast<HINSTANCE>(&name), MAKEINTRESOURCEA(program_icon_id)},
  };
  // Each entry names something that is not the program's icon, or asks through an instance other
  // than the program's, and each gets no handle.
  for (const auto& s : strangers) EXPECT_EQ(LoadIconA(s.instance, s.name), nullptr);
  EXPECT_EQ(icon_group_of(nullptr), nullptr);
  // A handle of another kind, here a stock brush, must not be taken for an icon.
  EXPECT_EQ(icon_group_of(GetStockObject(WHITE_BRUSH)), nullptr);
}

// A slip in the drawing (a short row, a stray character) would leave a hole in the icon.
TEST(ProgramResources, IconImagesAreDrawnToTheEdgeInTheirPalette) {
  const IconGroup* icon = find_icon_group(program_instance(), program_icon_id);
  ASSERT_NE(icon, nullptr);
  ASSERT_EQ(icon->images.size(), 2u);
  EXPECT_EQ(icon->images[0].size, 32);
  EXPECT_EQ(icon->images[1].size, 16);
  for (const IconImage& image : icon->images) {
    EXPECT_EQ(image.palette.size(), 16u);
    ASSERT_EQ(image.rows.size(), static_cast<std::size_t>(image.size));
    for (const char* row : image.rows) {
      const std::string_view pixels = row;
      EXPECT_EQ(pixels.size(), static_cast<std::size_t>(image.size)) << row;
      // '.' marks a transparent pixel and each hex digit is an index into the 16-entry palette.
      EXPECT_EQ(pixels.find_first_not_of(".0123456789abcdef"), std::string_view::npos) << row;
    }
  }
}

TEST(ProgramResources, IconPixelsTakeTheirPaletteColourOrStayTransparent) {
  const DWORD palette[16] = {0x000000, 0x123456, 0, 0, 0, 0, 0, 0,
                             0,        0,        0, 0, 0, 0, 0, 0xFFFFFF};
  // '1' takes palette[1] = 0x123456, giving bytes 12 34 56 FF, and 'F' takes palette[15] =
  // 0xFFFFFF, opaque white. The row's third pixel has no character, so it stays 0 0 0 0.
  const char* rows[] = {"1F", "."};  // the second row is short; the third is missing
  const IconImage image{3, palette, rows};
  const std::vector<std::uint8_t> rgba = icon_rgba(image);
  // 3 rows of 3 pixels at 4 bytes each is 36 bytes.
  ASSERT_EQ(rgba.size(), 3u * 3u * 4u);
  const std::vector<std::uint8_t> first_row = {0x12, 0x34, 0x56, 0xFF, 0xFF, 0xFF,
                                               0xFF, 0xFF, 0,    0,    0,    0};
  EXPECT_EQ(std::vector<std::uint8_t>(rgba.begin(), rgba.begin() + 12), first_row);
  // The '.' row and the missing row both come out fully transparent: 2 rows × 12 bytes = 24 zeros.
  EXPECT_EQ(std::vector<std::uint8_t>(rgba.begin() + 12, rgba.end()),
            std::vector<std::uint8_t>(24, 0));
}

}  // namespace
}  // namespace zelo
