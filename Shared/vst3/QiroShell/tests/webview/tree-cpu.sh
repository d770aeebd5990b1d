#!/usr/bin/env bash
# tree-cpu.sh PID SECONDS: the CPU that PID and all its descendants (the web view's processes
# included) use over SECONDS of wall time, in percent of one core.
set -euo pipefail
root="$1"; seconds="$2"

tree() { # every pid below and including $1
    local pid="$1"
    echo "$pid"
    for child in $(cat /proc/"$pid"/task/*/children 2>/dev/null); do tree "$child"; done
}
ticks() { # user + system clock ticks of the tree, children that already ended included
    local total=0
    for pid in $(tree "$root"); do
        if [ -r /proc/"$pid"/stat ]; then
            read -r -a f < <(sed 's/^.*) //' /proc/"$pid"/stat)
            total=$((total + f[11] + f[12] + f[13] + f[14]))
        fi
    done
    echo "$total"
}
before=$(ticks); start=$(date +%s%N)
sleep "$seconds"
after=$(ticks); end=$(date +%s%N)
hz=$(getconf CLK_TCK)
awk -v t=$((after - before)) -v hz="$hz" -v ns=$((end - start)) 'BEGIN { printf "%.2f\n", 100 * (t / hz) / (ns / 1e9) }'
