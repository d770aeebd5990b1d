#!/usr/bin/env bash
# standalone-page.sh APP PAGE_HOST: the stand-alone under a display (xvfb-run) with its real web view.
# The face served from inside the program is turned by the mouse wheel over its Reduction knob,
# through the display as a user turns it; the window is closed with its close button, so the
# wrapper saves its state, and the turned value must be in it. Prints the CPU of the open window (the
# program and its web view processes, no audio) over QIRO_CPU_SECONDS (10). The session runs with
# a scratch home, cache, data and temporary folder, and afterwards no file in them may hold the
# page's address with its secret; the web view's own folder must be the user's alone.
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
export TMPDIR="$work/tmp" XDG_CACHE_HOME="$work/cache" XDG_DATA_HOME="$work/data"
settings="$HOME/.config/Ambrel Denoise Varn.settings"
mkdir -p "$HOME/.config" "$TMPDIR" "$XDG_CACHE_HOME" "$XDG_DATA_HOME"
# A link the page opens elsewhere must never start a real browser here.
mkdir -p "$work/bin"
printf '#!/bin/sh\necho "$@" >> "%s/opened"\n' "$work" > "$work/bin/xdg-open"
chmod +x "$work/bin/xdg-open"
export PATH="$work/bin:$PATH"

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
sleep 5   # the web view starts and loads the page

cpu="$("$here/tree-cpu.sh" "$app_pid" "$seconds")"
echo "stand-alone, open window, no audio: $cpu % of one core over $seconds s (program and web view processes)"

# The web view is the window's largest descendant; the knob sits at (289, 431) of the face's
# design size of 900 x 560, scaled with it.
read -r width corner < <(xwininfo -tree -id "$window" | awk '
    { for (i = 1; i < NF; i++) if ($i ~ /^[0-9]+x[0-9]+[+-]/) { split($i, a, /[x+-]/); if (a[1] > 100) { w = a[1]; c = $(i + 1) } } }
    END { print w, c }')
[ -n "$corner" ] || fail "no web view inside the window"
IFS=+ read -r _ left top <<<"$corner"
for _ in $(seq 1 10); do
    xdotool mousemove $((left + 289 * width / 900)) $((top + 431 * width / 900)) click 4
    sleep 0.3
done

eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove --window "$window" $((WIDTH - 19)) 16 click 1
for _ in $(seq 1 150); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$app_pid" 2>/dev/null; then
    # Rare here and not seen again on its own: what the program said and what the pointer was
    # over tell the next run whether the click was lost or the quit hung.
    echo "window $window at $(xdotool getwindowgeometry "$window" | tr '\n' ' ')"
    echo "pointer: $(xdotool getmouselocation 2>&1)"
    tail -n 40 "$work/app.log"
    fail "the program did not quit from its close button"
fi

if grep -rlaE '(127\.0\.0\.1|localhost):[0-9]+/[0-9a-f]{32}' "$work" --exclude=app.log; then
    fail "the page's address with its secret was written to the files above"
fi
data="$XDG_DATA_HOME/Qiro Audios/WebView"
[ -d "$data" ] || fail "no web view data folder in $XDG_DATA_HOME"
loose="$(find "$XDG_DATA_HOME/Qiro Audios" -maxdepth 2 -type d -perm /077)"
[ -z "$loose" ] || fail "web view folders others can open: $loose"

reduction="$("$pagehost" --read-value reduction "$settings" || true)"
awk -v r="$reduction" 'BEGIN { exit !(r + 0 > 12.05) }' \
    || fail "the face did not move the parameter through the bridge (stored reduction: '$reduction')"
# About 2 % here at rest; a spinning thread costs a whole core, and a face that draws every display
# frame at rest, or a page fed thirty snapshots a second that say nothing new, costs well over
# 10 % again. The bound leaves room for a loaded two-core machine.
awk -v c="$cpu" 'BEGIN { exit !(c < 12) }' || fail "open window costs $cpu % of a core"
echo "stand-alone page test passed"
