#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Packs square PNG pictures into one Windows .ico file, each kept as PNG (as
# Windows takes them since Vista). Usage: make_ico.sh OUT.ico SIZE:FILE.png...
set -e
out=$1
shift
# little-endian numbers as octal escapes for printf
le16() { printf "\\$(printf %03o $(($1 & 255)))\\$(printf %03o $(($1 >> 8 & 255)))"; }
le32() { le16 $(($1 & 65535)); le16 $(($1 >> 16 & 65535)); }
count=$#
tmp="$out.part"
{
  le16 0; le16 1; le16 "$count"
  offset=$((6 + 16 * count))
  for entry in "$@"; do
    size=${entry%%:*}
    file=${entry#*:}
    [ -f "$file" ] || { echo "make_ico.sh: no picture $file" >&2; exit 1; }
    bytes=$(wc -c < "$file")
    side=$((size >= 256 ? 0 : size))   # 0 stands for 256
    printf "\\$(printf %03o $side)\\$(printf %03o $side)\\000\\000"
    le16 1; le16 32; le32 "$bytes"; le32 "$offset"
    offset=$((offset + bytes))
  done
  for entry in "$@"; do cat "${entry#*:}"; done
} > "$tmp"
mv "$tmp" "$out"
