// ID3DXFont: text drawn as alpha-blended glyph quads from a FreeType-rendered atlas, with the
// face fontconfig chooses for the GDI font's description.
#pragma once

#include "platform/d3d9/d3d9.h"
#include "platform/win32/gdi.h"

namespace zelo {

constexpr DWORD DT_LEFT = 0x0000;
constexpr DWORD DT_TOP = 0x0000;
constexpr DWORD DT_SINGLELINE = 0x0020;
constexpr DWORD DT_NOCLIP = 0x0100;

class ID3DXFont {
 public:
  // Ends an open Begin first, so the device keeps neither the atlas nor the font's states.
  virtual DWORD Release() = 0;
  // Text is drawn between Begin and End, which set and then restore the blend states it needs
  // (a second Begin before End is refused). Outside them DrawTextA uses the states it finds.
  virtual HRESULT Begin() = 0;
  // Draws `count` characters (all up to the terminating zero when -1) as one line from the
  // top-left of `rect`, clipped to it unless DT_NOCLIP; other format flags are ignored and
  // characters outside printable ASCII show as '?'. Returns the line height (ascender plus
  // descender), 0 on failure.
  virtual INT DrawTextA(const char* text, INT count, RECT* rect, DWORD format,
                        D3DCOLOR color) = 0;
  virtual HRESULT End() = 0;

 protected:
  ~ID3DXFont() = default;
};

// E_FAIL and a null font for a null device or font pointer, a handle that is not a live font,
// no usable face, or a texture the device will not make.
HRESULT D3DXCreateFont(IDirect3DDevice9* device, HFONT gdi_font, ID3DXFont** font);

}  // namespace zelo
