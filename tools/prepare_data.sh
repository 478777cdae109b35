#!/usr/bin/env bash
# Prepares the default data folder in BUILD/MirvakData: our own documents from
# data/, then whatever the data builders in tools/ make from open sources.
set -euo pipefail
build="${1:?usage: prepare_data.sh BUILD_FOLDER}"
top="$(cd "$(dirname "$0")/.." && pwd)"
out="$build/MirvakData"
mkdir -p "$out"
for sub in M4DB Help Text Fonts Pictures Flashcards Grades; do mkdir -p "$out/$sub"; done
if [ -d "$top/data" ]; then cp -R "$top/data/." "$out/"; fi

# Fonts. The pinyin font, Gentium Plus, is linked under the name the program
# looks for first; the bitmap fonts are built from Debian's WenQuanYi bitmap
# font and HanaMinB (once: delete the files to build them again).
gentium=/usr/share/fonts/truetype/gentiumplus/GentiumPlus-Regular.ttf
if [ -f "$gentium" ]; then
  mkdir -p "$out/Fonts/GentiumPlus-1.502"
  ln -sf "$gentium" "$out/Fonts/GentiumPlus-1.502/GentiumPlus-R.ttf"
fi
wqy=/usr/share/fonts/X11/misc/wenquanyi_12pt.pcf
if [ ! -f "$out/M4DB/hbf.mirvak" ]; then
  if [ -f "$wqy" ]; then "$build/mkbmfont" hbf "$out/M4DB" "$wqy"
  else echo "prepare_data: $wqy not found (package xfonts-wqy): no bitmap hanzi font"; fi
fi
hanamin=/usr/share/fonts/truetype/hanazono/HanaMinB.ttf
if [ ! -f "$out/Fonts/cjkxb128.bin" ] || [ ! -f "$out/Fonts/cjkxc128.bin" ]; then
  if [ -f "$hanamin" ]; then "$build/mkbmfont" ext "$out/Fonts" "$hanamin"
  else echo "prepare_data: $hanamin not found (package fonts-hanazono): no Extension B and C glyphs"; fi
fi

# The Big5 and GB code tables, from ICU's converters (never committed).
"$build/mvcodetab" write "$out/M4DB"
