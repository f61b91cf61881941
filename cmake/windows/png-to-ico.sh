#!/bin/sh
# png-to-ico.sh <in.png> <out.ico>: an icon file holding one 256x256 PNG image, the form the
# shell takes for large icons since Windows Vista (a PNG image inside is stored as it is).
set -eu
size=$(wc -c < "$1")
le32() { printf "\\$(printf %03o $(($1 & 255)))\\$(printf %03o $((($1 >> 8) & 255)))\\$(printf %03o $((($1 >> 16) & 255)))\\$(printf %03o $((($1 >> 24) & 255)))"; }
{
  # ICONDIR: reserved, type 1 (icon), one image.
  printf '\000\000\001\000\001\000'
  # ICONDIRENTRY: width and height 0 (256), no palette, reserved, 1 plane, 32 bits a pixel,
  # the image's size, its offset (6 + 16).
  printf '\000\000\000\000\001\000\040\000'
  le32 "$size"
  le32 22
  cat "$1"
} > "$2.tmp"
mv "$2.tmp" "$2"
