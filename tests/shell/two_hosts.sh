#!/usr/bin/env bash
# Two copies of the program on one data folder: the second test host must
# refuse to start, say so on standard error and leave every file as it was
# (the keys in "settings.json" included). A first copy that dies without
# cleaning up leaves the folder free for the next start.
set -uo pipefail
host=$1
work=$(mktemp -d)
first=
trap '[ -n "$first" ] && kill -9 "$first" 2>/dev/null; rm -rf "$work"' EXIT
data="$work/data"
mkdir -p "$data"
printf '{"openaiKey":"sk-two-hosts"}' > "$data/settings.json"
chmod 600 "$data/settings.json"

start_first() {
  "$host" --app-data "$data" --port 0 >"$work/out1" 2>"$work/err1" &
  first=$!
  until grep -q '^http://127.0.0.1' "$work/out1"; do
    kill -0 "$first" 2>/dev/null || { echo "the first host did not start"; cat "$work/err1"; exit 1; }
    sleep 0.1
  done
}

start_first
before=$(cd "$data" && find . -type f -exec sha256sum {} + | sort)
timeout 30 "$host" --app-data "$data" --port 0 >"$work/out2" 2>"$work/err2"
status=$?
message="Failed to setup app: Folvyn is already running with the data folder $data. Use the open window, or close it before starting Folvyn again."
if [ $status -ne 101 ] || ! grep -qxF "$message" "$work/err2" || [ -s "$work/out2" ]; then
  echo "second host: exit $status, stdout: $(cat "$work/out2"), stderr:"; cat "$work/err2"; exit 1
fi
after=$(cd "$data" && find . -type f -exec sha256sum {} + | sort)
if [ "$before" != "$after" ]; then
  echo "the second host touched the folder"; diff <(echo "$before") <(echo "$after"); exit 1
fi
[ "$(cat "$data/settings.json")" = '{"openaiKey":"sk-two-hosts"}' ] || { echo "the keys are gone"; exit 1; }

# A crash releases the folder.
kill -9 "$first"; wait "$first" 2>/dev/null; first=
start_first
echo "two hosts: ok"
