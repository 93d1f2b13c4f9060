#!/usr/bin/env bash
# The build cannot be green without its tests: a build directory configured
# the way `make demo` configures it on a machine without GoogleTest (here:
# with GoogleTest hidden from CMake) is given to the configure step of
# `make test`, which must then list the end-to-end tests. Only configures,
# never builds: the check costs a few seconds.
#
# Usage: scripts/check-test-configure.sh <scratch build directory>
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
scratch=${1:?usage: check-test-configure.sh <scratch build directory>}
rm -rf "$scratch"
trap 'rm -rf "$scratch"' EXIT
fail() { echo "test-configure check: $*" >&2; exit 1; }

"$top/scripts/configure.sh" "$scratch" build -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
  >"$scratch.log" 2>&1 || { cat "$scratch.log"; fail "the configure of make demo failed"; }
if (cd "$scratch" && ctest -N) | grep -q ' e2e\.'; then
  fail "GoogleTest was hidden, yet the end-to-end tests were configured: the check proves nothing"
fi
"$top/scripts/configure.sh" "$scratch" test >"$scratch.log" 2>&1 ||
  { cat "$scratch.log"; fail "the configure of make test failed on the directory of make demo"; }
listed=$(cd "$scratch" && ctest -N)
grep -q ' e2e\.' <<<"$listed" ||
  fail "after make test's configure the end-to-end tests are not listed: $listed"
rm -f "$scratch.log"
echo "test-configure check: a directory configured by make demo gets every test from make test" \
     "($(grep -c ' e2e\.' <<<"$listed") end-to-end tests listed)"
