#!/usr/bin/env bash
# The real window under Xvfb: a rename whose save fails (the probe refuses
# every save as a full disk does) is not lost at close without a word. The
# header says the book is not saved and why; asked to close, the window asks
# first, naming the book and the reason, and stays open on "no". Once saves
# go through, the next close sends the rename and the window closes.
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
  timeout 120 xvfb-run -a -s "-screen 0 1600x1000x24" "$probe" unsaved "$id" 2>"$work/err")
status=$?
fail() { echo "$1"; echo "exit $status, output:"; echo "$out"; cat "$work/err"; exit 1; }
[ $status -eq 0 ] || fail "the window did not end well"
grep -qx 'header Not saved: Database or disk is full\..*' <<<"$out" || fail "the header did not say the book is not saved"
grep -q '^asked The last changes to .*Window Book Closed.* are not saved: Database or disk is full .*Close the window anyway?' <<<"$out" \
  || fail "the window did not ask before closing"
grep -qx 'kept open' <<<"$out" || fail "the window did not stay open"
saved=$(find "$data/projects" -name project.json -exec grep -o '"name": *"Window Book[^"]*"' {} + | head -n 1)
case "$saved" in
  *'"Window Book Closed"') ;;
  *) echo "the rename was lost at the second close: $saved"; exit 1 ;;
esac
echo "window unsaved: ok"
