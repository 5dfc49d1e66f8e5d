#!/usr/bin/env bash
# The real window under Xvfb: a book renamed a moment before the window is
# closed is in its backup archive once the program has ended. A test host
# makes the book, chooses a backup folder and waits for the book's first
# archive; the window opens the book, the page types into its name and the
# window is asked to close at once, well inside the backup's quiet period.
set -uo pipefail
probe=$1
testhost=$2
work=$(mktemp -d)
host_pid=
trap '[ -n "$host_pid" ] && kill "$host_pid" 2>/dev/null; rm -rf "$work"' EXIT
. "$(dirname "$0")/host_lib.sh"
book_with_picture "Window Book"
backups="$work/backups"
call set_backup_folder "{\"folder\":\"$backups\"}" > /dev/null || { echo "could not choose the folder"; cat "$work/host.err"; exit 1; }
first="$backups/window-book__$id.zip"
for _ in $(seq 1 600); do
  [ -f "$first" ] && call backup_status '{}' | grep -q '"pending":0' && break
  sleep 0.1
done
[ -f "$first" ] || { echo "the first backup never came"; ls "$backups"; exit 1; }
stop_host

out=$(XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" \
  timeout 90 xvfb-run -a -s "-screen 0 1600x1000x24" "$probe" close "$id" 2>"$work/err")
status=$?
if [ $status -ne 0 ] || [ "$out" != $'page_preview ok\ntyped' ]; then
  echo "window: exit $status, output: $out"; cat "$work/err"; exit 1
fi
archive="$backups/window-book-closed__$id.zip"
[ -f "$archive" ] || { echo "no archive of the renamed book:"; ls "$backups"; cat "$work/err"; exit 1; }
unzip -p "$archive" project.json | grep -q '"name": *"Window Book Closed"' \
  || { echo "the archive misses the last rename"; unzip -p "$archive" project.json | head -c 400; exit 1; }
[ ! -e "$first" ] || { echo "the archive of the old name stayed"; exit 1; }
echo "window backup: ok"
