#!/usr/bin/env bash
# The real window under Xvfb opens a book: a book with one imported picture is
# made through the test host, then the window starts on the same data folder
# and opens it; its page must ask the back end for the page's thumbnail and
# get it, and a picture of the window is kept as a test artifact.
set -uo pipefail
probe=$1
testhost=$2
artifacts=$3
work=$(mktemp -d)
host_pid=
trap '[ -n "$host_pid" ] && kill "$host_pid" 2>/dev/null; rm -rf "$work"' EXIT
. "$(dirname "$0")/host_lib.sh"
# A 120 x 150 picture: white with a blue square.
echo 'iVBORw0KGgoAAAANSUhEUgAAAHgAAACWCAIAAACaSNt3AAABnElEQVR4nO3QgUkgQBAEQZMxMsP/IDSF42F7V6xmAhjq41tJH9sH/kqgo0BHgY4CHQU6CnQU6CjQUaCjQEeBjgIdBToKdBToKNBRoKNAR4GOAh0FOgp0FOgo0FGgo0BHgY4CHQU6CnQU6CjQUaCjQEeBjgIdNQv9+fXvd22OAjRo0O+tw4E+ujkK0KBBv7cOB/ro5ihAgwb93joc6KObowANGvR763Cgj26OAjRo0O+tw4E+ujkK0KBBv7cOB/ro5ihAgwb93joc6KObowANGvR763Cgj26OAjRo0O+tw4E+ujkK0KBBv7cOB/ro5ihAgwb93joc6KObowANGvR763Cgj26OAjRo0O+tw4E+ujkK0KBBv7cOB/ro5ihAgwb93joc6KObowANGvR763Cgj26OAjRo0O+tw4E+ujkK0KBBv7cOB/ro5ihAgwat/wh0FOgo0FGgo0BHgY4CHQU6CnQU6CjQUaCjQEeBjgIdBToKdBToKNBRoKNAR4GOAh0FOgp0FOgo0FGgo0BHgY4CHQU6CnQU6CjQUaCjfgD7Oo1w7oIbUwAAAABJRU5ErkJggg==' | base64 -d > "$work/Blue Square.png"
book=$(call create_project '{"name":"Window Book"}') || { echo "could not create the book"; cat "$work/host.err"; exit 1; }
id=$(grep -o '"id":"[^"]*"' <<<"$book" | head -n 1 | cut -d'"' -f4)
call add_pages "{\"id\":\"$id\",\"paths\":[\"$work/Blue Square.png\"]}" > "$work/added" \
  || { echo "could not add the picture"; cat "$work/host.err"; exit 1; }
grep -qF '"name":"Blue Square"' "$work/added" || { echo "the picture is not a page: $(cat "$work/added")"; exit 1; }
stop_host

mkdir -p "$artifacts"
shot="$artifacts/window-book.png"
rm -f "$shot"
out=$(XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" \
  timeout 90 xvfb-run -a -s "-screen 0 1600x1000x24" "$probe" book "$id" "$shot" 2>"$work/err")
status=$?
if [ $status -ne 0 ]; then
  echo "window: exit $status"; cat "$work/err"; exit 1
fi
[ "$out" = "page_preview ok" ] || { echo "the window's thumbnail: $out"; cat "$work/err"; exit 1; }
[ -f "$shot" ] && [ "$(stat -c %s "$shot")" -gt 20000 ] || { echo "no usable screenshot"; cat "$work/err"; exit 1; }
[ "$(head -c 8 "$shot" | od -An -tx1 | tr -d ' \n')" = "89504e470d0a1a0a" ] || { echo "screenshot is not a PNG"; exit 1; }
echo "window book: ok"
