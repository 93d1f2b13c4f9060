#!/usr/bin/env bash
# `make uninstall`: removes every file a list names (`make install` keeps
# the list of what it installed in <build>/installed-files.txt, with DESTDIR
# and PREFIX as they were), then the folders of ours it leaves empty, then
# the list. Door directories made from the template belong to the sysop and
# are never touched; neither is anything the sysop added beside our files.
#
# Usage: scripts/uninstall.sh <list of installed files>
set -euo pipefail
list=${1:?usage: uninstall.sh <list of installed files>}
if [ ! -f "$list" ]; then
  echo "uninstall: $list is missing: nothing was installed with make install from this" \
       "build directory (make uninstall needs the same BUILD as make install)" >&2
  exit 1
fi
# Runs a command on `path`: root's files need root (through sudo), the
# sysop's own prefix does not.
on_path() {
  local path=$1
  shift
  if [ -w "$(dirname "$path")" ] || [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}
removed=0
while IFS= read -r path; do
  [ -n "$path" ] || continue
  if [ -e "$path" ] || [ -L "$path" ]; then
    on_path "$path" rm -f -- "$path"
    removed=$((removed + 1))
  fi
done <"$list"
# Our own folders, deepest first, where they are empty now.
while IFS= read -r path; do
  dir=$(dirname "$path")
  while :; do
    case "$dir" in
      */share/gabline | */share/gabline/* | */share/doc/gabline) ;;
      *) break ;;
    esac
    [ -d "$dir" ] && [ -z "$(ls -A "$dir")" ] || break
    on_path "$dir" rmdir -- "$dir"
    dir=$(dirname "$dir")
  done
done < <(sort -r "$list")
rm -f -- "$list"
echo "uninstall: removed the $removed installed files that $list named"
