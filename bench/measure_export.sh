#!/usr/bin/env bash
# Time of "muralmaker-gallery export" on a full gallery of 80 pictures (the five test
# pictures, each copy made different): a first export draws all 80, a second draws none,
# a third after one picture changed draws one.
#   bench/measure_export.sh [BUILD_DIR] [hostile|hostile-one]
# With "hostile-one", slot 80 is a 140-byte picture asking for a canvas of 1000 columns
# and 14,001 rows. With "hostile", slot 80 is that picture, slots 60 to 79 are small
# truecolor pictures 14,000 rows high, slot 59 has nothing to draw and slot 58 is 3000 rows
# of truecolor text (cut at 2000). Each run gives its time, its peak memory (the tool or its
# largest drawing child, from GNU time) and the tool's own summary.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
mode=${2:-}
tool="$build/muralmaker-gallery"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
gallery="$work/gallery"
mkdir -p "$gallery"
art=(tests/fixtures/art/*.ans)
sauce() {  # a SAUCE record for ANSI art $1 columns wide
  printf 'SAUCE00'; head -c 87 /dev/zero; printf '\001\001'
  printf "\\$(printf '%03o' $(($1 % 256)))\\$(printf '%03o' $(($1 / 256)))"; head -c 30 /dev/zero
}
for slot in $(seq 1 80); do
  if [[ $mode == hostile* && $slot == 80 ]]; then
    { printf 'X\033[14000BX\n\032'; sauce 1000; } >"$gallery/$slot"
  elif [[ $mode == hostile && $slot -ge 60 ]]; then
    printf '\033[1;%d;0;0t\033[14000BX %d' "$slot" "$slot" >"$gallery/$slot"
  elif [[ $mode == hostile && $slot == 58 ]]; then
    { printf '\033[1;255;0;0t'; for row in $(seq 3000); do printf 'truecolor row %d\n' "$row"; done; } >"$gallery/$slot"
  elif [[ $mode == hostile && $slot == 59 ]]; then
    { printf '\032'; sauce 80; } >"$gallery/$slot"
  else
    { printf '\033[0mslot %d\r\n' "$slot"; cat "${art[$(((slot - 1) % ${#art[@]}))]}"; } >"$gallery/$slot"
  fi
  printf '"Picture %d","pw","%d"\r\n' "$slot" "$((slot % 7))" >>"$gallery/mural.dat"
done

run() {  # elapsed ms, peak memory and the tool's own summary of one export
  local start end
  start=$(date +%s%N)
  /usr/bin/time -f '%M' -o "$work/peak" "$tool" --dir "$gallery" export "$work/web" >"$work/said" 2>&1 || true
  end=$(date +%s%N)
  echo "$((($end - start) / 1000000)) ms, peak $(($(tail -1 "$work/peak") / 1024)) MiB [$(sed "s|$work/||" "$work/said" | tr '\n' ' ')]"
}
echo "export of 80 pictures${mode:+ ($mode)}:"
echo "  first: $(run)"
echo "  again: $(run)"
printf '\033[0mchanged\r\n' >>"$gallery/17"
echo "  one changed: $(run)"
echo "  output: $(du -sh "$work/web" | cut -f1) in $(ls "$work/web" | wc -l) files; largest PNG $(ls -S "$work/web" | head -1 | xargs -I{} du -h "$work/web/{}" | cut -f1)"
