#!/usr/bin/env bash
# The real window under Xvfb shows the books home screen: a few books are
# made through the test host, then the window starts on the same data folder;
# its page must ask list_projects and receive the books, and a picture of the
# window is kept as a test artifact.
set -uo pipefail
probe=$1
testhost=$2
artifacts=$3
work=$(mktemp -d)
host_pid=
trap '[ -n "$host_pid" ] && kill "$host_pid" 2>/dev/null; rm -rf "$work"' EXIT
. "$(dirname "$0")/host_lib.sh"
for name in "Ocean Animals" "Cozy Cats" "Dinosaur Adventures"; do
  call create_project "{\"name\":\"$name\"}" > /dev/null || { echo "could not create $name"; cat "$work/host.err"; exit 1; }
done
stop_host

mkdir -p "$artifacts"
shot="$artifacts/window-home.png"
rm -f "$shot"
out=$(XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" \
  timeout 90 xvfb-run -a -s "-screen 0 1600x1000x24" "$probe" answer list_projects "$shot" 2>"$work/err")
status=$?
if [ $status -ne 0 ]; then
  echo "window: exit $status"; cat "$work/err"; exit 1
fi
for name in "Ocean Animals" "Cozy Cats" "Dinosaur Adventures"; do
  grep -qF "\"name\":\"$name\"" <<<"$out" || { echo "the window's list lacks $name: $out"; exit 1; }
done
# A picture of the whole 1440 x 940 page, not an empty one.
[ -f "$shot" ] && [ "$(stat -c %s "$shot")" -gt 20000 ] || { echo "no usable screenshot"; cat "$work/err"; exit 1; }
[ "$(head -c 8 "$shot" | od -An -tx1 | tr -d ' \n')" = "89504e470d0a1a0a" ] || { echo "screenshot is not a PNG"; exit 1; }
echo "window home: ok"
