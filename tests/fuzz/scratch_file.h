// A per-process scratch directory for the fuzz targets: the readers take file names, so each
// input is written to a file first. It lives on tmpfs where there is one, so a run stays fast.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace zelo::test {

// Writes `size` bytes to `name` inside the scratch directory, replacing what was there, and
// returns the file's full path. Aborts when the file cannot be written: a fuzz run that silently
// read stale or missing files would prove nothing.
std::string write_scratch_file(const std::string& name, const std::uint8_t* data, std::size_t size);
std::string read_scratch_file(const std::string& path);

}  // namespace zelo::test
