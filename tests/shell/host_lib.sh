# Sourced by the window tests: starts quelb-testhost on a fresh data folder
# below $work and defines `call <command> <json>`, which invokes a command
# through the host with its token. Sets $data (the window's data folder
# under XDG_DATA_HOME=$work/data) and $host_pid; `stop_host` ends the host.
data="$work/data/com.tarnel.quelb"
"$testhost" --app-data "$data" --home "$work/home" > "$work/host.out" 2>"$work/host.err" &
host_pid=$!
# Its first line is the address; a host that ends before writing it leaves
# $url empty, and the first call fails.
while [ ! -s "$work/host.out" ] && kill -0 "$host_pid" 2>/dev/null; do
  sleep 0.1
done
url=$(head -n 1 "$work/host.out")
base=${url%%/\?*}
token=${url##*token=}
call() {
  curl -sf -X POST -H "X-Folvyn-Token: $token" -H "Content-Type: application/json" --data "$2" "$base/__folvyn/invoke/$1"
}
stop_host() {
  kill "$host_pid"
  wait "$host_pid" 2>/dev/null
  host_pid=
}
# Makes a book named $1 with one small picture as its page; sets $id.
book_with_picture() {
  local book
  book=$(call create_project "{\"name\":\"$1\"}") || { echo "could not create the book"; cat "$work/host.err"; exit 1; }
  id=$(grep -o '"id":"[^"]*"' <<<"$book" | head -n 1 | cut -d'"' -f4)
  echo 'iVBORw0KGgoAAAANSUhEUgAAAAMAAAACCAIAAAASFvFNAAAAEElEQVR4nGMQUDCAIAY4CwAV1AJBNIRtCgAAAABJRU5ErkJggg==' | base64 -d > "$work/Dot.png"
  call add_pages "{\"id\":\"$id\",\"paths\":[\"$work/Dot.png\"]}" > /dev/null \
    || { echo "could not add the picture"; cat "$work/host.err"; exit 1; }
}
