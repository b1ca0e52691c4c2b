#!/usr/bin/env bash
# Draws the pictures of the help viewer and the About window with ImageMagick 6 (convert):
#   Project/Form/res/about-logo.png  295 x 112  the maker's logo of the About window
#   deploy/Help/background.jpg       256 x 256  the shared page background (tiles seamlessly)
#   deploy/Help/DirectoryForm.jpg    256 x 256  the user guide's own background
# Backgrounds lie behind running text: keep them light and quiet (every pixel well above 90%
# lightness) so that black, blue and green text stays easy to read on them.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
res="$here/../res"
help="$here/../../../deploy/Help"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$res" "$help"

# --- About logo ---------------------------------------------------------------------------------
# A round emblem with an open book, the maker's name and a line under it, on white.
convert -size 295x112 xc:white \
    \( -size 84x84 radial-gradient:'#4f8fd6-#1d4f91' \
       \( -size 84x84 xc:black -fill white -draw 'circle 41.5,41.5 41.5,1' \) \
       -alpha off -compose CopyOpacity -composite \) \
    -geometry +10+14 -compose Over -composite \
    -fill white -stroke none \
    -draw 'polygon 24,46 50,40 50,76 24,82' \
    -draw 'polygon 54,40 80,46 80,82 54,76' \
    -fill '#f6b73c' -draw 'polygon 50,36 54,36 54,78 50,78' \
    -stroke '#bcd3ee' -strokewidth 1.2 -fill none \
    -draw 'line 29,53 46,49' -draw 'line 29,60 46,56' -draw 'line 29,67 46,63' \
    -draw 'line 58,49 75,53' -draw 'line 58,56 75,60' -draw 'line 58,63 75,67' \
    -stroke none -fill '#1d4f91' -font Liberation-Sans-Bold -pointsize 40 \
    -annotate +108+58 'КИРВЕН' \
    -fill '#f6b73c' -draw 'rectangle 110,68 283,71' \
    -fill '#4a6a90' -font Liberation-Sans -pointsize 15 \
    -annotate +110+92 'программы для учителей' \
    -depth 8 -strip "$res/about-logo.png"

# --- Help backgrounds ---------------------------------------------------------------------------
# Seamless tiles: noise blurred over a wrapped edge, pressed into a narrow band of light tones.
tile() { # noise-number light dark output
    convert -seed "$1" -size 256x256 xc: +noise Random -channel G -separate +channel \
        -virtual-pixel tile -blur 0x10 -auto-level -set colorspace sRGB -type TrueColor \
        \( -size 1x2 gradient:"$3-$2" \) -clut \
        -quality 88 -strip "$4"
}
tile 7 '#fffdf6' '#f1ead7' "$help/background.jpg"    # warm paper
tile 11 '#fbfdff' '#e6eef8' "$help/DirectoryForm.jpg" # cool, for the user guide
