// DirectX file header, MSZIP inflate (zlib) and the text and binary tokenizers.
#include "platform/d3dx9/x_tokens.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <memory>

namespace zelo {
namespace {

// The DirectX header is 16 bytes: "xof ", four version bytes, four format bytes and four
// float-size bytes. Every error offset in compressed data adds this size, so places count from the
// start of the file.
constexpr std::size_t header_size = 16;
// An MSZIP block inflates to at most this many bytes, and its back-references reach at most this
// far into the output already produced. That makes this size both the per-block cap and the
// dictionary size.
constexpr std::size_t mszip_block_limit = 32768;  // and the dictionary each block may use

// Reads least significant byte first; for example, bytes 01 02 00 00 give 513. The caller must
// make sure four bytes exist at `at`.
std::uint32_t little_u32(std::string_view bytes, std::size_t at) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + at);
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
         std::uint32_t{p[3]} << 24;
}

std::uint16_t little_u16(std::string_view bytes, std::size_t at) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + at);
  return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

// Owns one zlib stream in raw-deflate mode: negative window bits mean no zlib header or checksum,
// which MSZIP blocks lack. The destructor ends the stream even when a block throws partway
// through. Copying is deleted so inflateEnd runs exactly once.
struct Inflater {
  z_stream stream{};
  Inflater() {
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) throw XFileError(0, "cannot start inflating");
  }
  ~Inflater() { inflateEnd(&stream); }
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;
};

// One MSZIP block: raw deflate data that may refer back into the previous block's output.
void inflate_block(Inflater& inflater, std::string_view in, std::size_t out_size,
                   std::size_t offset, std::string& out) {
  z_stream& s = inflater.stream;
  // Each MSZIP block is its own deflate stream. Reset clears the previous stream's position but
  // keeps zlib's allocated state for reuse.
  inflateReset(&s);
  if (!out.empty()) {
    // Uses the tail of everything inflated so far. For example, after 40000 bytes the dictionary
    // is bytes 7232 to 39999.
    const std::size_t dictionary = std::min(out.size(), mszip_block_limit);
    inflateSetDictionary(&s, reinterpret_cast<const Bytef*>(out.data() + out.size() - dictionary),
                         static_cast<uInt>(dictionary));
  }
  const std::size_t before = out.size();
  // The output grows by exactly the declared block size, and zlib writes straight into that space.
  out.resize(before + out_size);
  s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  s.avail_in = static_cast<uInt>(in.size());
  s.next_out = reinterpret_cast<Bytef*>(out.data() + before);
  s.avail_out = static_cast<uInt>(out_size);
  // Z_FINISH is given the whole block at once. Success needs both the stream's end and a
  // completely filled output; a block that stops short or wants more room throws.
  const int result = inflate(&s, Z_FINISH);
  if (result != Z_STREAM_END || s.avail_out != 0)
    throw XFileError(offset, "compressed block does not inflate to its declared size");
}

// The compressed body: the whole file's inflated size (header included), then blocks of
// [inflated size][compressed size]["CK"][deflate data].
std::string inflate_mszip(std::string_view data) {
  if (data.size() < 4) throw XFileError(header_size, "compressed file ends before its size");
  // The declared size includes the 16-byte header. It is compared before subtracting so a small
  // value cannot wrap around.
  const std::uint32_t declared = little_u32(data, 0);
  if (declared < header_size || declared - header_size > largest_inflated_body)
    throw XFileError(header_size, "compressed file declares an implausible size");
  const std::size_t body_size = declared - header_size;
  std::string out;
  Inflater inflater;
  // `at` counts from the first byte after the file header; the first four bytes are the declared
  // size, so blocks start at 4.
  for (std::size_t at = 4; at < data.size();) {
    const std::size_t offset = header_size + at;
    // A block header is six bytes: two size fields of two bytes each, then "CK".
    if (data.size() - at < 6) throw XFileError(offset, "compressed block header is cut off");
    const std::size_t out_size = little_u16(data, at);
    // The compressed size counts the "CK" signature plus the deflate bytes, hence the minimum of 2
    // and the in_size - 2 passed on. For example, a block at 4 with in_size 1000 has deflate data
    // at 10..1007, and the next block starts at 1008. The bounds test subtracts rather than adds
    // so it cannot overflow.
    const std::size_t in_size = little_u16(data, at + 2);
    if (in_size < 2 || data.size() - at - 4 < in_size || data.substr(at + 4, 2) != "CK")
      throw XFileError(offset, "compressed block is not an MSZIP block");
    // Capping each block and the running total keeps allocation within the declared size, which is
    // itself capped by largest_inflated_body.
    if (out_size > mszip_block_limit || out.size() + out_size > body_size)
      throw XFileError(offset, "compressed block inflates beyond the declared size");
    inflate_block(inflater, data.substr(at + 6, in_size - 2), out_size, offset, out);
    at += 4 + in_size;
  }
  // Running out of blocks early is reported at the end of the file.
  if (out.size() != body_size)
    throw XFileError(header_size + data.size(), "compressed data ends before the declared size");
  return out;
}

