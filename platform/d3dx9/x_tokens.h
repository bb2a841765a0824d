// The DirectX file format's outer layers: the 16-byte header, MSZIP decompression, and one token
// stream over text and binary bodies, so the object reader above it never knows which it reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace zelo {

// Where a file stops making sense: the reader's only error, caught where loading begins.
class XFileError : public std::runtime_error {
 public:
  XFileError(std::size_t offset, const std::string& what)
      : std::runtime_error(what), offset_(offset) {}
  std::size_t offset() const { return offset_; }

 private:
  std::size_t offset_;
};

enum class XFileFormat { text, binary };

// The file with its header read and its body decompressed.
struct XFileBody {
  XFileFormat format = XFileFormat::text;
  bool compressed = false;
  int float_bytes = 4;  // how binary float lists store each value
  std::string bytes;    // the body after the header, decompressed
};

// The largest body a compressed file may inflate to: far beyond any mesh a saver shows, and a
// bound on what a small crafted file can make us allocate.
constexpr std::size_t largest_inflated_body = 64u << 20;

// Throws XFileError for a file that is not a DirectX file we read.
XFileBody decode_x_file(std::string_view file);

enum class XTokenKind : std::uint8_t {
  end,
  name,
  string,
  integer,
  real,
  guid,
  open_brace,
  close_brace,
  separator,    // ',' or ';': the text format's punctuation, read past between values
  template_keyword,
  punctuation,  // anything else of the grammar: brackets, dots, type keywords
};

struct XToken {
  XTokenKind kind = XTokenKind::end;
  std::string_view text;  // a name, a string's contents, a GUID's text or text punctuation
  double number = 0.0;    // an integer or a real
  std::size_t offset = 0;  // where it starts in the body
};

// Tokens of one body, read one at a time: a binary list of a million numbers costs no more
// memory than one number.
class XTokenizer {
 public:
  explicit XTokenizer(const XFileBody& body);

  XToken next();
  XToken peek();
  // "line 12" for text, "byte 345" for binary (of the decompressed body for compressed files).
  std::string describe_offset(std::size_t offset) const;
  // The line of a text body's offset (the header's line is 1); 0 for binary bodies.
  int line_of(std::size_t offset) const;

 private:
  XToken read_text();
  XToken read_binary();
  XToken read_text_number();
  XToken read_list_item();
  std::uint32_t read_u32();
  std::uint16_t read_u16();
  void need(std::size_t bytes) const;

  const XFileBody& body_;
  std::string_view in_;
  std::size_t at_ = 0;
  bool peeked_ = false;
  XToken peeked_token_;
  // A binary integer or float list being handed out one value at a time.
  std::uint32_t list_left_ = 0;
  bool list_is_real_ = false;
  std::size_t list_offset_ = 0;
};

}  // namespace zelo
