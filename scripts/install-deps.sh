#!/usr/bin/env bash
# Installs the Debian packages that building (and, with "test", testing or
# benchmarking) needs, only when some are missing. Safe to run again.
set -euo pipefail
build_pkgs=(g++ cmake make pkg-config libncurses-dev libtelnet-dev libgnutls28-dev)
test_pkgs=(libgtest-dev libgmock-dev python3 python3-pyte python3-pexpect inetutils-telnet
           faketime libfaketime dpkg-dev ngircd openssl clang-format-14)
bench_pkgs=(libbenchmark-dev ngircd)
fuzz_pkgs=(clang)

pkgs=("${build_pkgs[@]}")
case "${1:-build}" in
  test) pkgs+=("${test_pkgs[@]}") ;;
  bench) pkgs+=("${test_pkgs[@]}" "${bench_pkgs[@]}") ;;
  fuzz) pkgs+=("${test_pkgs[@]}" "${fuzz_pkgs[@]}") ;;
esac

missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
