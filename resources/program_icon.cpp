// The program's icon, drawn for zelo: the dancers' heart flag on its pole, on the show's blue,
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
    "................................",
    "...........4444444444...........",
    "........444cccccccccc444........",
    ".......44cccccccccccccc44.......",
    "......4cccccccccccccccccc4......",
    ".....4cccbbccccccccccccccc4.....",
    "....4ccccbbcccccccccccccccc4....",
    "...4ccccc33eeeeffeeeffeeeecc4...",
    "..44ccccc33eeefffffffffeeecc44..",
    "..4cccccc33eefffffffffffeeccc4..",
    "..4cccccc33eefffffffffffeeccc4..",
    ".4ccccccc33eefffffffffffeecccc4.",
    ".4ccccccc33eeefffffffffeeecccc4.",
    ".4ccccccc33eeefffffffffeeecccc4.",
    ".4ccccccc33eeeefffffffeeeecccc4.",
    ".4ccccccc33eeeeefffffeeeeecccc4.",
    ".4ccccccc33eeeeeefffeeeeeecccc4.",
    ".4ccccccc33eeeeeeefeeeeeeecccc4.",
    ".4ccccccc33eeeeeeeeeeeeeeecccc4.",
    ".4ccccccc33ccccccccccccccccccc4.",
    ".4ccccccc33ccccccccccccccccccc4.",
    "..4cccccc33cccccccccccccccccc4..",
    "..4cccccc33cccccccccccccccccc4..",
    "..44ccccc33ccccccccccccccccc44..",
    "...4ccccc33ccccccccccccccccc4...",
    "....4cccc33cccccccccccccccc4....",
    ".....4ccc33ccccccccccccccc4.....",
    "......4cc33cccccccccccccc4......",
    ".......44cccccccccccccc44.......",
    "........444cccccccccc444........",
    "...........4444444444...........",
    "................................",
};

constexpr const char* small_rows[16] = {
    "................",
    "....44444444....",
    "...4bcccccc44...",
    "..4cbcccccccc4..",
    ".44c3eeffffee44.",
    ".4cc3effffffec4.",
    ".4cc3effffffec4.",
    ".4cc3eeffffeec4.",
    ".4cc3eeeffeeec4.",
    ".4cc3eeeeeeeec4.",
    ".4cc3ccccccccc4.",
    ".44c3cccccccc44.",
    "..4c3cccccccc4..",
    "...43cccccc44...",
    "....44444444....",
    "................",
};

}  // namespace

const IconImage program_icon_images[2] = {
    {32, vga_palette, large_rows},
    {16, vga_palette, small_rows},
};

}  // namespace zelo
