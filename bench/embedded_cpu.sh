#!/usr/bin/env bash
# How busy the default show keeps the machine when a daemon runs it: zelo draws on the root
# window of its own 1024x768 Xvfb for SECONDS and reports cores busy (user + system CPU time of
# the process and its threads over wall time) and frames drawn a second (from --trace).
# Usage: bench/embedded_cpu.sh BUILD_DIR [SECONDS]   (BUILD_DIR holds zelo and its data)
set -euo pipefail
build=$(cd "$1" && pwd)
seconds=${2:-20}
work=$(mktemp -d)
trap 'kill "$zelo" "$xvfb" 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$work"' EXIT

exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
display=":$(cat "$work/display")"

DISPLAY=$display SDL_AUDIODRIVER=dummy "$build/zelo" -root --dir "$build" \
  --trace "$work/trace.csv" 2>"$work/stderr" &
zelo=$!
sleep 3  # start-up: loading and the first frames are not what a running saver costs
ticks=$(getconf CLK_TCK)
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$zelo/stat"; }
frames() { wc -l <"$work/trace.csv"; }
cpu0=$(cpu_ticks); frames0=$(frames); t0=$(date +%s.%N)
sleep "$seconds"
cpu1=$(cpu_ticks); frames1=$(frames); t1=$(date +%s.%N)
awk -v c="$((cpu1 - cpu0))" -v hz="$ticks" -v f="$((frames1 - frames0))" -v t0="$t0" -v t1="$t1" \
  'BEGIN { wall = t1 - t0; printf "cores busy %.2f, %.1f frames a second over %.1f s\n", c / hz / wall, f / wall, wall }'
