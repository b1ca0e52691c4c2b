#!/usr/bin/env bash
# Draws the launcher's pictures with ImageMagick 6 (convert) and writes them to launcher/res/:
#   bg.jpg     477 x 165  title picture: a soft sky gradient with an open book
#   start.png  130 x 60   face of the start button
#   exit.png    32 x 32   picture of the exit button
# The launcher takes its colours from the title picture's corners: the top-left pixel is the
# background of the title line, the bottom-right pixel starts the gradient band below the
# picture. Keep both corners plain when changing the drawing.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out="$here/../res"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$out"

top='#eef4fb'    # top-left corner: behind the title line
bottom='#8eb1da' # bottom-right corner: where the gradient band starts

# --- title picture -----------------------------------------------------------------------------
# Sky: vertical gradient with a warm glow behind the book.
convert -size 477x165 gradient:"$top-$bottom" "$tmp/sky.png"
convert -size 477x165 xc:none -fill 'rgba(255,246,214,0.85)' \
    -draw 'ellipse 100,82 105,70 0,360' -blur 0x26 "$tmp/glow.png"
# A few faint sheets drifting up to the right: the ready-made wording leaving the book.
convert -size 477x165 xc:none -fill 'rgba(255,255,255,0.55)' -stroke 'rgba(90,120,170,0.35)' \
    -strokewidth 1 \
    -draw 'polygon 410,24 436,18 440,44 414,50' \
    -draw 'polygon 440,70 460,62 466,84 446,92' \
    -draw 'polygon 396,104 414,100 417,120 399,124' \
    -draw 'polygon 180,22 196,16 201,34 185,40' \
    -stroke 'rgba(90,120,170,0.30)' \
    -draw 'line 416,30 432,26' -draw 'line 417,36 433,32' -draw 'line 418,42 430,39' \
    -draw 'line 445,73 458,68' -draw 'line 446,79 459,74' \
    -draw 'line 186,27 195,24' -draw 'line 187,32 196,29' \
    "$tmp/sheets.png"
convert "$tmp/sheets.png" -blur 0x0.6 "$tmp/sheets.png"

# The open book: two curved pages over a few page edges, with a soft shadow.
left='M 100,46 C 80,33 48,31 22,40 L 22,126 C 48,117 80,119 100,132 Z'
right='M 100,46 C 120,33 152,31 178,40 L 178,126 C 152,117 120,119 100,132 Z'
convert -size 477x165 xc:none -fill 'rgba(30,50,90,0.45)' \
    -draw "path 'M 14,48 L 14,138 C 50,128 80,131 100,142 C 120,131 150,128 186,138 L 186,48 Z'" \
    -blur 0x6 "$tmp/shadow.png"
convert -size 477x165 xc:none -stroke '#7d8fa8' -strokewidth 1 -fill '#f4efe2' \
    -draw "path 'M 100,52 C 80,39 46,37 17,46 L 17,133 C 46,124 80,126 100,139 Z'" \
    -draw "path 'M 100,52 C 120,39 154,37 183,46 L 183,133 C 154,124 120,126 100,139 Z'" \
    -fill '#f8f4ea' \
    -draw "path 'M 100,49 C 80,36 47,34 19,43 L 19,130 C 47,121 80,123 100,136 Z'" \
    -draw "path 'M 100,49 C 120,36 153,34 181,43 L 181,130 C 153,121 120,123 100,136 Z'" \
    "$tmp/edges.png"
convert -size 477x165 xc:none -stroke '#8797ae' -strokewidth 1 -fill '#fffdf7' \
    -draw "path '$left'" -draw "path '$right'" "$tmp/pages.png"
# Shade towards the spine.
convert -size 477x165 xc:none \
    \( -size 22x90 gradient:'rgba(0,0,0,0)-rgba(120,100,70,0.28)' -rotate -90 \) \
    -geometry +78,44 -composite \
    \( -size 22x90 gradient:'rgba(0,0,0,0)-rgba(120,100,70,0.28)' -rotate 90 \) \
    -geometry +100,44 -composite "$tmp/spine.png"
