#!/usr/bin/env bash
# Fails, naming the line, when an include reaches up a layer (platform/ < resources/, render/,
# audio/ < character/ < show/ < app/), or when code above the platform sees a Linux library:
# its header directly, or a platform header that includes one, however indirectly.
# Usage: tools/check_layers.sh [SOURCE_DIR]
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"

declare -A rank=([platform]=0 [resources]=1 [render]=1 [audio]=1 [character]=2 [show]=3 [app]=4)
library_header='#include <(SDL2/|stb/|gtk/|gdk/|glib|epoxy/|GL/|X11/|alsa/|ft2build|freetype|fontconfig/|zlib\.h|meshoptimizer)'
status=0

fail() {
  echo "$1" >&2
  status=1
}

# Includes of our own files in the files named, as "file:line:included-file".
includes_in() {
  (($#)) || return 0
  grep -HnoE '^#include "[a-z0-9_]+/[^"]+"' "$@" | sed -E 's/#include "//; s/"$//'
}

sources() { find "$@" -name '*.cpp' -o -name '*.h'; }

for folder in "${!rank[@]}"; do
  while IFS=: read -r file line included; do
    target=${included%%/*}
    if [[ -n ${rank[$target]:-} && ${rank[$target]} -gt ${rank[$folder]} ]]; then
      fail "$file:$line: $folder/ is below $target/ and may not include $included"
    fi
  done < <(includes_in $(sources "$folder") || true)
done

# The platform's private headers: those including a Linux library, then those including one of
# them, until no more are found.
declare -A private=()
while IFS= read -r header; do private[$header]=1; done \
  < <(grep -rlE "$library_header" platform --include='*.h' || true)
grown=1
while ((grown)); do
  grown=0
  while IFS=: read -r file _ included; do
    if [[ -n ${private[$included]:-} && -z ${private[$file]:-} ]]; then
      private[$file]=1
      grown=1
    fi
  done < <(includes_in $(find platform -name '*.h') || true)
done

for folder in "${!rank[@]}"; do
  [[ $folder == platform ]] && continue
  while IFS=: read -r file line text; do
    fail "$file:$line: a Linux library stays inside platform/: $text"
  done < <(grep -rnE "$library_header" "$folder" || true)
  while IFS=: read -r file line included; do
    [[ -n ${private[$included]:-} ]] &&
      fail "$file:$line: $included is private to the platform (it sees a Linux library)"
  done < <(includes_in $(sources "$folder") || true)
done

((status == 0)) && echo "layers: no include reaches up a layer or past the platform"
exit "$status"
