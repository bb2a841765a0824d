// make_music OUTPUT: composes the saver's track and writes it as MP3, the same bytes every run.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "tools/music/mixdown.h"
#include "tools/music/mp3_encoder.h"
#include "tools/music/score.h"

namespace zelo::music {
namespace {

// Written beside the target and renamed over it, so an interrupted build leaves no half file.
bool write_file(const std::string& path, const std::vector<unsigned char>& bytes) {
  const std::string temporary = path + ".partial";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) return false;
  }
  std::error_code error;
  std::filesystem::rename(temporary, path, error);
  return !error;
}

int run(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_music OUTPUT.mp3\n");
    return 2;
  }
  const std::vector<unsigned char> mp3 = encode_mp3(mix_down(compose()));
  if (mp3.empty()) {
    std::fprintf(stderr, "make_music: the MP3 encoder failed\n");
    return 1;
  }
  if (!write_file(argv[1], mp3)) {
    std::fprintf(stderr, "make_music: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}

}  // namespace
}  // namespace zelo::music

int main(int argc, char** argv) { return zelo::music::run(argc, argv); }
