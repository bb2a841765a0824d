// GDI fonts: a registry of the live fonts CreateFontA made, each holding its LOGFONTA.
#include "platform/win32/gdi.h"

#include <map>
#include <memory>
#include <mutex>

#include "platform/win32/gdi_object.h"

namespace zelo {

namespace {

// Handles are looked up here before use, so a stale or foreign handle is refused, never read.
// Owning the objects frees fonts the program never deleted when it exits.
struct FontRegistry {
  std::mutex mutex;
  std::map<HGDIOBJ, std::unique_ptr<HGDIOBJ__>> fonts;
};

FontRegistry& registry() {
  static FontRegistry fonts;
  return fonts;
}

}  // namespace

HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strike_out, DWORD char_set, DWORD out_precision,
                  DWORD clip_precision, DWORD quality, DWORD pitch_and_family,
                  const char* face_name) {
  auto object = std::make_unique<HGDIOBJ__>();
  object->kind = HGDIOBJ__::Kind::font;
  LOGFONTA& font = object->font;
  font.lfHeight = height;
  font.lfWidth = width;
  font.lfEscapement = escapement;
  font.lfOrientation = orientation;
  font.lfWeight = weight;
  font.lfItalic = italic ? 1 : 0;
  font.lfUnderline = underline ? 1 : 0;
  font.lfStrikeOut = strike_out ? 1 : 0;
  font.lfCharSet = static_cast<BYTE>(char_set);
  font.lfOutPrecision = static_cast<BYTE>(out_precision);
  font.lfClipPrecision = static_cast<BYTE>(clip_precision);
  font.lfQuality = static_cast<BYTE>(quality);
  font.lfPitchAndFamily = static_cast<BYTE>(pitch_and_family);
  font.lfFaceName = face_name ? face_name : "";

  FontRegistry& fonts = registry();
  const std::lock_guard lock(fonts.mutex);
  const HFONT handle = object.get();
  fonts.fonts.emplace(handle, std::move(object));
  return handle;
}

BOOL DeleteObject(HGDIOBJ object) {
  FontRegistry& fonts = registry();
  const std::lock_guard lock(fonts.mutex);
  return fonts.fonts.erase(object) == 1;
}

bool font_description(HFONT font, LOGFONTA* description) {
  if (description == nullptr) return false;
  FontRegistry& fonts = registry();
  const std::lock_guard lock(fonts.mutex);
  const auto it = fonts.fonts.find(font);
  if (it == fonts.fonts.end()) return false;
  *description = it->second->font;
  return true;
}

}  // namespace zelo
