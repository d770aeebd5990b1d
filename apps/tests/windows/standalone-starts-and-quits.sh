#!/usr/bin/env bash
# The Windows stand-alone program under Wine, without a display: it starts, keeps running, quits through its normal path when its window is asked to close (as a click on the
# close button does), and has then written its settings file.
#   standalone-starts-and-quits.sh WINE_RUN PROGRAM WINEPREFIX
set -uo pipefail
wine_run="$1" program="$2" prefix="$3"
name="$(basename "$program")"
# The settings are named after the program.
product="${name%.exe}"
settings_dir="$prefix/drive_c/users/$(id -un)/AppData/Roaming/$product"
rm -rf "$settings_dir"

QIRO_WINE_TIMEOUT=60 "$wine_run" "$program" 2>/dev/null &
pid=$!
sleep 5
if ! kill -0 "$pid" 2>/dev/null; then
    wait "$pid"
    echo "FAILED: the program ended by itself at start (status $?)"
    exit 1
fi

# Without /f, taskkill asks the program's windows to close.
QIRO_WINE_TIMEOUT=20 "$wine_run" taskkill /im "$name" >/dev/null
for _ in $(seq 1 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.2
done
if kill -0 "$pid" 2>/dev/null; then
    kill "$pid"
    echo "FAILED: still running 20 s after its window was asked to close"
    exit 1
fi
wait "$pid"
status=$?
if [ "$status" -ne 0 ]; then
    echo "FAILED: exit status $status after its window was closed"
    exit 1
fi
settings="$settings_dir/$product.settings"
for key in filterState shouldMuteInput windowX windowY; do
    if ! grep -q "name=\"$key\"" "$settings" 2>/dev/null; then
        echo "FAILED: no \"$key\" in the settings file $settings after quitting"
        exit 1
    fi
done
echo "ok: started, quit with status 0 when its window closed, settings in $settings"
