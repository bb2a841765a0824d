// Each check reads the file the way stb's decoder for that format does, as far as the fault,
// and says nothing of files that decoder would refuse anyway.
#include "platform/d3dx9/stb_guard.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <optional>
#include <string>


namespace zelo {
namespace {

// stb's reads: 0 past the end of the file.
int get8(std::FILE* file) {
  const int c = std::getc(file);
  return c == EOF ? 0 : c;
}

int get16be(std::FILE* file) {
  const int high = get8(file);
  return high << 8 | get8(file);
}

// As stb skips: at most to the end. A stream from fmemopen refuses to seek past its end and
// would stay where it is.
void skip(std::FILE* file, long count) {
  const long from = std::ftell(file);
  std::fseek(file, 0, SEEK_END);
  std::fseek(file, std::min(from + count, std::ftell(file)), SEEK_SET);
}

bool at_end(std::FILE* file) {
  const int c = std::getc(file);
  if (c == EOF) return true;
  std::ungetc(c, file);
  return false;
}

// JPEG. Segment by segment up to the first scan, as stb walks them, skipping stray bytes
// between. From the first scan on stb follows the entropy-coded data, where a marker may turn up
// anywhere, so every FF C4 and FF DA there is read as a table or scan segment; coded data never
// holds one, since its FF bytes are always followed by 00.
constexpr int no_marker = -1;
constexpr int start_of_image = 0xD8, end_of_image = 0xD9, start_of_scan = 0xDA;
constexpr int huffman_tables = 0xC4, progressive_frame = 0xC2;

// A marker is FF, any number of fill FFs, then its code; anything else is a stray byte.
int get_marker(std::FILE* file) {
  int c = get8(file);
  if (c != 0xFF) return no_marker;
  while (c == 0xFF) c = get8(file);
  return c;
}

// Two faults: a table of more than 256 codes, written past stb's table with the file's bytes;
// and a scan decoding with a table no segment has defined yet, which stb reads from memory it
// never cleared, indexing far outside its tables.
class JpegTables {
 public:
  explicit JpegTables(std::FILE* file) : file_(file) {}

  bool safe() {
    if (get_marker(file_) != start_of_image) return true;
    for (;;) {
      const int marker = get_marker(file_);
      if (marker == no_marker) {
        if (at_end(file_)) return true;
        continue;
      }
      if (marker == end_of_image) return true;
      if (marker == start_of_scan) return segment_safe(marker) && coded_data_safe();
      if (!segment_safe(marker)) return false;
      const int length = get16be(file_);
      if (length < 2) return true;  // stb refuses the file
      skip(file_, length - 2);
    }
  }

 private:
  bool coded_data_safe() {
    for (int c = get8(file_); !at_end(file_);) {
      const int next = get8(file_);
      if (c == 0xFF && !segment_safe(next)) return false;
      c = next;
    }
    return true;
  }

  // Reads the segment whose length field is next, then returns there.
  bool segment_safe(int marker) {
    if (marker == 0xC0 || marker == 0xC1 || marker == progressive_frame) {
      progressive_ = marker == progressive_frame;
    }
    if (marker != huffman_tables && marker != start_of_scan) return true;
    const long segment = std::ftell(file_);
    const bool safe = marker == huffman_tables ? tables_fit() : scan_finds_its_tables();
    std::fseek(file_, segment, SEEK_SET);
    return safe;
  }

  bool tables_fit() {
    int left = get16be(file_) - 2;
    while (left > 0) {
      const int kind = get8(file_);
      const int table_class = kind >> 4, id = kind & 15;
      if (table_class > 1 || id > 3) return true;  // stb refuses the segment here
      int codes = 0;
      for (int length = 0; length < 16; ++length) codes += get8(file_);
      if (codes > 256) return false;
      defined_[table_class][id] = true;
      skip(file_, codes);
      left -= 17 + codes;
    }
    return true;
  }

  // A sequential scan decodes with both tables of each component, a progressive one with the
  // DC table on a first DC pass and the AC table on any AC pass.
  bool scan_finds_its_tables() {
    get16be(file_);
    const int components = get8(file_);
    if (components < 1 || components > 4) return true;  // stb refuses the file
    int dc[4], ac[4];
    for (int i = 0; i < components; ++i) {
      get8(file_);  // the component's id
      const int tables = get8(file_);
      dc[i] = tables >> 4;
      ac[i] = tables & 15;
      if (dc[i] > 3 || ac[i] > 3) return true;  // stb refuses the file
    }
    const int spectral_start = get8(file_);
    get8(file_);  // spectral end
    const int approximation_high = get8(file_) >> 4;
    const bool uses_dc = !progressive_ || (spectral_start == 0 && approximation_high == 0);
    const bool uses_ac = !progressive_ || spectral_start != 0;
    for (int i = 0; i < components; ++i) {
      if ((uses_dc && !defined_[0][dc[i]]) || (uses_ac && !defined_[1][ac[i]])) return false;
    }
    return true;
  }

