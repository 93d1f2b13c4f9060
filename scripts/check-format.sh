#!/bin/sh
# The code as the repository's .clang-format lays it out, checked with one
# pinned clang-format (Debian's clang-format-14, installed with the test
# packages): another version lays some lines out differently, so it is not
# used. Without that version the check is skipped with a message (exit 77,
# CTest's "skipped"). To reformat: scripts/check-format.sh --fix
#
# Usage: scripts/check-format.sh [--fix] [source root]
fix=0
if [ "$1" = "--fix" ]; then fix=1; shift; fi
root=${1:-$(dirname "$0")/..}
cd "$root" || exit 2
tool=${GABLINE_CLANG_FORMAT:-clang-format-14}
if ! command -v "$tool" >/dev/null 2>&1; then
  echo "check-format: skipped: $tool is not installed (scripts/install-deps.sh test installs it)"
  exit 77
fi
files=$(find terminal sys settings session dropfiles display door chat bridge program tests bench fuzz \
          \( -name '*.cc' -o -name '*.h' \) -type f 2>/dev/null | sort)
if [ $fix -eq 1 ]; then
  echo "$files" | xargs "$tool" -i --style=file
  exit 0
fi
if echo "$files" | xargs "$tool" --dry-run --Werror --style=file 2>&1 | grep 'error:' |
   sed 's/:[0-9]*:[0-9]*: error:.*//' | sort -u | sed 's/^/not formatted: /' | grep .; then
  echo "check-format: files differ from .clang-format (scripts/check-format.sh --fix)"
  exit 1
fi
echo "check-format: every file is formatted"
