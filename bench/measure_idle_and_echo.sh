#!/bin/sh
# Idle CPU of the door at a prompt and key-to-echo time, measured on the real binary, for a
# code page 437 caller and then for a UTF-8 caller.
#   bench/measure_idle_and_echo.sh [build-dir] [idle-seconds] [keys]
set -e
source_dir=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${1:-"$source_dir/build-bench"}
cmake -S "$source_dir" -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build_dir" --target bench_door_latency -j2 >/dev/null
exec "$build_dir/bench/boards/bench_door_latency" "${2:-60}" "${3:-100}"
