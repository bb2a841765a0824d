// Each check reads the file the way stb's decoder for that format does, as far as the fault,
// and says nothing of files that decoder would refuse anyway.
#include "platform/d3dx9/stb_guard.h"

#include <string>

#include <stb/stb_image.h>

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

bool at_end(std::FILE* file) {
  const int c = std::getc(file);
  if (c == EOF) return true;
  std::ungetc(c, file);
  return false;
}

// JPEG. Segment by segment up to the first scan, as stb walks them, skipping stray bytes
// between. From the first scan on stb follows the entropy-coded data, where a marker may turn up
// anywhere, so every FF C4 there is checked as a table segment; coded data never holds one, since
// its FF bytes are always followed by 00.
constexpr int no_marker = -1;
constexpr int start_of_image = 0xD8, end_of_image = 0xD9, start_of_scan = 0xDA;
constexpr int huffman_tables = 0xC4;

// A marker is FF, any number of fill FFs, then its code; anything else is a stray byte.
int get_marker(std::FILE* file) {
  int c = get8(file);
  if (c != 0xFF) return no_marker;
  while (c == 0xFF) c = get8(file);
  return c;
}

// The tables of a DHT segment whose length field is next, read as stb reads them.
bool tables_fit(std::FILE* file) {
  int left = get16be(file) - 2;
  while (left > 0) {
    const int kind = get8(file);
    if (kind >> 4 > 1 || (kind & 15) > 3) return true;  // stb refuses the segment here
    int codes = 0;
    for (int length = 0; length < 16; ++length) codes += get8(file);
    if (codes > 256) return false;
    std::fseek(file, codes, SEEK_CUR);
    left -= 17 + codes;
  }
  return true;
}

bool tables_fit_at(std::FILE* file) {
  const long segment = std::ftell(file);
  const bool fit = tables_fit(file);
  std::fseek(file, segment, SEEK_SET);
  return fit;
}

bool jpeg_tables_fit(std::FILE* file) {
  if (get_marker(file) != start_of_image) return true;
  for (;;) {
    const int marker = get_marker(file);
    if (marker == no_marker) {
      if (at_end(file)) return true;
      continue;
    }
    if (marker == end_of_image) return true;
    if (marker == start_of_scan) break;
    if (marker == huffman_tables && !tables_fit_at(file)) return false;
    const int length = get16be(file);
    if (length < 2) return true;  // stb refuses the file
    std::fseek(file, length - 2, SEEK_CUR);
  }
  for (int c = get8(file); !at_end(file);) {
    const int next = get8(file);
    if (c == 0xFF && next == huffman_tables && !tables_fit_at(file)) return false;
    c = next;
  }
  return true;
}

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
        std::fseek(file, run ? 1 : count, SEEK_CUR);
        x += count;
      }
    }
  }
  return true;
}

// PNM. stb reads 16-bit samples byte-swapped, and when it adds channels, as it does for every
// such file here, it converts them as 8-bit ones, reading past the end of its buffer.
bool pnm_is_8_bit(std::FILE* file) {
  const long start = std::ftell(file);
  const int p = std::getc(file), kind = std::getc(file);
  if (p != 'P' || (kind != '5' && kind != '6')) return true;
  std::fseek(file, start, SEEK_SET);
  return stbi_is_16_bit_from_file(file) == 0;
}

}  // namespace

bool stb_reads_safely(std::FILE* file) {
  const long start = std::ftell(file);
  bool safe = true;
  for (bool (*check)(std::FILE*) : {jpeg_tables_fit, hdr_runs_end, pnm_is_8_bit}) {
    std::fseek(file, start, SEEK_SET);
    safe = safe && check(file);
  }
  std::fseek(file, start, SEEK_SET);
  return safe;
}

}  // namespace zelo
