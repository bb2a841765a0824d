// Resources a program carries (dialog templates, strings, 16-colour icons), found by id through
// the instance handle its own resource table is bound to, as Windows finds them in the module.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/win32/types.h"

namespace zelo {

// Dialog and control styles; our own values. A zero style is the default it names.
constexpr DWORD WS_POPUP = 0x0001;
constexpr DWORD WS_CAPTION = 0x0002;   // a title bar
constexpr DWORD WS_SYSMENU = 0x0004;   // a close box in the title bar
constexpr DWORD WS_BORDER = 0x0008;
constexpr DWORD WS_TABSTOP = 0x0010;   // Tab stops here, in template order
constexpr DWORD WS_GROUP = 0x0020;
constexpr DWORD DS_MODALFRAME = 0x0040;
constexpr DWORD DS_SETFONT = 0x0080;   // the template names its font
constexpr DWORD ES_AUTOHSCROLL = 0x0100;
constexpr DWORD SS_LEFT = 0x0000;
constexpr DWORD BS_PUSHBUTTON = 0x0000;
constexpr DWORD BS_DEFPUSHBUTTON = 0x0200;  // Enter presses it

// The predefined window classes a dialog template's controls come from.
enum class ControlClass { button, edit, label };

// Positions and sizes are dialog units: a quarter of the font's average character width, an
// eighth of its height.
struct DialogItemTemplate {
  ControlClass control;
  int id;  // -1 for a control the program never addresses
  const char* text;
  DWORD style;
  short x, y, cx, cy;
};

struct DialogTemplate {
  WORD id;
  DWORD style;
  short x, y, cx, cy;  // on the screen when the dialog has no owner
  const char* caption;
  WORD point_size;
  const char* face_name;
  std::span<const DialogItemTemplate> items;  // in tab order
};

struct StringResource {
  UINT id;
  const char* text;
};

// A 16-colour image drawn as text: one row per line, one character per pixel, a hexadecimal
// digit choosing the palette colour or '.' for a transparent pixel.
struct IconImage {
  int size;                          // width and height in pixels
  std::span<const DWORD> palette;    // 16 colours, 0xRRGGBB
  std::span<const char* const> rows;
};

struct IconGroup {
  WORD id;
  std::span<const IconImage> images;
};

struct ModuleResources {
  WORD language;  // the language identifier the resources are written in
  std::span<const DialogTemplate> dialogs;
  std::span<const StringResource> strings;
  std::span<const IconGroup> icon_groups;
};

// An integer resource id in the place of a resource name.
inline const char* MAKEINTRESOURCEA(WORD id) {
  return reinterpret_cast<const char*>(static_cast<std::uintptr_t>(id));
}

// Copies string `id` of the module whole into `text` and returns its length; 0 and an empty
// `text` when the module has no such string.
int LoadStringA(HINSTANCE instance, UINT id, std::string* text);

// Linux additions. Without a resource section to load from, a program binds its resource table
// to an instance handle once and passes that handle where Windows would pass its module's.
// The table must outlive the handle, which lives as long as the process.
HINSTANCE module_instance(const ModuleResources& resources);

// Null when the handle carries no resources or none by that id; names are integer ids only.
const DialogTemplate* find_dialog(HINSTANCE instance, const char* name);
const IconGroup* find_icon_group(HINSTANCE instance, WORD id);
// The module's first icon group, which stands for the program wherever a desktop shows an icon.
const IconGroup* program_icon_group(HINSTANCE instance);

// Icon group `name` (an integer id) of the module; the handle lasts as long as the process and
// is the same for every call. Null when the module has no such icon.
HICON LoadIconA(HINSTANCE instance, const char* name);
// Linux addition: the group behind a LoadIconA handle; null for any other handle.
const IconGroup* icon_group_of(HICON icon);

// The image as 8-bit RGBA rows, top row first; a row or digit out of the drawing is transparent.
std::vector<std::uint8_t> icon_rgba(const IconImage& image);

}  // namespace zelo
