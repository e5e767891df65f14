#!/bin/sh
# An animation played by the real door at an emulated line speed: time on the caller's line
# against size/speed, and the door's CPU per animation byte.
#   bench/measure_animation_pace.sh [build-dir] [bytes] [bps]
set -e
source_dir=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${1:-"$source_dir/build-bench"}
cmake -S "$source_dir" -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build_dir" --target bench_animation_pace -j2 >/dev/null
exec "$build_dir/bench/boards/bench_animation_pace" "${2:-4800}" "${3:-2400}"
