#!/usr/bin/env bash
# Renders the program's icon (kavrel.svg, drawn for this program) to the PNG sizes of the hicolor
# theme that the package installs: icons/<size>/kavrel.png. Needs rsvg-convert (librsvg2-bin).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
for size in 16 22 24 32 48 64 128 256; do
  mkdir -p "$here/$size"
  rsvg-convert -w "$size" -h "$size" "$here/kavrel.svg" -o "$here/$size/kavrel.png"
done