// '-' and '.' may continue a name but cannot start one.
bool is_name_start(char c) {
  return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}bool is_name_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.';
}

// Binary token codes.
enum : std::uint16_t {
  // Each binary token begins with one of these codes as a little-endian 16-bit value.
  bin_name = 1,
  bin_string = 2,
  bin_integer = 3,
  bin_guid = 5,
  bin_integer_list = 6,
  bin_float_list = 7,
  bin_open_brace = 0x0A,
  bin_close_brace = 0x0B,
  bin_comma = 0x13,
  bin_semicolon = 0x14,
  bin_template = 0x1F,
};

// Punctuation and keywords of the binary grammar that carry no data: brackets, angles, dot and
// the type keywords.
bool is_binary_punctuation(std::uint16_t code) {
  // These codes carry no bytes after them, so returning right after the code keeps the reader on
  // the next token's boundary.
  return (code >= 0x0C && code <= 0x12) || (code >= 0x28 && code <= 0x34);
}

}  // namespace

// Checks the header, chooses the float width and either copies or inflates the body. A "0032" file
// leaves float_bytes as XFileBody sets it.
XFileBody decode_x_file(std::string_view file) {
  if (file.size() < header_size || file.substr(0, 4) != "xof ")
    throw XFileError(0, "not a DirectX file: no 'xof ' header");
  // The version bytes (4 to 7) are not examined here.
  const std::string_view format = file.substr(8, 4);
  const std::string_view float_size = file.substr(12, 4);
  XFileBody body;
  if (float_size == "0064") {
    body.float_bytes = 8;
  } else if (float_size != "0032") {
    throw XFileError(12, "float size is neither 0032 nor 0064");
  }
  const std::string_view rest = file.substr(header_size);
  if (format == "txt " || format == "bin ") {
    body.bytes.assign(rest);
  } else if (format == "tzip" || format == "bzip") {
    body.compressed = true;
    body.bytes = inflate_mszip(rest);
  } else {
    throw XFileError(8, "format is none of txt, bin, tzip, bzip");
  }
  // The token format follows the uncompressed kind: tzip reads as text, bzip as binary.
  body.format = (format == "bin " || format == "bzip") ? XFileFormat::binary : XFileFormat::text;
  return body;
}

XTokenizer::XTokenizer(const XFileBody& body) : body_(body), in_(body.bytes) {}

// Holds one token of lookahead; the next call to next() hands that same token back before reading
// anything new.
XToken XTokenizer::peek() {
  if (!peeked_) {
    peeked_token_ = next();
    peeked_ = true;
  }
  return peeked_token_;
}

XToken XTokenizer::next() {
  if (peeked_) {
    peeked_ = false;
    return peeked_token_;
  }
  return body_.format == XFileFormat::text ? read_text() : read_binary();
}

std::string XTokenizer::describe_offset(std::size_t offset) const {
  if (body_.format == XFileFormat::binary) return "byte " + std::to_string(offset);
  return "line " + std::to_string(line_of(offset));
}

int XTokenizer::line_of(std::size_t offset) const {
  if (body_.format == XFileFormat::binary) return 0;
  const std::size_t end = std::min(offset, in_.size());
  return 1 + static_cast<int>(std::count(in_.begin(), in_.begin() + end, '\n'));
}

