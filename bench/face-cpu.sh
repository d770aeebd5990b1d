#!/usr/bin/env bash
# What the open face costs: the CPU of a whole process tree (the program and all its
# descendants, the web view's processes included), in % of one core, while a signal plays
# through it and while it is idle.
#   bench/face-cpu.sh [BUILD_DIR]       (default build/release; SECONDS=20 per figure)
# 1. The stand-alone under its own Xvfb display on a dummy JACK server at 48 kHz, its input
#    unmuted: playing = a sine from jack_simple_client into both inputs; idle = the same
#    program with its input disconnected (the device keeps running, silence flows).
# 2. The VST3 editor in the host-test harness, audio rendered at real-time pace on a thread of
#    its own, with the same tone and noise the harness uses elsewhere.
set -euo pipefail
build="$(cd "${1:-build/release}" && pwd)"
here="$(cd "$(dirname "$0")" && pwd)"
tree_cpu="$here/../Shared/vst3/QiroShell/tests/webview/tree-cpu.sh"
seconds="${SECONDS_PER_FIGURE:-20}"
app="$(find "$build" -path '*Standalone/Ambrel Denoise Varn' -type f | head -n 1)"
bundle="$(find "$build" -path '*VST3/Ambrel Denoise Varn.vst3' -type d | head -n 1)"
host="$(find "$build" -name varn_vst3_host -type f -perm -u+x | head -n 1)"
[ -x "$app" ] && [ -d "$bundle" ] && [ -x "$host" ] || { echo "build the stand-alone, the VST3 and varn_vst3_host first" >&2; exit 1; }

work="$(mktemp -d)"
pids=()
cleanup() {
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; wait "${pids[i]}" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

export HOME="$work" JACK_NO_START_SERVER=1 JACK_DEFAULT_SERVER="varn-bench-$$"
for n in $(seq $((300 + $$ % 200)) $((320 + $$ % 200))); do
    Xvfb ":$n" -screen 0 1280x800x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
    xpid=$!
    export DISPLAY=":$n"
    for _ in $(seq 1 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
    if kill -0 "$xpid" 2>/dev/null && xdpyinfo >/dev/null 2>&1; then pids+=("$xpid"); break; fi
done
jackd -n "$JACK_DEFAULT_SERVER" --no-realtime -d dummy -r 48000 -p 256 -C 2 -P 2 >"$work/jackd.log" 2>&1 &
pids+=($!)
port() { for _ in $(seq 1 150); do jack_lsp 2>/dev/null | grep -qx "$1" && return 0; sleep 0.2; done; echo "no JACK port $1" >&2; exit 1; }
port system:capture_1

mkdir -p "$HOME/.config"
printf '<?xml version="1.0" encoding="UTF-8"?>\n<PROPERTIES>\n  <VALUE name="shouldMuteInput" val="0"/>\n</PROPERTIES>\n' \
    >"$HOME/.config/Ambrel Denoise Varn.settings"
"$app" >"$work/app.log" 2>&1 &
app_pid=$!
pids+=($app_pid)
client="Ambrel Denoise Varn"
port "$client:in_2"
jack_simple_client tone >"$work/tone.log" 2>&1 &
pids+=($!)
port tone:output1
for c in 1 2; do
    jack_disconnect "system:capture_$c" "$client:in_$c" 2>/dev/null || true
    jack_disconnect "tone:output$c" "system:playback_$c" 2>/dev/null || true
done
sleep 6   # the web view starts and loads the page
jack_connect tone:output1 "$client:in_1"
jack_connect tone:output2 "$client:in_2"
sleep 3
playing="$("$tree_cpu" "$app_pid" "$seconds")"
jack_disconnect tone:output1 "$client:in_1"
jack_disconnect tone:output2 "$client:in_2"
sleep 3   # the meters fall and the fog returns to its morning shape
idle="$("$tree_cpu" "$app_pid" "$seconds")"
echo "stand-alone, 48 kHz dummy JACK, window open: playing $playing %, idle $idle % of one core over $seconds s each (program and web view processes)"

QIRO_CPU_SECONDS="$seconds" VARN_VST3_BUNDLE="$bundle" VARN_HOST_EDITOR=1 VARN_HOST_WATCHDOG=300 VARN_EDITOR_BENCH=1 \
    "$host" --gtest_filter=Editor.CostWhileAudioPlays 2>&1 | grep -E "^open editor|FAILED|SKIPPED" || true
