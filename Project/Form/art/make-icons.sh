#!/usr/bin/env bash
# Renders the toolbar pictures for screens scaled by 2 (48 x 48 and 64 x 64 pixels, beside the
# theme's own 24 and 32) from the scalable pictures of the same Tango theme, so that no picture
# is enlarged from a smaller one. Needs tango-icon-theme and rsvg-convert (librsvg2-bin).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
icons="$here/../res/icons"
theme=/usr/share/icons/Tango/scalable
for size in 48 64; do
  mkdir -p "$icons/$size"
  for picture in "$icons"/24/*.png; do
    name=$(basename "$picture" .png)
    svg=$(find "$theme" -name "$name.svg" | head -1)
    [ -n "$svg" ] || { echo "no scalable $name in $theme" >&2; exit 1; }
    rsvg-convert -w "$size" -h "$size" "$svg" -o "$icons/$size/$name.png"
  done
done
