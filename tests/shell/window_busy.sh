#!/usr/bin/env bash
# Another process holds the book catalog locked while the real window starts
# under Xvfb. The page's list_projects then waits for the lock on the
# window's command thread; meanwhile a service call and a task command from
# the page must still answer within moments, and the second list_projects
# must not have overtaken the first.
set -uo pipefail
probe=$1
work=$(mktemp -d)
locker=
trap 'exec 3>&-; [ -n "$locker" ] && kill "$locker" 2>/dev/null; rm -rf "$work"' EXIT
projects="$work/data/com.tarnel.quelb/projects"
mkdir -p "$projects"
db="$projects/.library.sqlite3"
sqlite3 "$db" "CREATE TABLE held(x);" || exit 1
# The locker reads its statements from a pipe that this script keeps open.
mkfifo "$work/statements"
sqlite3 "$db" < "$work/statements" > /dev/null &
locker=$!
exec 3> "$work/statements"
# The lock waits out the checks below, which hold the catalog for a moment
# each, rather than failing on one of them.
echo ".timeout 600000" >&3
echo "BEGIN EXCLUSIVE;" >&3
while sqlite3 "$db" "SELECT count(*) FROM held;" >/dev/null 2>&1; do
  kill -0 "$locker" 2>/dev/null || { echo "the catalog could not be locked"; exit 1; }
  sleep 0.1
done

out=$(XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" \
  timeout 90 xvfb-run -a "$probe" busy 2>"$work/err")
status=$?
if [ $status -ne 0 ]; then
  echo "window: exit $status, output: $out"; cat "$work/err"; exit 1
fi
json=${out#busy }
check() { python3 -c "import json,sys; r=json.loads(sys.argv[1]); sys.exit(0 if ($2) else 1)" "$json" || { echo "failed: $1: $json"; exit 1; }; }
check "the opener answered its refusal" 'r["refusal"] == "the address is not allowed: https://evil.test/"'
check "the service answered within 3 s" 'r["serviceMs"] < 3000'
check "the unknown command was refused" 'r["unknown"] == "command no_such_command not found"'
check "the event arrived" 'r["event"] == {"probe": True}'
check "all of it within 5 s" 'r["totalMs"] < 5000'
check "list_projects waited for the lock" 'r["listedMeanwhile"] is False'
echo "window busy catalog: ok ($json)"
