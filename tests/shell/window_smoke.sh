#!/usr/bin/env bash
# Starts the real window under Xvfb with a fresh data folder. The embedded
# page asks platform_info at start-up; the probe prints that answer and
# quits. Then the program itself, started where "projects" is a file, must
# fail with exit status 101 and the setup-failure message.
set -uo pipefail
quelb=$1
probe=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

out=$(XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" \
  timeout 90 xvfb-run -a "$probe" answer platform_info 2>"$work/err")
status=$?
expected='platform_info {"ok":true,"value":{"os":"linux","mobile":false,"browser":true,"localCli":true,"reveal":true,"pickToSave":false}}'
if [ $status -ne 0 ] || [ "$out" != "$expected" ]; then
  echo "window smoke: exit $status, output: $out"; cat "$work/err"; exit 1
fi
[ -d "$work/data/com.tarnel.quelb/projects" ] || { echo "no projects folder"; exit 1; }

# A page script that replaces JSON.stringify, String.prototype.slice,
# Reflect.apply, the message handler's postMessage and an Object.prototype
# "key" setter still calls through the bridge and never sees its key; the
# page has its style sheet by then.
# A 3 x 2 PNG in the projects folder is streamed to the page.
picture="$work/data/com.tarnel.quelb/projects/probe picture.png"
base64 -d > "$picture" <<'PNG'
iVBORw0KGgoAAAANSUhEUgAAAAMAAAACCAIAAAASFvFNAAAAEElEQVR4nGMQUDCAIAY4CwAV1AJBNIRtCgAAAABJRU5ErkJggg==
PNG
out=$(XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" \
  timeout 90 xvfb-run -a "$probe" key "$picture" 2>"$work/err")
if [ "$out" != 'key {"answered":"linux","leaked":false,"background":"rgb(9, 9, 11)","width":3}' ]; then
  echo "bridge key: $out"; cat "$work/err"; exit 1
fi
[ -f "$work/data/com.tarnel.quelb/jobs.sqlite3" ] || { echo "no job database"; exit 1; }

mkdir -p "$work/bad/com.tarnel.quelb"
echo "file" > "$work/bad/com.tarnel.quelb/projects"
XDG_DATA_HOME="$work/bad" XDG_CACHE_HOME="$work/cache" \
  timeout 90 xvfb-run -a "$quelb" >/dev/null 2>"$work/err2"
status=$?
message="Failed to setup app: cannot create $work/bad/com.tarnel.quelb/projects"
if [ $status -ne 101 ] || ! grep -qxF "$message" "$work/err2"; then
  echo "setup failure: exit $status, stderr:"; cat "$work/err2"; exit 1
fi
# Without a display the application cannot be built.
env -u DISPLAY -u WAYLAND_DISPLAY XDG_DATA_HOME="$work/data" "$quelb" >/dev/null 2>"$work/err3"
status=$?
if [ $status -ne 101 ] || ! grep -q "^error while running quelb: " "$work/err3"; then
  echo "no display: exit $status, stderr:"; cat "$work/err3"; exit 1
fi
echo "window smoke: ok"
