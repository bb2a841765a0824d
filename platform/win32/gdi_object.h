// Private to the platform: the object behind an HGDIOBJ, a stock object, a CreateFontA font or
// a LoadIconA icon.
#pragma once

#include "platform/win32/gdi.h"

namespace zelo {

struct HGDIOBJ__ {
  enum class Kind { stock_object, font, icon };
  Kind kind = Kind::stock_object;
  int stock_object = 0;  // which stock object, for stock objects
  LOGFONTA font{};       // what was asked for, for fonts
};

}  // namespace zelo
