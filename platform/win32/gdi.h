// GDI fonts: CreateFontA records what font is wanted; D3DX builds the drawable font from it.
#pragma once

#include <string>

#include "platform/win32/types.h"

namespace zelo {

constexpr int FW_DONTCARE = 0;
constexpr DWORD DEFAULT_CHARSET = 1;
constexpr DWORD OUT_DEFAULT_PRECIS = 0;
constexpr DWORD CLIP_DEFAULT_PRECIS = 0;
constexpr DWORD DEFAULT_QUALITY = 0;
constexpr DWORD DEFAULT_PITCH = 0;
constexpr DWORD FF_DONTCARE = 0;

struct LOGFONTA {
  LONG lfHeight;  // > 0: cell height in pixels; < 0: character height; 0: a default size
  LONG lfWidth;
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  std::string lfFaceName;  // empty: the desktop's default sans-serif face
};

HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight,
                  DWORD italic, DWORD underline, DWORD strike_out, DWORD char_set,
                  DWORD out_precision, DWORD clip_precision, DWORD quality,
                  DWORD pitch_and_family, const char* face_name);
// Frees a font made by CreateFontA; false for null, stock objects and handles already deleted.
BOOL DeleteObject(HGDIOBJ object);
// The LOGFONTA a font handle was made from; false for anything that is not a live font.
bool font_description(HFONT font, LOGFONTA* description);

}  // namespace zelo
