#!/usr/bin/env bash
# Checks the Debian package `make package` built, without installing it: its
# control data, and that it holds the program, the manual page, the
# template door directory (and nothing of the demo), the copyright file and
# a bridge unit that names the packaged program, and no path of the build
# machine.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
top=$(cd "$(dirname "$0")/.." && pwd)
shopt -s nullglob
debs=("$build"/package/gabline_*.deb)
[ ${#debs[@]} -eq 1 ] || { echo "expected one gabline_*.deb in $build/package, found ${#debs[@]}"; exit 1; }
deb=${debs[0]}
fail() { echo "package check: $*" >&2; exit 1; }

info=$(dpkg-deb --info "$deb")
grep -q '^ Package: gabline$' <<<"$info" || fail "no 'Package: gabline' in the control data"
grep -q '^ Version: ' <<<"$info" || fail "no version in the control data"
grep -q '^ Depends: .*libncursesw' <<<"$info" || fail "the dependencies do not name ncursesw"
# GnuTLS is loaded by the bridge when it needs TLS, never linked.
grep -q '^ Recommends: .*libgnutls30' <<<"$info" || fail "the package does not recommend GnuTLS"
! grep -q '^ Depends: .*libgnutls' <<<"$info" || fail "the program is linked against GnuTLS"

contents=$(dpkg-deb --contents "$deb")
for path in ./usr/bin/gabline ./usr/share/man/man1/gabline.1 \
            ./usr/share/gabline/template/brief.ans ./usr/share/gabline/template/GABLINE.INI \
            ./usr/share/doc/gabline/copyright \
            ./usr/share/gabline/examples/synchronet/sbbs.cfg \
            ./usr/share/gabline/bridge/gabline-bridge.service \
            ./usr/share/gabline/bridge/BRIDGE.INI.example; do
  grep -q " $path\$" <<<"$contents" || fail "$path is missing"
done
grep -q -- '-rwxr-xr-x .* ./usr/bin/gabline$' <<<"$contents" || fail "usr/bin/gabline is not executable"
! grep -qiE ' ./usr/share/gabline/template/.*(\.cfg|door\.sys|\.art|/node[0-9])' <<<"$contents" ||
  fail "the template holds a file of the demo"
for path in "$build" "$top"; do
  ! grep -qF "$path" <<<"$contents" || fail "a build path ($path) is in the package's file list"
done
# The program itself carries no path of the build tree (no debug data, no
# run path).
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb --extract "$deb" "$unpacked"
! grep -qaF "$top" "$unpacked/usr/bin/gabline" || fail "usr/bin/gabline names the source tree $top"
grep -qx 'ExecStart=/usr/bin/gabline BRIDGE' "$unpacked/usr/share/gabline/bridge/gabline-bridge.service" ||
  fail "the bridge's unit does not run /usr/bin/gabline"
! grep -rqF /usr/local "$unpacked/usr/share/gabline" || fail "a packaged file names /usr/local"
echo "package check: $(basename "$deb") is complete"
