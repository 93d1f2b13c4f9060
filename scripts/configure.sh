#!/usr/bin/env bash
# Configures a build directory for one of the Makefile's rules, so that no
# rule ever builds on a configuration it did not ask for.
#
# Usage: scripts/configure.sh <build dir> build|test [cmake arguments...]
#   build  configures once: a directory that holds a complete configuration
#          is left as it is (the tests are added when GoogleTest is found).
#   test   configures every time, with the tests required: it fails, naming
#          the packages, when GoogleTest is missing, and it never keeps a
#          configuration that left the tests out (`make demo` before
#          `make test` on a machine without GoogleTest).
#
# A configure that fails leaves nothing behind that the next run would
# trust: its cache is removed, so the next `make` configures afresh. Two
# configures of one directory (two makes at once) take turns.
set -euo pipefail
build=${1:?usage: configure.sh <build dir> build|test [cmake arguments...]}
mode=${2:?usage: configure.sh <build dir> build|test [cmake arguments...]}
shift 2
top=$(cd "$(dirname "$0")/.." && pwd)

case "$mode" in
  build) mode_args=() ;;
  test) mode_args=(-DGABLINE_TESTS=ON -DCMAKE_DISABLE_FIND_PACKAGE_GTest=OFF) ;;
  *) echo "configure.sh: unknown mode '$mode' (build or test)" >&2; exit 2 ;;
esac

mkdir -p "$build"
# Written last by a configure that succeeded; its absence means "configure".
stamp="$build/.configured"
exec 9>"$build/.configure.lock"
flock 9

if [ "$mode" = build ] && [ -f "$stamp" ] && [ -f "$build/CMakeCache.txt" ]; then
  exit 0
fi
rm -f "$stamp"
status=0
cmake -S "$top" -B "$build" "${mode_args[@]}" "$@" || status=$?
if [ "$status" -eq 0 ]; then
  touch "$stamp"
  exit 0
fi
# The cache would keep what failed (a path, a NOTFOUND) for every later run;
# the logs in CMakeFiles stay for the sysop to read.
rm -f "$build/CMakeCache.txt"
echo "configure.sh: the configure of $build failed; its cache was removed, so the next" \
     "make configures afresh" >&2
exit "$status"
