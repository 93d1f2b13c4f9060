#!/usr/bin/env bash
# Starts a local session in a scratch copy of the demo door directory, so the
# demo never leaves node files in the repository.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
dir=$(mktemp -d /tmp/gabline-demo.XXXXXX)
cp -r "$top/demo/." "$dir/"
cd "$dir"
echo "Demo door directory: $dir"
exec "$top/build/gabline" LOCAL
