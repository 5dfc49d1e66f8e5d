#!/usr/bin/env bash
# Start-up benchmark: time from launch to the first contentful paint of the
# program's window and of a minimal WebKitGTK window with one module script
# (the floor: mostly the web process's start), best of several runs each,
# alternated in one Xvfb session, and their ratio. The minimal window gets
# the renderer setting the program chooses (no DMA-BUF renderer without a
# GPU), so the floor is the fastest one.
# Usage: bench/first_paint.sh [build folder] [runs]
set -euo pipefail
build=${1:-build}
runs=${2:-5}
probe="$build/first_paint_probe"
[ -x "$probe" ] || { echo "build $probe first"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache"
xvfb-run -a -s "-screen 0 1600x1000x24" bash -c '
  probe=$1; runs=$2
  once() {
    local start end
    start=$(date +%s%3N)
    if [ "$1" = minimal ] && ! ls /dev/dri/renderD* >/dev/null 2>&1; then
      end=$(WEBKIT_DISABLE_DMABUF_RENDERER=1 timeout 60 "$probe" "$1" 2>/dev/null)
    else
      end=$(timeout 60 "$probe" "$1" 2>/dev/null)
    fi || { echo "$1: no paint" >&2; exit 1; }
    echo $((end - start))
  }
  once minimal >/dev/null; once app >/dev/null   # warm the disk cache
  best_min=999999; best_app=999999
  for _ in $(seq 1 "$runs"); do
    m=$(once minimal); a=$(once app)
    echo "run: minimal ${m} ms, app ${a} ms"
    [ "$m" -lt "$best_min" ] && best_min=$m
    [ "$a" -lt "$best_app" ] && best_app=$a
  done
  ratio=$(awk -v a="$best_app" -v m="$best_min" "BEGIN { printf \"%.2f\", a / m }")
  printf "%-28s %8s\n" "first contentful paint" "best ms"
  printf "%-28s %8d\n" "minimal WebKitGTK window" "$best_min"
  printf "%-28s %8d\n" "Folvyn window" "$best_app"
  printf "%-28s %8s\n" "ratio (goal <= 1.10)" "$ratio"
' bash "$probe" "$runs"
