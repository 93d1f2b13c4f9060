#!/usr/bin/env bash
# Installs the Debian packages that building (and, with "test", "package",
# "bench" or "fuzz", testing, packaging, benchmarking or fuzzing) needs, only
# when some are missing. Safe to run again, and safe to run twice at once
# (make -j with several targets): the second waits for the first.
#
# The required packages are installed together; an optional one (the pinned
# formatter, which only some Debian releases carry) is installed on its own
# afterwards, so a name this system's package lists do not know never keeps
# the others from being installed.
set -euo pipefail
build_pkgs=(g++ cmake make pkg-config libncurses-dev libtelnet-dev libgnutls28-dev)
# What `make package` needs beyond the build: dpkg-shlibdeps for the Depends
# line, and file, with which CPack finds the programs to inspect.
package_pkgs=(dpkg-dev file)
test_pkgs=(libgtest-dev libgmock-dev python3 python3-pyte python3-pexpect inetutils-telnet
           faketime libfaketime ngircd openssl "${package_pkgs[@]}")
# Without it the format check says it is skipped; Debian 12 has it, 13 does not.
test_optional_pkgs=(clang-format-14)
bench_pkgs=(libbenchmark-dev ngircd)
fuzz_pkgs=(clang)

pkgs=("${build_pkgs[@]}")
optional=()
case "${1:-build}" in
  build) ;;
  package) pkgs+=("${package_pkgs[@]}") ;;
  test) pkgs+=("${test_pkgs[@]}"); optional+=("${test_optional_pkgs[@]}") ;;
  bench) pkgs+=("${test_pkgs[@]}" "${bench_pkgs[@]}"); optional+=("${test_optional_pkgs[@]}") ;;
  fuzz) pkgs+=("${test_pkgs[@]}" "${fuzz_pkgs[@]}"); optional+=("${test_optional_pkgs[@]}") ;;
  *) echo "install-deps.sh: unknown set '$1' (build, package, test, bench or fuzz)" >&2; exit 2 ;;
esac

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }
missing_of() {
  local p
  for p in "$@"; do installed "$p" || echo "$p"; done
}
known() { apt-cache show "$1" >/dev/null 2>&1; }
# The optional packages still missing that this system's package lists know.
installable_optional() {
  local p
  for p in $(missing_of "${optional[@]}"); do
    if known "$p"; then echo "$p"; else echo "install-deps: $p is not in this system's package lists; going on without it" >&2; fi
  done
}

mapfile -t missing < <(missing_of "${pkgs[@]}")
mapfile -t missing_optional < <(missing_of "${optional[@]}")
[ ${#missing[@]} -eq 0 ] && [ ${#missing_optional[@]} -eq 0 ] && exit 0

# One installer at a time: two makes at once must not both run apt-get, and
# the second one finds what the first installed. apt itself waits for the
# dpkg lock rather than failing while another installer holds it.
if exec 9>>"${TMPDIR:-/tmp}/gabline-install-deps.$(id -u).lock"; then flock 9; fi
apt=(apt-get -o DPkg::Lock::Timeout=600)
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"

mapfile -t missing < <(missing_of "${pkgs[@]}")
if [ ${#missing[@]} -gt 0 ]; then
  $sudo "${apt[@]}" update -qq
  echo "Installing: ${missing[*]}"
  DEBIAN_FRONTEND=noninteractive $sudo "${apt[@]}" install -y -qq "${missing[@]}"
fi
mapfile -t missing_optional < <(installable_optional)
for p in "${missing_optional[@]}"; do
  echo "Installing (optional): $p"
  DEBIAN_FRONTEND=noninteractive $sudo "${apt[@]}" install -y -qq "$p" ||
    echo "install-deps: $p could not be installed; going on without it"
done