// Unlike the look-over's word splitter, ',' and ';' are kept here as separator tokens.
XToken XTokenizer::read_text() {
  while (at_ < in_.size()) {
    const char c = in_[at_];
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++at_;
    } else if (c == '#' || (c == '/' && at_ + 1 < in_.size() && in_[at_ + 1] == '/')) {
      const std::size_t line_end = in_.find('\n', at_);
      at_ = line_end == std::string_view::npos ? in_.size() : line_end;
    } else {
      break;
    }
  }
  XToken token;
  token.offset = at_;
  if (at_ >= in_.size()) return token;
  const char c = in_[at_];
  const bool digit = std::isdigit(static_cast<unsigned char>(c));
  const bool digit_next =
      at_ + 1 < in_.size() && std::isdigit(static_cast<unsigned char>(in_[at_ + 1]));
  // For example, "1st" runs from digits into a letter that is no exponent, so it becomes a name.
  // "1e5", "-5", ".5" and a trailing "12" go to read_text_number.
  if (digit || c == '-' || c == '+' || (c == '.' && digit_next)) {
    // Digits running into letters other than an exponent are a name ("1st").
    std::size_t end = at_;
    while (end < in_.size() && std::isdigit(static_cast<unsigned char>(in_[end]))) ++end;
    const bool exponent = end + 1 < in_.size() && (in_[end] == 'e' || in_[end] == 'E') &&
                          (std::isdigit(static_cast<unsigned char>(in_[end + 1])) ||
                           in_[end + 1] == '-' || in_[end + 1] == '+');
    // end == at_ covers a leading sign or dot, which always reads as a number.
    if (end == at_ || end == in_.size() || !is_name_start(in_[end]) || exponent)
      return read_text_number();
  }
  // A name can start with a digit only when the test above sent it here.
  if (is_name_start(c) || digit) {
    std::size_t end = at_ + 1;
    while (end < in_.size() && is_name_char(in_[end])) ++end;
    token.text = in_.substr(at_, end - at_);
    token.kind = token.text == "template" ? XTokenKind::template_keyword : XTokenKind::name;
    at_ = end;
    return token;
  }
  // There are no escapes: the first closing quote or '>' ends the token, and the delimiters are
  // left out of its text.
  if (c == '"' || c == '<') {
    const char close = c == '"' ? '"' : '>';
    const std::size_t end = in_.find(close, at_ + 1);
    if (end == std::string_view::npos)
      throw XFileError(at_, c == '"' ? "string without its closing quote"
                                     : "GUID without its closing '>'");
    token.kind = c == '"' ? XTokenKind::string : XTokenKind::guid;
    token.text = in_.substr(at_ + 1, end - at_ - 1);
    at_ = end + 1;
    return token;
  }
  // Everything left is a single character, and any character not listed below is an error.
  token.text = in_.substr(at_, 1);
  ++at_;
  switch (c) {
    case '{': token.kind = XTokenKind::open_brace; break;
    case '}': token.kind = XTokenKind::close_brace; break;
    case ',':
    case ';': token.kind = XTokenKind::separator; break;
    case '[':
    case ']':
    case '(':
    case ')':
    case '.': token.kind = XTokenKind::punctuation; break;
    default: throw XFileError(token.offset, std::string("unexpected character '") + c + "'");
  }
  return token;
}

// Reads a sign, digits, an optional fraction and an exponent, but only when digits follow the 'e'.
// So "1e" leaves the 'e' for the next token. A '.' or an exponent makes the token real; "3." is
// the real 3. A lone "-" or "+-5" leaves no digits for from_chars and throws.
XToken XTokenizer::read_text_number() {
  XToken token;
  token.offset = at_;
  std::size_t end = at_;
  if (in_[end] == '-' || in_[end] == '+') ++end;
  const auto digits = [&] {
    while (end < in_.size() && std::isdigit(static_cast<unsigned char>(in_[end]))) ++end;
  };
  digits();
  bool real = false;
  if (end < in_.size() && in_[end] == '.') {
    real = true;
    ++end;
    digits();
  }
  if (end < in_.size() && (in_[end] == 'e' || in_[end] == 'E')) {
    std::size_t exponent = end + 1;
    if (exponent < in_.size() && (in_[exponent] == '-' || in_[exponent] == '+')) ++exponent;
    if (exponent < in_.size() && std::isdigit(static_cast<unsigned char>(in_[exponent]))) {
      real = true;
      end = exponent;
      digits();
    }
  }
  // from_chars takes no leading '+'.
  const std::size_t from = in_[at_] == '+' ? at_ + 1 : at_;
  const auto [stop, error] = std::from_chars(in_.data() + from, in_.data() + end, token.number);
  if (error != std::errc() || stop != in_.data() + end)
    throw XFileError(at_, "malformed number");
  token.kind = real ? XTokenKind::real : XTokenKind::integer;
  at_ = end;
  return token;
}

