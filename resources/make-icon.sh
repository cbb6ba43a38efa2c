#!/usr/bin/env bash
# Draws the program's icon (a sheet of vellum with a red seal) with ImageMagick and packs
# it into vellumor.ico at the sizes Windows asks for. Run it after changing the drawing.
set -eu
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

convert -size 256x256 xc:none \
    -fill '#00000030' -draw 'roundrectangle 50,22 214,246 14,14' \
    -fill '#f6ecd2' -stroke '#8a6d3b' -strokewidth 6 \
    -draw 'path "M 40,16 L 170,16 L 214,60 L 214,236 L 40,236 Z"' \
    -fill '#e2d2a8' -draw 'path "M 170,16 L 170,60 L 214,60 Z"' \
    -stroke '#8a6d3b' -strokewidth 8 -fill none \
    -draw 'line 68,74 150,74' -draw 'line 68,106 186,106' -draw 'line 68,138 186,138' \
    -draw 'line 68,170 120,170' \
    -stroke '#7a1010' -strokewidth 6 -fill '#c0282d' -draw 'circle 172,196 172,244' \
    -stroke '#fbe9e0' -strokewidth 12 -fill none \
    -draw 'path "M 148,198 L 166,216 L 198,178"' \
    -depth 8 "$work/icon-256.png"

for size in 16 20 24 32 40 48 64 128; do
    convert "$work/icon-256.png" -filter Lanczos -resize ${size}x${size} "$work/icon-$size.png"
done
convert "$work/icon-16.png" "$work/icon-20.png" "$work/icon-24.png" "$work/icon-32.png" \
    "$work/icon-40.png" "$work/icon-48.png" "$work/icon-64.png" "$work/icon-128.png" \
    "$work/icon-256.png" -depth 8 vellumor.ico
echo "wrote $(pwd)/vellumor.ico"
