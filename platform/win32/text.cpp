// The ANSI code page as UTF-8 with undecodable bytes escaped to lone surrogates, so that any
// Linux file name converts to wide characters and back unchanged.
#include "platform/win32/text.h"

#include <cstring>
#include <cwchar>

namespace zelo {
namespace {

// Byte 0x80 + n is carried as U+DC80 + n: a surrogate never comes out of valid UTF-8.
constexpr char32_t escaped_byte_first = 0xDC80;
constexpr char32_t escaped_byte_last = 0xDCFF;

// The code point of the valid UTF-8 sequence at `s` and its length in bytes; 0 when the bytes
// there are not one (overlong forms, surrogates and values past U+10FFFF included).
int decode_utf8(const unsigned char* s, std::size_t available, char32_t* code_point) {
  const unsigned char lead = s[0];
  if (lead < 0x80) {
    *code_point = lead;
    return 1;
  }
  std::size_t length = 0;
  char32_t value = 0, smallest = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, value = lead & 0x1Fu, smallest = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, value = lead & 0x0Fu, smallest = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, value = lead & 0x07u, smallest = 0x10000;
  } else {
    return 0;
  }
  if (available < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((s[i] & 0xC0) != 0x80) return 0;
    value = (value << 6) | (s[i] & 0x3Fu);
  }
  if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  *code_point = value;
  return static_cast<int>(length);
}

// Writes into the caller's buffer, or only counts when the caller asked for the size.
template <typename Char>
class Output {
 public:
  Output(Char* buffer, int size) : buffer_(size > 0 ? buffer : nullptr), size_(size) {}

  // False when the buffer is full.
  bool put(Char c) {
    if (buffer_ != nullptr) {
      if (written_ >= size_) return false;
      buffer_[written_] = c;
    }
    ++written_;
    return true;
  }
  int written() const { return written_; }

 private:
  Char* buffer_;
  int size_;
  int written_ = 0;
};

bool put_utf8(char32_t code_point, Output<char>& out) {
  const auto byte = [](char32_t value) {
    return static_cast<char>(static_cast<unsigned char>(value));
  };
  if (code_point >= escaped_byte_first && code_point <= escaped_byte_last) {
    return out.put(byte(code_point - escaped_byte_first + 0x80));
  }
  if ((code_point >= 0xD800 && code_point <= 0xDFFF) || code_point > 0x10FFFF) return out.put('?');
  if (code_point < 0x80) return out.put(byte(code_point));
  if (code_point < 0x800) {
    return out.put(byte(0xC0 | (code_point >> 6))) && out.put(byte(0x80 | (code_point & 0x3F)));
  }
  if (code_point < 0x10000) {
    return out.put(byte(0xE0 | (code_point >> 12))) &&
           out.put(byte(0x80 | ((code_point >> 6) & 0x3F))) &&
           out.put(byte(0x80 | (code_point & 0x3F)));
  }
  return out.put(byte(0xF0 | (code_point >> 18))) &&
         out.put(byte(0x80 | ((code_point >> 12) & 0x3F))) &&
         out.put(byte(0x80 | ((code_point >> 6) & 0x3F))) &&
         out.put(byte(0x80 | (code_point & 0x3F)));
}

bool arguments_valid(UINT code_page, DWORD flags, const void* source, int count, int size) {
  return code_page == CP_ACP && flags == 0 && source != nullptr && (count > 0 || count == -1) &&
         size >= 0;
}

}  // namespace

int MultiByteToWideChar(UINT code_page, DWORD flags, const char* text, int count, WCHAR* wide,
                        int wide_size) {
  if (!arguments_valid(code_page, flags, text, count, wide_size)) return 0;
  const std::size_t length = count == -1 ? std::strlen(text) + 1 : static_cast<std::size_t>(count);
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  Output<WCHAR> out(wide, wide_size);
  for (std::size_t i = 0; i < length;) {
    char32_t code_point = 0;
    const int used = decode_utf8(bytes + i, length - i, &code_point);
    if (used == 0) code_point = escaped_byte_first + (bytes[i] - 0x80);
    if (!out.put(static_cast<WCHAR>(code_point))) return 0;
    i += used == 0 ? 1 : static_cast<std::size_t>(used);
  }
  return out.written();
}

int WideCharToMultiByte(UINT code_page, DWORD flags, const WCHAR* wide, int count, char* text,
                        int text_size, const char* default_char, BOOL* used_default_char) {
  if (!arguments_valid(code_page, flags, wide, count, text_size) || default_char != nullptr ||
      used_default_char != nullptr) {
    return 0;
  }
  std::size_t length = static_cast<std::size_t>(count);
  if (count == -1) length = std::wcslen(wide) + 1;
  Output<char> out(text, text_size);
  for (std::size_t i = 0; i < length; ++i) {
    if (!put_utf8(static_cast<char32_t>(wide[i]), out)) return 0;
  }
  return out.written();
}

std::wstring wide_path(const std::string& path) {
  const int size = MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size > 0 ? size : 1), L'\0');
  if (size > 0) MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide.data(), size);
  return wide;
}

}  // namespace zelo
