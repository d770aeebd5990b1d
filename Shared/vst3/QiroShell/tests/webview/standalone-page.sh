#!/usr/bin/env bash
# standalone-page.sh APP PAGE_HOST: the stand-alone under a display (xvfb-run) with its real web view.
# The stored page text carries a probe; the page served from inside the program answers it
# through the bridge; the window is closed with its close button, as a user closes it, so the
# wrapper saves its state, and the answer must be in it. Prints the CPU of the open window (the
# program and its web view processes, no audio) over QIRO_CPU_SECONDS (10).
set -euo pipefail
app="$1"; pagehost="$2"
here="$(cd "$(dirname "$0")" && pwd)"
seconds="${QIRO_CPU_SECONDS:-10}"
work="$(mktemp -d)"
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAILED: $*"; exit 1; }

[ -n "${DISPLAY:-}" ] || fail "run under a display (xvfb-run)"
export HOME="$work"
settings="$HOME/.config/Ambrel Denoise Varn.settings"
mkdir -p "$HOME/.config"
"$pagehost" --write-settings "qiro-probe:standalone" "$settings"

"$app" >"$work/app.log" 2>&1 &
app_pid=$!
pids+=($app_pid)
window=""
for _ in $(seq 1 100); do
    window="$(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null | head -n 1 || true)"
    [ -n "$window" ] && break
    sleep 0.2
done
[ -n "$window" ] || fail "no window"
sleep 5   # the web view starts, loads the page and the page answers

cpu="$("$here/tree-cpu.sh" "$app_pid" "$seconds")"
echo "stand-alone, open window, no audio: $cpu % of one core over $seconds s (program and web view processes)"

eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove --window "$window" $((WIDTH - 19)) 16 click 1
for _ in $(seq 1 150); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app_pid" 2>/dev/null && fail "the program did not quit from its close button"

text="$("$pagehost" --read-settings "$settings" || true)"
[ "$text" = "qiro-probe-ok:standalone" ] || fail "the page did not answer through the bridge (page text: '$text')"
# A spinning thread costs a whole core; what is left is the web view's own work.
awk -v c="$cpu" 'BEGIN { exit !(c < 25) }' || fail "open window costs $cpu % of a core"
echo "stand-alone page test passed"
