// MultiByteToWideChar and WideCharToMultiByte between the ANSI code page and wide characters,
// for interfaces that take wide file names (the media graph).
#pragma once

#include <string>

#include "platform/win32/types.h"

namespace zelo {

// One code point per wide character (wchar_t is 32 bits here, not UTF-16).
using WCHAR = wchar_t;

// The ANSI code page of a Linux process: file names are bytes, normally UTF-8. Bytes that are not
// valid UTF-8 each become a lone surrogate U+DC80 ... U+DCFF and turn back into the same byte, so
// every file name survives the round trip whole.
constexpr UINT CP_ACP = 0;

// `count` -1 converts up to and including the terminating zero; otherwise exactly `count` bytes,
// with no terminator added. With `wide_size` 0 nothing is written and the size needed is
// returned. Returns the characters written, or 0 when the buffer is too small (it may then hold
// part of the text), for another code page, for flags other than 0, or for a null source.
int MultiByteToWideChar(UINT code_page, DWORD flags, const char* text, int count, WCHAR* wide,
                        int wide_size);

// The reverse, with the same counting rules. A wide character that no byte sequence stands for
// (a surrogate other than the escaped bytes, or beyond U+10FFFF) becomes '?'. `default_char` and
// `used_default_char` must be null.
int WideCharToMultiByte(UINT code_page, DWORD flags, const WCHAR* wide, int count, char* text,
                        int text_size, const char* default_char, BOOL* used_default_char);

// Linux addition: the whole of `path` in wide characters, terminator included, as the media
// graph takes file names.
std::wstring wide_path(const std::string& path);

}  // namespace zelo
