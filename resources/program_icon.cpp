// The program's icon, drawn for zelo: a spring onion, the dancers' prop, on the show's blue,
// 32 x 32 and 16 x 16 pixels in the 16 colours of the classic VGA palette.
#include "resources/program_icon.h"

namespace zelo {

namespace {

// 0 black, 1 maroon, 2 green, 3 olive, 4 navy, 5 purple, 6 teal, 7 silver,
// 8 grey, 9 red, a lime, b yellow, c blue, d fuchsia, e aqua, f white.
constexpr DWORD vga_palette[16] = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
    0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
};

constexpr const char* large_rows[32] = {
    ".............444444.............",
    "..........444cccccc444..........",
    "........44cccccccccccc44........",
    "......44cccccccccccccacc44......",
    ".....44cccccccccccccca2cc44.....",
    "....44ccccccccccccccaa2ccc44....",
    "...44ccccccccccccccca22cccc44...",
    "...4cccccccccccccccaa2cccccc4...",
    "..4ccccccccccccccccaa2ccccccc4..",
    "..4cccccccccccccccca22cccaaaa4..",
    ".4ccccccccccccccccaa2ccaaaa2224.",
    ".4ccccccccccccccccaa2aaaa22ccc4.",
    ".4ccccccccccccccacaaaa222ccccc4.",
    "4ccccccccccccccaaaaa222cccccccc4",
    "4cccccccccccccfaaaa22cccccccccc4",
    "4ccccccccccccfffaa22ccccccccccc4",
    "4cccccccccccfffff722ccccccccccc4",
    "4cccccccccccffff777cccccccccccc4",
    "4ccccccccccffff777ccccccccccccc4",
    ".4ccccccccffff777ccccccccccccc4.",
    ".4cccccccfffff77cccccccccccccc4.",
    ".4ccccccfffff77ccccccccccccccc4.",
    "..4ccccfffff77ccccccccccccccc4..",
    "..4ccccffff77cccccccccccccccc4..",
    "...4ccccff77cccccccccccccccc4...",
    "...44cc7777cccccccccccccccc44...",
    "....4487878ccccccccccccccc44....",
    ".....84c8cc8ccccccccccccc44.....",
    "......448ccccccccccccccc44......",
    "........44cccccccccccc44........",
    "..........444cccccc444..........",
    ".............444444.............",
};

constexpr const char* small_rows[16] = {
    "......4444......",
    "....44cccc44....",
    "...4ccccccac4...",
    "..4ccccccca2c4..",
    ".4ccccccca2cca4.",
    ".4ccccccca2ca24.",
    "4ccccccca2aa2cc4",
    "4ccccccca222ccc4",
    "4ccccccaa2ccccc4",
    "4cccccff7cccccc4",
    ".4cccff7cccccc4.",
    ".4ccff7ccccccc4.",
    "..4ff7ccccccc4..",
    "...477cccccc4...",
    "....848ccc44....",
    "......4444......",
};

}  // namespace

const IconImage program_icon_images[2] = {
    {32, vga_palette, large_rows},
    {16, vga_palette, small_rows},
};

}  // namespace zelo
