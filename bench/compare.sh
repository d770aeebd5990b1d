#!/usr/bin/env bash
# Side-by-side speed and output comparison of this tree against another revision (default:
# main). The other revision's product is exported into build/baseline-<rev> and built there with
# this tree's bench/ (the measuring harness is the same on both sides; only the product under it
# differs, so bench/ must keep to interfaces both revisions have). Then both
# shell benchmarks run alternately in one session (so both see the same machine load), the
# per-block instruction counts come from callgrind, and the output comparison prints the
# largest sample difference between the two builds.
#   bench/compare.sh [REV] [ROUNDS]
set -euo pipefail
source "$(dirname "$0")/../scripts/common.sh"
rev="${1:-main}"
rounds="${2:-3}"
base="$ROOT/build/baseline-${rev//\//_}"
commit="$(git -C "$ROOT" rev-parse "$rev")"

if [ "$(cat "$base/commit" 2>/dev/null)" != "$commit" ]; then
    rm -rf "$base"
    mkdir -p "$base/src"
    git -C "$ROOT" archive "$commit" | tar -x -C "$base/src"
    echo "$commit" > "$base/commit"
fi
# The page's npm packages, which configuring needs, are this tree's.
if [ -d "$ROOT/node_modules" ]; then ln -sfn "$ROOT/node_modules" "$base/src/node_modules"; fi
rm -rf "$base/src/bench"
cp -r "$ROOT/bench" "$base/src/bench"
( cd "$base/src"; export CCACHE_BASEDIR="$base/src"
  cmake --preset release -S "$base/src" >/dev/null
  cmake --build --preset release -j "$JOBS" --target shell_bench output_digest >/dev/null )
configure release
build release shell_bench output_digest >/dev/null

old="$base/src/build/release/bench"
new="$ROOT/build/release/bench"
out="$ROOT/build/compare"
mkdir -p "$out"

echo "=== processBlock CPU time, 512-sample stereo blocks, alternating runs ($rounds rounds);"
echo "    ShellBlock/RATE/0 with the editor closed, /1 with it open"
for r in $(seq "$rounds"); do
    for side in old new; do
        dir="$old"; [ "$side" = new ] && dir="$new"
        "$dir/shell_bench" --benchmark_filter='ShellBlock/(48000|96000|192000)/' \
            --benchmark_min_time=0.5 --benchmark_repetitions=4 \
            --benchmark_format=csv 2>/dev/null | grep '^"ShellBlock/[0-9]*/[01]"' \
            | sed "s/^/$side,$r,/" >> "$out/times.$$"
    done
done
python3 - "$out/times.$$" <<'PY'
import csv, statistics, sys
rows = {}
for line in open(sys.argv[1]):
    f = next(csv.reader([line]))
    side, name, us = f[0], f[2], float(f[5])
    rows.setdefault((name, side), []).append(us)
print(f"{'case':<20}{'build':<6}{'min us':>9}{'median':>9}{'max':>9}")
for name in sorted({n for n, _ in rows}, key=lambda n: (int(n.split('/')[2]), int(n.split('/')[1]))):
    for side in ("old", "new"):
        v = rows[(name, side)]
        print(f"{name:<20}{side:<6}{min(v):9.2f}{statistics.median(v):9.2f}{max(v):9.2f}")
    o, n = statistics.median(rows[(name, 'old')]), statistics.median(rows[(name, 'new')])
    print(f"{'':<20}{'ratio':<6}{o / n:9.2f}x (median)")
PY
rm -f "$out/times.$$"

echo "=== worst 512-sample block against the mean: each block's least CPU time over five passes"
echo "    of the same minute (own), and one pass's worst CPU time (single run, machine noise included)"
for side in old new; do
    dir="$old"; [ "$side" = new ] && dir="$new"
    "$dir/shell_bench" --benchmark_filter='ShellWorstBlock/(48000|96000|192000)/' \
        --benchmark_format=json 2>/dev/null > "$out/worst.$side.json"
done
python3 - "$out/worst.old.json" "$out/worst.new.json" <<'PY'
import json, sys
runs = {side: {b["name"].split("/")[1]: b for b in json.load(open(path))["benchmarks"]}
        for side, path in zip(("old", "new"), sys.argv[1:])}
print(f"{'rate':<8}{'build':<6}{'own mean us':>12}{'own worst us':>13}{'own worst/mean':>15}{'1-run worst/mean':>17}")
for rate in ("48000", "96000", "192000"):
    for side in ("old", "new"):
        b = runs[side][rate]
        print(f"{rate:<8}{side:<6}{b['own_mean_us']:12.2f}{b['own_worst_us']:13.2f}"
              f"{b['own_worst_to_mean']:15.2f}{b['worst_cpu_to_mean']:17.2f}")
PY

COUNTED_BLOCKS=400
if command -v valgrind >/dev/null; then
    echo "=== instructions per block (callgrind, $COUNTED_BLOCKS steady blocks after warm-up)"
    for rate in 48000 96000 192000 48000,1; do
        line="$rate Hz"
        for side in old new; do
            dir="$old"; [ "$side" = new ] && dir="$new"
            n=$(valgrind --tool=callgrind --callgrind-out-file=/dev/null --collect-atstart=no \
                --toggle-collect='*countedBlocks*' "$dir/shell_bench" --count-blocks="$rate" 2>&1 \
                | sed -n 's/.*Collected : *\([0-9]*\).*/\1/p')
            line="$line  $side $((n / COUNTED_BLOCKS))"
        done
        echo "$line"
    done
fi

echo "=== output: largest difference against $rev"
"$old/output_digest" --dump "$out/old.raw" >/dev/null
"$new/output_digest" --dump "$out/new.raw" >/dev/null
"$new/output_digest" --compare "$out/old.raw" "$out/new.raw"
