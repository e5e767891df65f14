#!/usr/bin/env bash
# Time of "muralmaker-gallery export" on a full gallery of 80 pictures (the five test
# pictures, each copy made different): a first export draws all 80, a second draws none,
# a third after one picture changed draws one.
#   bench/measure_export.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
tool="$build/muralmaker-gallery"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
gallery="$work/gallery"
mkdir -p "$gallery"
art=(tests/fixtures/art/*.ans)
for slot in $(seq 1 80); do
  { printf '\033[0mslot %d\r\n' "$slot"; cat "${art[$(((slot - 1) % ${#art[@]}))]}"; } >"$gallery/$slot"
  printf '"Picture %d","pw","%d"\r\n' "$slot" "$((slot % 7))" >>"$gallery/mural.dat"
done

millis() { local start; start=$(date +%s%N); "$@" >/dev/null; echo $((($(date +%s%N) - start) / 1000000)); }
first=$(millis "$tool" --dir "$gallery" export "$work/web")
again=$(millis "$tool" --dir "$gallery" export "$work/web")
printf '\033[0mchanged\r\n' >>"$gallery/17"
one=$(millis "$tool" --dir "$gallery" export "$work/web")
echo "export of 80 pictures: first ${first} ms (80 drawn), again ${again} ms (0 drawn), one changed ${one} ms (1 drawn)"
echo "output: $(du -sh "$work/web" | cut -f1) in $(ls "$work/web" | wc -l) files"
