#!/usr/bin/env bash
# The Windows renderer is a console program: in a Wine prefix of its own that keeps Wine's
# default graphics driver, with no display to drive, it renders within seconds. A program that
# made any window, even a hidden one for its messages, would wait there for a desktop that never
# comes.
#   renders-without-graphics.sh WINE_RUN RENDERER WINESERVER WORK_DIR
set -uo pipefail
wine_run="$1" renderer="$2" wineserver="$3" work="$4"
limit=30
export WINEPREFIX="$work/wineprefix"
rm -rf "$work"
mkdir -p "$work"
trap '"$wineserver" -k 2>/dev/null' EXIT

QIRO_WINE_TIMEOUT=120 "$wine_run" wineboot --init >/dev/null 2>&1 || { echo "FAILED: wineboot"; exit 1; }
start=$SECONDS
QIRO_WINE_TIMEOUT=$((limit * 4)) "$wine_run" "$renderer" --demo "$work/demo" >"$work/out.txt" 2>&1
status=$?
took=$((SECONDS - start))
cat "$work/out.txt"
[ "$status" = 0 ] || { echo "FAILED: status $status after $took s"; exit 1; }
[ -s "$work/demo/demo-bells-denoised.wav" ] || { echo "FAILED: no output"; exit 1; }
[ "$took" -le "$limit" ] || { echo "FAILED: the render took $took s (at most $limit)"; exit 1; }
echo "rendered in $took s without a graphics adapter"
