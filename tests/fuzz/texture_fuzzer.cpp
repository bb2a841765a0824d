// Fuzz target: D3DXCreateTextureFromFileA on a fuzzed image file, through the loader's public
// function. Any bytes give either one texture no larger than the loader's bound, which the caller
// then owns alone, or a refusal that leaves no texture behind. stb's header reader, behind the
// loader's own guard, only keeps very large images out of the runs.
#include <stb/stb_image.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "call_recorder.h"
#include "fuzz_check.h"
#include "platform/d3dx9/stb_guard.h"
#include "platform/d3dx9/texture.h"
#include "scratch_file.h"

namespace {

// Images declaring more than a quarter of a million texels are left to the unit tests: under the
// sanitizers one such decode takes seconds, and the fuzzer would spend its runs there. A file stb
// cannot read safely is one the loader must refuse, so it is not measured.
bool declares_many_texels(const std::string& file) {
  std::FILE* in = std::fopen(file.c_str(), "rb");
  if (in == nullptr) return false;
  int width = 0, height = 0, channels = 0;
  const bool sized = zelo::stb_reads_safely(in) &&
                     stbi_info_from_file(in, &width, &height, &channels) != 0;
  std::fclose(in);
  return sized && std::llabs(std::int64_t{width} * height) > std::int64_t{1} << 18;
}

bool within_bound(std::size_t side) {
  return side >= 1 && side <= static_cast<std::size_t>(zelo::largest_texture_side);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zelo;
  using namespace zelo::test;
  // No extension: the loader tells formats by their bytes, as D3DX does.
  const std::string file = write_scratch_file("texture", data, size);
  if (declares_many_texels(file)) return -1;  // kept out of the corpus
  CallRecorder log;
  NullDevice device(&log);
  int sentinel = 0;
  auto* texture = reinterpret_cast<IDirect3DTexture9*>(&sentinel);  // must be overwritten
  if (FAILED(D3DXCreateTextureFromFileA(&device, file.c_str(), &texture))) {
    fuzz_check(texture == nullptr, "a refusal returns no texture");
    fuzz_check(device.live_resources() == 0, "a refusal keeps no texture");
    return 0;
  }
  const std::vector<IDirect3DTexture9*> textures = log.textures();
  fuzz_check(textures.size() == 1 && device.live_resources() == 1,
             "a load makes exactly one texture");
  fuzz_check(texture == textures[0], "a load returns the texture it made");
  const TexelCopy made = texels_of(log, texture);
  fuzz_check(within_bound(made.width) && within_bound(made.height),
             "a texture is within the loader's size bound");
  texture->Release();
  fuzz_check(device.live_resources() == 0, "the caller's release frees the texture");
  return 0;
}
