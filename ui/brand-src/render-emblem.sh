#!/usr/bin/env bash
# Renders emblem.svg to the 128 x 128 RGBA page icon with headless Chromium.
set -euo pipefail
cd "$(dirname "$0")"
out=$(mktemp -d)
chromium --headless --no-sandbox --disable-gpu --hide-scrollbars --window-size=128,128 \
  --default-background-color=00000000 --screenshot="$out/emblem.png" "file://$PWD/emblem.html" 2>/dev/null
cp "$out/emblem.png" ../public/favicon.png
cp "$out/emblem.png" ../public/app-icon.png
rm -rf "$out"
