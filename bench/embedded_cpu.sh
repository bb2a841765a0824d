#!/usr/bin/env bash
# How busy the default show keeps the machine when a daemon runs it: zelo draws on the root
# window of its own 1024x768 Xvfb for SECONDS and reports cores busy (user + system CPU time of
# the process and its threads over wall time) and frames drawn a second (from --trace, by the
# show's own clock). ZELO_BENCH_SCREEN=WxH picks another screen size.
# Usage: bench/embedded_cpu.sh BUILD_DIR [SECONDS]   (BUILD_DIR holds zelo and its data)
set -euo pipefail
build=$(cd "$1" && pwd)
seconds=${2:-20}
work=$(mktemp -d)
trap 'kill "$zelo" "$xvfb" 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$work"' EXIT

exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 ${ZELO_BENCH_SCREEN:-1024x768}x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
display=":$(cat "$work/display")"

DISPLAY=$display SDL_AUDIODRIVER=dummy "$build/zelo" -root --dir "$build" \
  --trace "$work/trace.csv" 2>"$work/stderr" &
zelo=$!
sleep 3  # start-up: loading and the first frames are not what a running saver costs
ticks=$(getconf CLK_TCK)
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$zelo/stat"; }
cpu0=$(cpu_ticks); t0=$(date +%s.%N)
sleep "$seconds"
cpu1=$(cpu_ticks); t1=$(date +%s.%N)
kill -TERM "$zelo"
wait "$zelo"
# Frames whose show time fell in the measured stretch: the trace is written through a buffer.
awk -F, -v from=3000 -v to="$((3000 + seconds * 1000))" \
  'NR > 1 && $2 >= from && $2 < to { n++ } END { print n + 0 }' "$work/trace.csv" >"$work/frames"
awk -v c="$((cpu1 - cpu0))" -v hz="$ticks" -v f="$(cat "$work/frames")" -v n="$seconds" \
  -v t0="$t0" -v t1="$t1" \
  'BEGIN { printf "cores busy %.2f, %.1f frames a second over %.1f s\n", c / hz / (t1 - t0), f / n, t1 - t0 }'
