#!/usr/bin/env bash
# The real window under Xvfb: closing it waits for the page's last save. A
# book is made through the test host; the window opens it, the page types
# into its name and the window is asked to close at once, inside the
# autosave's delay: the name must be on disk when the program has ended.
# Then, on a 1400 x 900 screen, the first window fits the screen.
set -uo pipefail
probe=$1
testhost=$2
work=$(mktemp -d)
host_pid=
trap '[ -n "$host_pid" ] && kill "$host_pid" 2>/dev/null; rm -rf "$work"' EXIT
. "$(dirname "$0")/host_lib.sh"
book_with_picture "Window Book"
stop_host

out=$(XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" \
  timeout 90 xvfb-run -a -s "-screen 0 1600x1000x24" "$probe" close "$id" 2>"$work/err")
status=$?
if [ $status -ne 0 ] || [ "$out" != $'page_preview ok\ntyped' ]; then
  echo "window: exit $status, output: $out"; cat "$work/err"; exit 1
fi
saved=$(find "$data/projects" -name project.json -exec grep -o '"name": *"Window Book[^"]*"' {} + | head -n 1)
case "$saved" in
  *'"Window Book Closed"') ;;
  *) echo "the name typed before closing was lost: $saved"; exit 1 ;;
esac

out=$(XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" \
  timeout 90 xvfb-run -a -s "-screen 0 1400x900x24" "$probe" size 2>"$work/err")
[ "$out" = "size 1400x900" ] || { echo "the first window on a 1400 x 900 screen: $out"; cat "$work/err"; exit 1; }
echo "window close: ok"
