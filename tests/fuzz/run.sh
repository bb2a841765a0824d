#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, ASan, UBSan) and runs each for a fixed number of
# inputs from its seed corpus; fails when a target finds a crash, a hang, a leak or a broken
# property, leaving the input that did it in BUILD_DIR/crashes. The seed is fixed so that a run
# on a clean tree repeats; ZELO_FUZZ_SEED=0 lets libFuzzer pick one, to explore further.
# Usage: tests/fuzz/run.sh BUILD_DIR SHOW_DATA_DIR RUNS [extra cmake arguments...]
set -euo pipefail

build_dir=$(realpath -m "$1")
data_dir=$(realpath "$2")
runs=$3
shift 3
cd "$(dirname "$0")/../.."

cmake -S tests/fuzz -B "$build_dir" -DCMAKE_CXX_COMPILER=clang++ \
  -DZELO_SHOW_DATA_DIR="$data_dir" "$@" >/dev/null
cmake --build "$build_dir" -j "$(nproc)"

# Each target with the longest input it is given: images need room for a header and some data,
# meshes for their vertex lists.
for entry in number_file_fuzzer:1024 path_track_fuzzer:1024 profile_fuzzer:1024 \
             texture_fuzzer:4096 x_mesh_fuzzer:8192; do
  target=${entry%%:*}
  max_len=${entry##*:}
  corpus=$build_dir/corpus/$target
  log=$build_dir/$target.log
  mkdir -p "$corpus" "$build_dir/crashes"
  if "$build_dir/$target" -runs="$runs" -seed="${ZELO_FUZZ_SEED:-1}" -max_len="$max_len" -timeout=10 \
       -artifact_prefix="$build_dir/crashes/$target-" "$corpus" "$build_dir/seeds/$target" \
       >"$log" 2>&1; then
    echo "$target: $(grep -m1 'DONE' "$log" || tail -n 1 "$log")"
  else
    tail -n 40 "$log"
    echo "$target failed: see $log" >&2
    exit 1
  fi
done
