#!/usr/bin/env bash
# `make bench`: the in-process costs (Google Benchmark), then the figures of
# real door processes at 100 nodes on pseudo terminals, with the floors and
# the IRC server measured in the same run, as one table; the key rows again
# with the whole run pinned to two cores (taskset -c 0,1); then the IRC
# bridge: a line from board to board through two linked servers.
# The doors run with the install template's GABLINE.INI (recent lines on):
# template/GABLINE.INI where the tree has one, else demo/GABLINE.INI.
#   bench/run_bench.sh BUILD_DIR [node_bench options, e.g. --quick]
set -euo pipefail
build="${1:?usage: run_bench.sh BUILD_DIR [options]}"
shift
build="$(cd "$build" && pwd)"
micro="$build/bench/gabline_bench"
nodes="$build/bench/node_bench"
shim="$build/bench/libbench_watch_shim.so"
source_dir="$(cd "$(dirname "$0")/.." && pwd)"
settings="$source_dir/template/GABLINE.INI"
[ -f "$settings" ] || settings="$source_dir/demo/GABLINE.INI"

json="$(mktemp /tmp/gabline-bench-json.XXXXXX)"
trap 'rm -f "$json"' EXIT

echo "== In-process costs"
"$micro" --benchmark_out="$json" --benchmark_out_format=json

# DeliverPublic to 99 present nodes, for the one table ("0/1": copies of
# ours in the usual directory, "10000/1" beside 10,000 unrelated files).
fanout() {
  /usr/bin/python3 - "$json" "$1" <<'PY'
import json, sys
data = json.load(open(sys.argv[1]))
for b in data["benchmarks"]:
    if b["name"] == "BM_DeliverPublic99/" + sys.argv[2] + "/min_time:0.500":
        t = b["real_time"]
        unit = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b["time_unit"]]
        print(f"{t * unit:.3f}")
        break
else:
    print("-1")
PY
}

echo
echo "== Door processes at 100 nodes (settings: $settings)"
uptime
"$nodes" --gabline "$build/gabline" --shim "$shim" --settings "$settings" \
  --fanout-ms "$(fanout 0/1)" --fanout-big-ms "$(fanout 10000/1)" "$@"

echo
echo "== The key rows twice more, to show the noise of this machine"
for run in 1 2; do
  uptime
  "$nodes" --gabline "$build/gabline" --settings "$settings" --key-rows "$@"
done

echo
echo "== The key rows on two cores (taskset -c 0,1)"
uptime
if command -v taskset >/dev/null; then
  taskset -c 0,1 "$nodes" --gabline "$build/gabline" --settings "$settings" --key-rows "$@"
else
  echo "taskset is not installed: no two-core rows"
fi

echo
echo "== The first moment: from exec until a caller's Ctrl-C is ignored"
"$build/bench/signal_window" --gabline "$build/gabline"

echo
GABLINE_BIN="$build/gabline" /usr/bin/python3 "$(dirname "$0")/bridge_bench.py"
