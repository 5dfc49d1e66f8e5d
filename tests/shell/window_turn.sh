#!/usr/bin/env bash
# The real window under Xvfb is told to end by SIGTERM, as a desktop's
# log-out tells it, while an assistant turn waits for the model: the window
# closes as its close button closes it, and the turn is saved in its
# conversation with the error that says so.
set -uo pipefail
probe=$1
testhost=$2
work=$(mktemp -d)
host_pid=
trap '[ -n "$host_pid" ] && kill "$host_pid" 2>/dev/null; rm -rf "$work"' EXIT
. "$(dirname "$0")/host_lib.sh"
book=$(call create_project '{"name":"Turn Book"}') || { echo "could not create the book"; cat "$work/host.err"; exit 1; }
id=$(grep -o '"id":"[^"]*"' <<<"$book" | head -n 1 | cut -d'"' -f4)
call save_settings '{"patch":{"openaiKey":"sk-test-window","textProvider":"open-ai","textSource":"provider"}}' \
  > /dev/null || { echo "could not save the settings"; cat "$work/host.err"; exit 1; }
stop_host

out=$(XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" \
  timeout 90 xvfb-run -a "$probe" turn "$id" 2>"$work/err")
status=$?
if [ $status -ne 0 ] || [ "$out" != "asked" ]; then
  echo "window: exit $status, output: $out"; cat "$work/err"; exit 1
fi
session="$data/projects/$id/agent/sessions/s1.json"
[ -f "$session" ] || { echo "the turn was not saved"; cat "$work/err"; exit 1; }
python3 - "$session" <<'PY' || exit 1
import json, sys
messages = json.load(open(sys.argv[1]))["messages"]
error = messages[-1]["error"] if messages else None
if [m["role"] for m in messages] != ["user", "assistant"] or error != "The program was closed while this turn was running.":
    sys.exit("the saved turn: %r" % messages)
PY
echo "window turn: ok"
