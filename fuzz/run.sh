#!/usr/bin/env bash
# Runs every fuzz program in BUILD_DIR over a scratch copy of its seed corpus, for a bounded
# time each: 20 s by default, 10 minutes with QIRO_LONG=1 (or FUZZ_SECONDS=N).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:?usage: fuzz/run.sh BUILD_DIR}"
seconds="${FUZZ_SECONDS:-$([ "${QIRO_LONG:-0}" = 1 ] && echo 600 || echo 20)}"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

status=0
for program in "$build"/fuzz_*; do
    [ -x "$program" ] || continue
    name="$(basename "$program")"
    corpus="$scratch/$name"
    mkdir -p "$corpus"
    if [ -d "$here/corpus/$name" ]; then cp "$here/corpus/$name"/* "$corpus"/ 2>/dev/null || true; fi
    echo "fuzzing $name for ${seconds}s"
    if ! "$program" -max_total_time="$seconds" -timeout=10 \
            -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix="$scratch/$name-" \
            "$corpus" > "$scratch/$name.log" 2>&1; then
        tail -n 60 "$scratch/$name.log"
        echo "FAILED: $name (crash input kept in $build/)"
        cp "$scratch/$name"-* "$build"/ 2>/dev/null || true
        status=1
    else
        grep -E "stat::number_of_executed_units|Done" "$scratch/$name.log" | tail -n 2
    fi
done
exit $status
