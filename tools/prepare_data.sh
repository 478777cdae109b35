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
# The Big5 and GB code tables, from ICU's converters (never committed).
"$build/mvcodetab" write "$out/M4DB"
