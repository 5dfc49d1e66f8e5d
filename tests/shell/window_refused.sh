#!/usr/bin/env bash
# A second start while the program runs, 20 times in a row under Xvfb: a test
# host holds the data folder, and each start of the real window must show the
# "already running" message box, let its page send commands meanwhile, and
# end with exit status 101 once the box's OK is pressed, never by a signal;
# a SIGTERM while the box shows ends it the same way.
set -uo pipefail
probe=$1
testhost=$2
work=$(mktemp -d)
host_pid=
trap '[ -n "$host_pid" ] && kill "$host_pid" 2>/dev/null; rm -rf "$work"' EXIT
. "$(dirname "$0")/host_lib.sh"
[ -n "$url" ] || { echo "the first copy did not start"; cat "$work/host.err"; exit 1; }

cat > "$work/starts.sh" <<'STARTS'
set -uo pipefail
probe=$1 work=$2 data=$3
message="Folvyn is already running with the data folder $data. Use the open window, or close it before starting Folvyn again."
for run in $(seq 1 20); do
  XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" timeout 60 "$probe" refused >"$work/out" 2>"$work/err"
  status=$?
  if [ $status -gt 128 ] && [ $status -ne 124 ]; then
    echo "start $run died by signal $((status - 128))"; cat "$work/err"; exit 1
  fi
  if [ $status -ne 101 ] || [ "$(cat "$work/out")" != "box $message" ] \
     || ! grep -qxF "Failed to setup app: $message" "$work/err"; then
    echo "start $run: exit $status, output: $(cat "$work/out")"; cat "$work/err"; exit 1
  fi
done
# A log-out while the box shows ends the start as its OK does.
XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" timeout 60 "$probe" refused term >"$work/out" 2>"$work/err"
status=$?
if [ $status -ne 101 ] || [ "$(cat "$work/out")" != "box $message" ]; then
  echo "SIGTERM at the box: exit $status, output: $(cat "$work/out")"; cat "$work/err"; exit 1
fi
STARTS
xvfb-run -a bash "$work/starts.sh" "$probe" "$work" "$data" || exit 1
kill -0 "$host_pid" 2>/dev/null || { echo "the first copy ended"; exit 1; }
echo "window refused: ok"
