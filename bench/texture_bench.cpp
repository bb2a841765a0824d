// D3DXCreateTextureFromFileA on files whose headers declare more than the size bound, beside a
// whole load of the largest image the bound lets through: a refusal reads the header only, so
// it should cost what opening a file costs, not what decoding the declared texels would.
#include <benchmark/benchmark.h>
#include <stb/stb_image_write.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/d3d9/null/device.h"
#include "platform/d3dx9/texture.h"
#include "tests/support/image_headers.h"

namespace {

using zelo::HRESULT;
using zelo::IDirect3DTexture9;
using zelo::test::bmp_header;
using zelo::test::png_claiming;
using zelo::test::tga_header;

// The file lives while the benchmark runs.
class ScratchImage {
 public:
  explicit ScratchImage(const std::string& bytes)
      : path_(std::filesystem::temp_directory_path() /
              ("zelo_texture_bench_" + std::to_string(::getpid()))) {
    std::ofstream(path_, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
  }
  ~ScratchImage() { std::filesystem::remove(path_); }
  ScratchImage(const ScratchImage&) = delete;
  ScratchImage& operator=(const ScratchImage&) = delete;
  std::string path() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

std::string png_of(int width, int height) {
  const std::vector<std::uint8_t> rgba(std::size_t(width) * std::size_t(height) * 4, 0x80);
  std::string png;
  stbi_write_png_to_func(
      [](void* out, void* data, int size) {
        static_cast<std::string*>(out)->append(static_cast<const char*>(data), std::size_t(size));
      },
      &png, width, height, 4, rgba.data(), width * 4);
  return png;
}

void load(benchmark::State& state, const std::string& bytes, HRESULT expected) {
  const ScratchImage file(bytes);
  for (auto _ : state) {
    zelo::NullDevice device;
    IDirect3DTexture9* texture = nullptr;
    const HRESULT result = zelo::D3DXCreateTextureFromFileA(&device, file.path().c_str(), &texture);
    if (texture != nullptr) texture->Release();
    if (result != expected) {
      state.SkipWithError("the loader answered otherwise than expected");
      return;
    }
  }
}

constexpr HRESULT too_large = zelo::D3DERR_OUTOFVIDEOMEMORY;

BENCHMARK_CAPTURE(load, refuse_tga_header_16000_square, tga_header(16000, 16000), too_large)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(load, refuse_bmp_header_8193_square, bmp_header(8193, 8193, 0), too_large)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(load, refuse_png_claiming_16000_square, png_claiming(png_of(1, 1), 16000, 16000),
                  too_large)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(load, whole_png_8192_by_1, png_of(8192, 1), zelo::S_OK)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