  std::FILE* file_;
  bool defined_[2][4] = {};  // by class (DC, AC) and id
  bool progressive_ = false;
};

bool jpeg_tables_safe(std::FILE* file) { return JpegTables(file).safe(); }

// HDR. A line as stb reads one: up to a newline, at most 1023 characters kept.
std::string hdr_line(std::FILE* file) {
  std::string line;
  for (int c = get8(file); !at_end(file) && c != '\n'; c = get8(file)) {
    line += static_cast<char>(c);
    if (line.size() == 1023) {
      while (!at_end(file) && get8(file) != '\n') {
      }
      break;
    }
  }
  return line;
}

// In a run-length row each run covers at least one texel, except a dump of none, which stb
// reads again and again; past the end of the file every count it reads is 0.
bool hdr_runs_end(std::FILE* file) {
  const std::string identifier = hdr_line(file);
  if (identifier != "#?RADIANCE" && identifier != "#?RGBE") return true;
  while (!hdr_line(file).empty()) {
  }
  int height = 0, width = 0;
  if (std::sscanf(hdr_line(file).c_str(), "-Y %d +X %d", &height, &width) != 2) return true;
  if (width < 8 || width >= 32768) return true;  // stored flat
  for (int row = 0; row < height; ++row) {
    const int c1 = get8(file), c2 = get8(file), high = get8(file);
    if (c1 != 2 || c2 != 2 || (high & 0x80)) return true;  // stb reads the rest flat
    if ((high << 8 | get8(file)) != width) return true;     // stb refuses the file
    for (int channel = 0; channel < 4; ++channel) {
      for (int x = 0; x < width;) {
        int count = get8(file);
        if (count == 0) return false;
        const bool run = count > 128;
        if (run) count -= 128;
        if (count > width - x) return true;  // stb refuses the file
        skip(file, run ? 1 : count);
        x += count;
      }
    }
  }
  return true;
}

// PNM. stb adds up the header's numbers in an int with no bound, reads 16-bit samples
// byte-swapped (and, adding channels as it does for every such file here, converts them as 8-bit
// ones past the end of its buffer), and leaves the texels a short file lacks as whatever its
// buffer held.
bool pnm_blank(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Blanks and comments, as stb skips them; c is the character in hand.
void skip_pnm_blanks(std::FILE* file, int& c) {
  for (;;) {
    while (!at_end(file) && pnm_blank(c)) c = get8(file);
    if (at_end(file) || c != '#') return;
    while (!at_end(file) && c != '\n' && c != '\r') c = get8(file);
  }
}

// Empty where stb's sum would pass INT_MAX.
std::optional<long> pnm_number(std::FILE* file, int& c) {
  long value = 0;
  while (!at_end(file) && c >= '0' && c <= '9') {
    value = value * 10 + (c - '0');
    if (value > INT_MAX) return std::nullopt;
    c = get8(file);
  }
  return value;
}

bool pnm_whole_and_8_bit(std::FILE* file) {
  const int p = get8(file), kind = get8(file);
  if (p != 'P' || (kind != '5' && kind != '6')) return true;
  int c = get8(file);
  long fields[3];  // width, height, largest sample
  for (long& field : fields) {
    skip_pnm_blanks(file, c);
    const std::optional<long> number = pnm_number(file, c);
    if (!number) return false;
    field = *number;
  }
  const auto [width, height, largest_sample] = fields;
  if (width == 0 || height == 0 || largest_sample > 255) return false;
  const long texels_start = std::ftell(file);  // just past the blank ending the header
  std::fseek(file, 0, SEEK_END);
  const int channels = kind == '6' ? 3 : 1;
  const std::uint64_t needed = std::uint64_t(width) * std::uint64_t(height) * channels;
  return std::uint64_t(std::ftell(file) - texels_start) >= needed;
}

}  // namespace

bool stb_reads_safely(std::FILE* file) {
  const long start = std::ftell(file);
  bool safe = true;
  for (bool (*check)(std::FILE*) : {jpeg_tables_safe, hdr_runs_end, pnm_whole_and_8_bit}) {
    std::fseek(file, start, SEEK_SET);
    safe = safe && check(file);
  }
  std::fseek(file, start, SEEK_SET);
  return safe;
}

}  // namespace zelo
