#!/usr/bin/env bash
# Runs the benchmarks through bench/record.sh, each into its own section of bench/RESULTS.md:
# all of them, or the ones named. Build the release preset first (bench/face-cpu.sh needs the
# stand-alone, the VST3 and the host test too); compare builds REV's product as well.
#   bench/record-all.sh [shell engine snr preview-speed preview-pauses face-cpu compare]...
#   COMPARE_REV=main COMPARE_ROUNDS=3   what compare runs against, and how often
set -euo pipefail
cd "$(dirname "$0")/.."
record=bench/record.sh
bench=build/release/bench

run() {
    case "$1" in
        shell) "$record" "processBlock (shell_bench)" "$bench/shell_bench" ;;
        engine) "$record" "Engine alone (denoise_bench)" "$bench/denoise_bench" ;;
        snr) "$record" --markdown "SNR improvement by setting (snr_table)" "$bench/snr_table" ;;
        preview-speed) "$record" "Preview speed under Node (preview-speed.js)" node bench/preview-speed.js ;;
        preview-pauses)
            "$record" "Preview pauses, copying port (preview-pauses.js)" node bench/preview-pauses.js
            "$record" "Preview pauses, V8's serialiser (preview-pauses.js --serialize)" \
                node bench/preview-pauses.js 60 --serialize ;;
        face-cpu) "$record" "Open face CPU (face-cpu.sh)" bench/face-cpu.sh build/release ;;
        compare) "$record" "This tree against ${COMPARE_REV:-main} (compare.sh)" \
            bench/compare.sh "${COMPARE_REV:-main}" "${COMPARE_ROUNDS:-3}" ;;
        *) echo "unknown benchmark '$1'" >&2; exit 2 ;;
    esac
}

names=("$@")
[ ${#names[@]} -gt 0 ] || names=(shell engine snr preview-speed preview-pauses face-cpu compare)
for name in "${names[@]}"; do run "$name"; done
