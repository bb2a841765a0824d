// The twin writers: our tokenizer reads the text, a few lines of zlib write the blocks.
#include "x_file_writer.h"

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "platform/d3dx9/x_tokens.h"

namespace zelo::test {
namespace {

// Little-endian, low byte first; only the low 16 bits of `value` are kept.
void put_u16(std::string& out, std::uint32_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}

// Low half first, so 0x01020304 is stored as 04 03 02 01.
void put_u32(std::string& out, std::uint32_t value) {
  put_u16(out, value & 0xFFFF);
  put_u16(out, value >> 16);
}

// "3D82AB44-62DA-11cf-AB39-0020AF71E433" as its 16 stored bytes.
std::string guid_bytes(std::string_view text) {
  unsigned a, b, c, d[8];
  // The first three fields are stored little-endian and the last eight bytes in text order; fewer
  // than 11 parsed fields throw.
  if (std::sscanf(std::string(text).c_str(), "%8x-%4x-%4x-%2x%2x-%2x%2x%2x%2x%2x%2x", &a, &b, &c,
                  &d[0], &d[1], &d[2], &d[3], &d[4], &d[5], &d[6], &d[7]) != 11)
    throw std::invalid_argument("malformed GUID");
  std::string out;
  put_u32(out, a);
  put_u16(out, b);
  put_u16(out, c);
  for (unsigned byte : d) out += static_cast<char>(byte);
  return out;
}

// Numbers are held in run_ and written as one list when a non-number token arrives, when the
// number kind changes, or in finish().
class BinaryWriter {
 public:
  BinaryWriter(int float_bytes) : float_bytes_(float_bytes) {}

  void add(const XToken& token) {
    const bool number = token.kind == XTokenKind::integer || token.kind == XTokenKind::real;
    if (number) {
      // Integers and reals cannot share a list, so a change of kind ends the run: "1 2 3.5" gives
      // an integer list of two, then a float list of one.
      if (!run_.empty() && run_is_real_ != (token.kind == XTokenKind::real)) flush();
      run_is_real_ = token.kind == XTokenKind::real;
      run_.push_back(token.number);
      return;
    }
    // Separators inside a run of numbers are the list's own.
    if (token.kind == XTokenKind::separator && !run_.empty()) return;
    // Flushing first puts any pending list ahead of this token in the output.
    flush();
    switch (token.kind) {
      case XTokenKind::name:
      case XTokenKind::string:
        // Names and strings have one layout: a code, a 32-bit length, then the raw bytes.
        put_u16(out_, token.kind == XTokenKind::name ? 1 : 2);
        put_u32(out_, static_cast<std::uint32_t>(token.text.size()));
        out_ += token.text;
        break;
      case XTokenKind::guid:
        put_u16(out_, 5);
        out_ += guid_bytes(token.text);
        break;
      case XTokenKind::open_brace: put_u16(out_, 0x0A); break;
      case XTokenKind::close_brace: put_u16(out_, 0x0B); break;
      case XTokenKind::separator: put_u16(out_, token.text == "," ? 0x13 : 0x14); break;
      case XTokenKind::template_keyword: put_u16(out_, 0x1F); break;
      case XTokenKind::punctuation: put_u16(out_, punctuation_code(token.text)); break;
      // Kinds not listed add nothing to the output.
      default: break;
    }
  }

  std::string finish() {
    flush();
    return std::move(out_);
  }

 private:
  static std::uint16_t punctuation_code(std::string_view c) {
    if (c == "(") return 0x0C;
    if (c == ")") return 0x0D;
    if (c == "[") return 0x0E;
    if (c == "]") return 0x0F;
    // Any text other than the four brackets gets this code.
    return 0x12;  // '.'
  }

  void flush() {
    if (run_.empty()) return;
    // A list is its code, its item count, then its items.
    put_u16(out_, run_is_real_ ? 7 : 6);
    put_u32(out_, static_cast<std::uint32_t>(run_.size()));
    for (double value : run_) {
      if (!run_is_real_) {
        // Integer items are written as unsigned 32-bit values.
        put_u32(out_, static_cast<std::uint32_t>(value));
      } else if (float_bytes_ == 8) {
        // Host byte order: with 8 float bytes the double is stored as is, otherwise it is narrowed
        // to a float first.
        out_.append(reinterpret_cast<const char*>(&value), 8);
      } else {
        const auto single = static_cast<float>(value);
        out_.append(reinterpret_cast<const char*>(&single), 4);
      }
    }
    run_.clear();
  }

  int float_bytes_;
  std::string out_;
  std::vector<double> run_;
  bool run_is_real_ = false;
};

}  // namespace

std::string binary_twin(std::string_view text_file) {
  const XFileBody body = decode_x_file(text_file);
  // Binary and compressed input is refused with invalid_argument.
  if (body.format != XFileFormat::text) throw std::invalid_argument("not a text .x file");
  XTokenizer tokens(body);
  BinaryWriter writer(body.float_bytes);
  for (XToken token = tokens.next(); token.kind != XTokenKind::end; token = tokens.next())
    writer.add(token);
  // Keeps the text file's 16-byte header, float size included, and only puts "bin " into bytes 8
  // to 11.
  std::string out(text_file.substr(0, 16));
  out.replace(8, 4, "bin ");
  return out + writer.finish();
}

std::string compressed_twin(std::string_view file) {
  const std::string_view body = file.substr(16);
  std::string out(file.substr(0, 16));
  out.replace(8, 4, file.substr(8, 4) == "txt " ? "tzip" : "bzip");
  // The size stored is that of the whole input, header included, not just the compressed body.
  put_u32(out, static_cast<std::uint32_t>(file.size()));
  z_stream stream{};
  // Negative window bits give raw deflate with no zlib wrapper, the form the "CK" blocks hold.
  deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  for (std::size_t at = 0; at < body.size(); at += 32768) {
    const std::string_view block = body.substr(at, 32768);
    // deflateBound leaves enough room for a single Z_FINISH call to complete the block.
    std::string packed(deflateBound(&stream, block.size()), '\0');
    // A reset per block makes each one compress on its own, with no history from the block before.
    deflateReset(&stream);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(block.data()));
    stream.avail_in = static_cast<uInt>(block.size());
    stream.next_out = reinterpret_cast<Bytef*>(packed.data());
    stream.avail_out = static_cast<uInt>(packed.size());
    deflate(&stream, Z_FINISH);
    packed.resize(packed.size() - stream.avail_out);
    put_u16(out, static_cast<std::uint32_t>(block.size()));
    // Each block is stored as its inflated size, its packed size counting the two "CK" bytes, then
    // "CK" and the deflated data; 32768 still fits in 16 bits.
    put_u16(out, static_cast<std::uint32_t>(packed.size() + 2));
    out += "CK" + packed;
  }
  deflateEnd(&stream);
  return out;
}

}  // namespace zelo::test