convert "$tmp/spine.png" "$tmp/pages.png" -compose DstIn -composite "$tmp/spine.png"
# Lines of text on both pages, following the pages' curve.
lines=()
for i in 0 1 2 3 4 5 6 7; do
    y=$((50 + i * 9))
    lines+=(-draw "path 'M 32,$((y + 4)) C 50,$((y - 1)) 72,$((y - 1)) 90,$((y + 6))'")
    lines+=(-draw "path 'M 110,$((y + 6)) C 128,$((y - 1)) 150,$((y - 1)) 168,$((y + 4))'")
done
convert -size 477x165 xc:none -stroke 'rgba(70,90,130,0.55)' -strokewidth 1.6 -fill none \
    "${lines[@]}" "$tmp/lines.png"
# A bookmark ribbon from the spine.
convert -size 477x165 xc:none -fill '#c0392b' -stroke '#8e2a20' -strokewidth 0.6 \
    -draw 'polygon 103,118 111,118 111,150 107,144 103,150' "$tmp/ribbon.png"
# A lifted page turning on the right side.
convert -size 477x165 xc:none -stroke '#8797ae' -strokewidth 1 -fill 'rgba(255,253,246,0.96)' \
    -draw "path 'M 100,46 C 118,30 140,18 166,12 C 160,40 158,80 160,112 C 136,112 116,118 100,132 Z'" \
    -stroke 'rgba(70,90,130,0.45)' -strokewidth 1.4 -fill none \
    -draw "path 'M 116,52 C 128,42 140,36 152,32'" \
    -draw "path 'M 116,61 C 128,51 140,45 151,42'" \
    -draw "path 'M 116,70 C 128,61 140,55 151,52'" \
    -draw "path 'M 116,79 C 128,70 140,65 151,62'" \
    "$tmp/lift.png"
convert "$tmp/lift.png" -fill 'rgb(30,50,90)' -colorize 100 -channel A -blur 0x4 \
    -evaluate multiply 0.35 +channel "$tmp/liftshadow.png"

convert "$tmp/sky.png" "$tmp/glow.png" -composite "$tmp/sheets.png" -composite \
    "$tmp/shadow.png" -composite "$tmp/edges.png" -composite "$tmp/pages.png" -composite \
    "$tmp/spine.png" -composite "$tmp/lines.png" -composite \
    "$tmp/liftshadow.png" -geometry +3+3 -composite "$tmp/lift.png" -geometry +0+0 -composite \
    "$tmp/ribbon.png" -composite \
    -fill "$top" -draw 'point 0,0' -fill "$bottom" -draw 'point 476,164' \
    -strip -quality 92 -sampling-factor 1x1 "$out/bg.jpg"

# --- start button ------------------------------------------------------------------------------
convert -size 130x60 xc:none \
    \( -size 126x56 gradient:'#5cc46a-#2e8b3e' \
       \( -size 126x56 xc:none -fill white -draw 'roundrectangle 0,0 125,55 27,27' \) \
       -compose CopyOpacity -composite \) -geometry +2+1 -compose Over -composite \
    -fill none -stroke '#1f6b2c' -strokewidth 1.5 -draw 'roundrectangle 2.5,1.5 127.5,56.5 27,27' \
    -stroke 'rgba(255,255,255,0.55)' -strokewidth 1.5 \
    -draw "path 'M 18,10 C 40,5 90,5 112,10'" \
    -stroke none -fill white -draw 'polygon 24,19 24,41 42,30' \
    -font DejaVu-Sans-Bold -pointsize 19 -fill 'rgba(0,60,10,0.45)' \
    -annotate +51+38 'Старт' -fill white -annotate +50+37 'Старт' \
    "$out/start.png"

# --- exit picture: a door with an arrow leaving it ------------------------------------------------
convert -size 32x32 xc:none \
    -fill '#8a5a2b' -stroke '#5c3a17' -strokewidth 1 -draw 'rectangle 5,3 20,29' \
    -fill '#b07a42' -stroke none -draw 'polygon 6,4 16,7 16,30 6,28' \
    -fill '#f2d46b' -draw 'circle 14,17 15,17' \
    -stroke '#1e7a34' -strokewidth 3 -draw 'line 17,17 26,17' \
    -stroke none -fill '#1e7a34' -draw 'polygon 24,11 31,17 24,23' \
    "$out/exit.png"
echo "written: $out/bg.jpg $out/start.png $out/exit.png"
