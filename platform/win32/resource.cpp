// Resource lookup: instance handles bound to resource tables, and icon drawings made into pixels.
#include "platform/win32/resource.h"

#include <algorithm>
#include <map>
#include <memory>
#include <string_view>

#include "platform/win32/gdi_object.h"

namespace zelo {

// The address of each bound HMODULE__ is itself the HINSTANCE handed out, so a handle is only a
// key into bound_modules.
struct HMODULE__ {
  const ModuleResources* resources;
};

namespace {

// Handles are looked up here before use, so a null or foreign handle finds nothing, never reads.
std::map<HINSTANCE, std::unique_ptr<HMODULE__>>& bound_modules() {
  // Each record is owned by a unique_ptr, so its address, which is the handle, stays fixed while
  // the map grows.
  static std::map<HINSTANCE, std::unique_ptr<HMODULE__>> modules;
  return modules;
}

// A handle that module_instance never returned finds no entry and gives null, so nothing is read
// through it.
const ModuleResources* resources_of(HINSTANCE instance) {
  const auto& modules = bound_modules();
  const auto found = modules.find(instance);
  return found == modules.end() ? nullptr : found->second->resources;
}

// MAKEINTRESOURCEA puts a WORD in the pointer, so any value up to 0xFFFF counts as an id:
// MAKEINTRESOURCEA(101) gives id 101.
bool is_int_resource(const char* name) { return reinterpret_cast<std::uintptr_t>(name) <= 0xFFFF; }

WORD int_resource_id(const char* name) {
  return static_cast<WORD>(reinterpret_cast<std::uintptr_t>(name));
}

// One handle per icon group loaded, kept for the process's life as Windows keeps a shared icon.
std::map<const IconGroup*, std::unique_ptr<HGDIOBJ__>>& loaded_icons() {
  static std::map<const IconGroup*, std::unique_ptr<HGDIOBJ__>> icons;
  return icons;
}

// Any character other than a hexadecimal digit, such as '.', gives -1, which icon_rgba leaves
// transparent.
int digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// Takes the first entry with a matching id; a null text counts as missing and gives 0 with `text`
// empty.
int LoadStringA(HINSTANCE instance, UINT id, std::string* text) {
  text->clear();
  const ModuleResources* resources = resources_of(instance);
  if (resources == nullptr) return 0;
  const auto found = std::ranges::find(resources->strings, id, &StringResource::id);
  if (found != resources->strings.end() && found->text != nullptr) *text = found->text;
  return static_cast<int>(text->size());
}

// Binding the same table again returns the handle made the first time, found by a linear scan over
// the bound modules.
HINSTANCE module_instance(const ModuleResources& resources) {
  auto& modules = bound_modules();
  for (const auto& [handle, module] : modules) {
    if (module->resources == &resources) return handle;
  }
  auto module = std::make_unique<HMODULE__>(HMODULE__{&resources});
  const HINSTANCE handle = module.get();
  modules.emplace(handle, std::move(module));
  return handle;
}

// A name given as a string rather than an integer id finds nothing.
const DialogTemplate* find_dialog(HINSTANCE instance, const char* name) {
  const ModuleResources* resources = resources_of(instance);
  if (resources == nullptr || !is_int_resource(name)) return nullptr;
  const auto found =
      std::ranges::find(resources->dialogs, int_resource_id(name), &DialogTemplate::id);
  return found == resources->dialogs.end() ? nullptr : &*found;
}

const IconGroup* find_icon_group(HINSTANCE instance, WORD id) {
  const ModuleResources* resources = resources_of(instance);
  if (resources == nullptr) return nullptr;
  const auto found = std::ranges::find(resources->icon_groups, id, &IconGroup::id);
  return found == resources->icon_groups.end() ? nullptr : &*found;
}

HICON LoadIconA(HINSTANCE instance, const char* name) {
  if (!is_int_resource(name)) return nullptr;
  const IconGroup* group = find_icon_group(instance, int_resource_id(name));
  if (group == nullptr) return nullptr;
  // operator[] adds an empty slot the first time a group loads; later loads of that group return
  // the same handle.
  auto& icon = loaded_icons()[group];
  if (!icon) {
    icon = std::make_unique<HGDIOBJ__>();
    icon->kind = HGDIOBJ__::Kind::icon;
  }
  return icon.get();
}

// Handles not made by LoadIconA, such as fonts or stock objects, match no entry and give null.
const IconGroup* icon_group_of(HICON icon) {
  if (icon == nullptr) return nullptr;
  for (const auto& [group, handle] : loaded_icons()) {
    if (handle.get() == icon) return group;
  }
  return nullptr;
}

const IconGroup* program_icon_group(HINSTANCE instance) {
  const ModuleResources* resources = resources_of(instance);
  if (resources == nullptr || resources->icon_groups.empty()) return nullptr;
  // The group with the lowest id; among equal ids, the earliest in the table.
  return &*std::ranges::min_element(resources->icon_groups, {}, &IconGroup::id);
}

std::vector<std::uint8_t> icon_rgba(const IconImage& image) {
  // A negative size counts as 0, giving an empty buffer.
  const int size = std::max(image.size, 0);
  // Every byte starts at zero, so any pixel the drawing does not set stays transparent black.
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(size) * size * 4, 0);
  for (int y = 0; y < size && y < static_cast<int>(image.rows.size()); ++y) {
    const std::string_view row = image.rows[y] ? image.rows[y] : "";
    for (int x = 0; x < size && x < static_cast<int>(row.size()); ++x) {
      const int index = digit_value(row[x]);
      if (index < 0 || index >= static_cast<int>(image.palette.size())) continue;
      const DWORD colour = image.palette[index];
      std::uint8_t* pixel = &rgba[(static_cast<std::size_t>(y) * size + x) * 4];
      // A 0xRRGGBB colour splits into red, green and blue bytes: 0x336699 gives 0x33, 0x66, 0x99,
      // with alpha 0xFF.
      pixel[0] = static_cast<std::uint8_t>(colour >> 16);
      pixel[1] = static_cast<std::uint8_t>(colour >> 8);
      pixel[2] = static_cast<std::uint8_t>(colour);
      pixel[3] = 0xFF;
    }
  }
  return rgba;
}

}  // namespace zelo
