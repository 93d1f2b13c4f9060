#!/bin/sh
# The layers of the code, checked from the includes: a file of a folder may
# include headers of its own folder and of the folders below it, never of a
# folder above it. From the bottom:
#
#   0 terminal   pure terminal logic; includes nothing of ours
#   1 sys        the operating system behind small interfaces
#   2 settings   the settings files (INI reader, key tables, GABLINE.INI)
#   3 session    the door's shared state and its logs
#   4 dropfiles, display (side by side: neither includes the other)
#   5 door       the door kit
#   6 nodes      the node files: what the nodes say to each other
#   7 chat, bridge, monitor (side by side: none includes another)
#   9 program    the program's entry (main.cc): it stands on every folder
#
# The test support goes with the layer it builds on: tests/support/test_door.h
# (a door on doubles) with session, the doubles of sys/'s interfaces (a fake
# clock, caller line and console, ...) with sys, the rest (temporary
# directories, test names, byte fixtures) with terminal, since it includes
# nothing of ours.
# fuzz/, bench/ and tests/ outside the support sit on top and are not
# checked.
#
# Also: the operating system's headers (poll.h, termios.h, fcntl.h,
# unistd.h, signal.h, dirent.h, netdb.h, sys/*.h, netinet/*.h, arpa/*.h,
# ...) appear in production code only in sys/'s source files (.cc) and in
# the program's entry (program/main.cc); tests may use them. No header of
# ours, sys/'s own interfaces among them, includes one or names the
# system's types (uid_t, gid_t, mode_t, pid_t, dev_t, ino_t, off_t, ssize_t)
# or its file-type macros (S_ISREG, S_ISSOCK, ...): the floors above sys/
# speak the program's own types, so they could be built for another system.
# Test support, benchmarks and fuzz targets are exempt.
# And what can be waited on stays an opaque handle above sys/: its
# descriptor (sys/descriptor_handle.h) is sys/'s own, tests aside.
#
# Usage: scripts/check-layers.sh [source root]. Exit 1 with one line per
# offending include.
root=${1:-$(dirname "$0")/..}
cd "$root" || exit 2

rank() {
  case "$1" in
    program/*) echo 9 ;;  # the program's entry stands on everything
    tests/support/test_door.*) echo 3 ;;
    tests/support/temp_dir.*|tests/support/param_names.h|tests/support/byte_fixtures.*) echo 0 ;;
    tests/support/*) echo 1 ;;
    terminal/*) echo 0 ;;
    sys/*) echo 1 ;;
    settings/*) echo 2 ;;
    session/*) echo 3 ;;
    dropfiles/*|display/*) echo 4 ;;
    door/*) echo 5 ;;
    nodes/*) echo 6 ;;
    chat/*|bridge/*|monitor/*) echo 7 ;;
    *) echo "" ;;
  esac
}

folder() { echo "${1%%/*}"; }

# The operating system's headers, as an include line names them.
os_include='^[[:space:]]*#[[:space:]]*include[[:space:]]*<\(\(poll\|termios\|fcntl\|unistd\|signal\|dirent\|netdb\|pwd\|grp\|pty\|langinfo\|dlfcn\|syslog\|ifaddrs\)\.h\|\(sys\|netinet\|arpa\|linux\|net\)/\)'
# The system's types and file-type macros, as words of code (a comment
# may name them).
os_names='\b\(uid_t\|gid_t\|mode_t\|pid_t\|dev_t\|ino_t\|off_t\|ssize_t\|S_IS[A-Z]*\)\b'

status=0
for dir in terminal sys settings session dropfiles display door nodes chat bridge monitor program; do
  [ -d "$dir" ] || continue
  for file in "$dir"/*.cc "$dir"/*.h; do
    [ -f "$file" ] || continue
    own=$(rank "$file")
    grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" |
      sed 's/^\([0-9]*\):.*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1 \2/' |
      while read -r line header; do
        theirs=$(rank "$header")
        [ -n "$theirs" ] || continue
        if [ "$theirs" -gt "$own" ] ||
           { [ "$theirs" -eq "$own" ] && [ "$(folder "$header")" != "$dir" ] &&
             [ "${header#tests/support/}" = "$header" ]; }; then
          echo "$file:$line: includes \"$header\" from a layer above or beside $dir/"
          echo fail
        fi
      done
    case "$file" in
      *_test.cc|*_test_support.h|*_test_util.h|*_test.h|program/main.cc) continue ;;
    esac
    if [ "$dir" != sys ]; then
      grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"sys/descriptor_handle\.h"' "$file" |
        while IFS=: read -r line text; do
          echo "$file:$line: a wait handle's descriptor outside sys/: $text"
          echo fail
        done
    fi
    case "$file" in
      *.h)
        grep -n "$os_include" "$file" |
          while IFS=: read -r line text; do
            echo "$file:$line: the operating system's header in a header (keep it in a .cc of sys/): $text"
            echo fail
          done
        sed 's://.*$::' "$file" | grep -n "$os_names" |
          while IFS=: read -r line text; do
            echo "$file:$line: the operating system's type or macro in a header (use the program's own): $text"
            echo fail
          done
        continue ;;
    esac
    [ "$dir" = sys ] && continue
    grep -n "$os_include" "$file" |
      while IFS=: read -r line text; do
        echo "$file:$line: the operating system's header outside sys/: $text"
        echo fail
      done
  done
done | {
  failed=0
  while read -r out; do
    if [ "$out" = fail ]; then failed=1; else echo "$out"; fi
  done
  [ $failed -eq 0 ] || { echo "check-layers: includes break the layers (see above)"; exit 1; }
  echo "check-layers: every include goes down the layers"
}
