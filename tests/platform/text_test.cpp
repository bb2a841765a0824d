// Code page conversion: every file name reaches wide characters and comes back byte for byte,
// with the Win32 rules for counts and buffer sizes.
#include <string>

#include <gtest/gtest.h>

#include "platform/win32/text.h"

namespace zelo {
namespace {

// The file-name conversion the media graph's callers use.
std::wstring widen(const std::string& text) {
  std::wstring wide = wide_path(text);
  EXPECT_EQ(wide.back(), L'\0');
  wide.pop_back();
  return wide;
}

std::string narrow(const std::wstring& wide) {
  const int size = WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(size), '#');
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, text.data(), size, nullptr, nullptr),
            size);
  text.pop_back();
  return text;
}

TEST(CodePage, FileNamesRoundTripWhole) {
  struct Case {
    const char* bytes;
    std::wstring wide;
  } cases[] = {
      {"Orvaskendal_zelo.mp3", L"Orvaskendal_zelo.mp3"},
      {"caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC.mp3", L"caf\u00E9 \u65E5\u672C.mp3"},
      {"\xF0\x9F\x8E\xB5", std::wstring(1, static_cast<wchar_t>(0x1F3B5))},
      // Not UTF-8: a Latin-1 name, an overlong '/', an encoded surrogate, a cut-off sequence.
      {"caf\xE9.mp3", L"caf\xDCE9.mp3"},
      {"a\xC0\xAF", L"a\xDCC0\xDCAF"},
      {"\xED\xA0\x80", L"\xDCED\xDCA0\xDC80"},
      {"\xE6\x97", L"\xDCE6\xDC97"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(widen(c.bytes), c.wide) << c.bytes;
    EXPECT_EQ(narrow(c.wide), c.bytes) << c.bytes;
  }
}

TEST(CodePage, CountsAndBufferSizesFollowWin32) {
  const char* text = "ab\xC3\xA9";
  WCHAR wide[8] = {L'#', L'#', L'#', L'#', L'#', L'#', L'#', L'#'};
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0), 4);  // with the terminator
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, text, 2, wide, 8), 2);      // no terminator added
  EXPECT_EQ(wide[2], L'#');
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, text, -1, wide, 3), 0);     // too small
  EXPECT_EQ(MultiByteToWideChar(65001, 0, text, -1, wide, 8), 0);      // another code page
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 1, text, -1, wide, 8), 0);     // flags
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, nullptr, -1, wide, 8), 0);
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, text, 0, wide, 8), 0);

  char bytes[8];
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, L"\u00E9", -1, bytes, 2, nullptr, nullptr), 0);
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, L"\u00E9", -1, bytes, 3, nullptr, nullptr), 3);
  // No byte sequence stands for a lone high surrogate or a value past U+10FFFF.
  const WCHAR unrepresentable[] = {0xD800, 0x110000, L'x', 0};
  EXPECT_EQ(narrow(unrepresentable), "??x");
}

}  // namespace
}  // namespace zelo
