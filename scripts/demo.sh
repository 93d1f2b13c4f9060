#!/usr/bin/env bash
# Starts a local session (node 1) in the demo door directory and says how to
# open node 2 on the same directory from a second terminal, so a newcomer can
# chat with themself. The demo directory is one fixed place inside the build
# tree (<build>/demo-door), filled afresh on every run from the install
# template (template/) and the demo's own files over it (demo/: its
# configuration, a caller's DOOR.SYS for node 2, a companion), so the demo
# never leaves node files in the repository or scratch directories in /tmp;
# `make clean` removes it.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
dir="$build/demo-door"
rm -rf "$dir"
mkdir -p "$dir"
cp -r "$top/template/." "$dir/"
cp -r "$top/demo/." "$dir/"
cat <<TEXT
Demo door directory: $dir (kept; filled afresh by every 'make demo')

To chat with yourself, open a second terminal and start node 2 there:

    cd '$dir' && '$build/gabline' node2/GABLINE.CFG /FD

(add /UTF8 at the end if that terminal is UTF-8). Press Enter to start node 1 here.
TEXT
read -r _ || true
cd "$dir"
exec "$build/gabline" LOCAL