// The subtraction relies on at_ never passing the end of the input.
void XTokenizer::need(std::size_t bytes) const {
  if (in_.size() - at_ < bytes) throw XFileError(at_, "binary token cut off by the end of file");
}

std::uint32_t XTokenizer::read_u32() {
  need(4);
  at_ += 4;
  return little_u32(in_, at_ - 4);
}

std::uint16_t XTokenizer::read_u16() {
  need(2);
  at_ += 2;
  return little_u16(in_, at_ - 2);
}

// Every item reports the list's own offset, so errors point at the list's header. Integers take
// four bytes and reals take float_bytes.
XToken XTokenizer::read_list_item() {
  XToken token;
  token.offset = list_offset_;
  --list_left_;
  if (!list_is_real_) {
    token.kind = XTokenKind::integer;
    token.number = read_u32();
    return token;
  }
  token.kind = XTokenKind::real;
  need(static_cast<std::size_t>(body_.float_bytes));
  if (body_.float_bytes == 8) {
    double value;
    std::memcpy(&value, in_.data() + at_, 8);
    token.number = value;
  } else {
    float value;
    std::memcpy(&value, in_.data() + at_, 4);
    token.number = value;
  }
  at_ += static_cast<std::size_t>(body_.float_bytes);
  return token;
}

// An empty list's header is six bytes (code and count) and produces no token.
XToken XTokenizer::read_binary() {
  // Empty lists hold no value: read on past them.
  while (list_left_ == 0 && in_.size() - at_ >= 6 &&
         (little_u16(in_, at_) == bin_integer_list || little_u16(in_, at_) == bin_float_list) &&
         little_u32(in_, at_ + 2) == 0)
    at_ += 6;
  if (list_left_ > 0) return read_list_item();
  XToken token;
  token.offset = at_;
  if (at_ >= in_.size()) return token;
  // Names and strings carry a u32 length and then their bytes, integers a u32, and GUIDs 16 raw
  // bytes.
  const std::uint16_t code = read_u16();
  switch (code) {
    case bin_name:
    case bin_string: {
      const std::uint32_t length = read_u32();
      need(length);
      token.kind = code == bin_name ? XTokenKind::name : XTokenKind::string;
      token.text = in_.substr(at_, length);
      at_ += length;
      return token;
    }
    case bin_integer:
      token.kind = XTokenKind::integer;
      token.number = read_u32();
      return token;
    case bin_guid:
      need(16);
      token.kind = XTokenKind::guid;
      token.text = in_.substr(at_, 16);
      at_ += 16;
      return token;
    case bin_integer_list:
    case bin_float_list: {
      // The count comes from the file, but items are read one at a time and each is checked by
      // need(), so a huge count allocates nothing and simply throws once the data runs out.
      list_left_ = read_u32();
      list_is_real_ = code == bin_float_list;
      list_offset_ = token.offset;
      return read_list_item();  // not empty: those were skipped above
    }
    case bin_open_brace: token.kind = XTokenKind::open_brace; return token;
    case bin_close_brace: token.kind = XTokenKind::close_brace; return token;
    case bin_comma:
    case bin_semicolon: token.kind = XTokenKind::separator; return token;
    case bin_template: token.kind = XTokenKind::template_keyword; return token;
    default:
      if (!is_binary_punctuation(code))
        throw XFileError(token.offset, "unknown binary token " + std::to_string(code));
      token.kind = XTokenKind::punctuation;
      return token;
  }
}

}  // namespace zelo
