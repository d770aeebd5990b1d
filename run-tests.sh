#!/usr/bin/env bash
# Every test: set up, check the C++ sources' layout, build everything, run the suite (including the
# VST3 host test), then the same unit tests under Address/UndefinedBehaviour sanitizers, the
# programs among them whose tests start threads (label "threads") under ThreadSanitizer, and each
# fuzz target for a short bounded time.
#   QIRO_LONG=1          long soak and fuzz runs (minutes each)
#   QIRO_QUICK=1         skip the sanitizer and fuzz passes and the Windows build (local iteration)
#   QIRO_WINDOWS=1 or 0  with or without the Windows cross-build and its Wine tests (default: with
#                        them, except under QIRO_QUICK=1)
set -euo pipefail
source "$(dirname "$0")/scripts/common.sh"
"$ROOT/scripts/setup.sh"

step() { printf '\n=== %s\n' "$*"; }

# Seconds, where the builds take many minutes, so it goes first.
step "Layout of the C++ sources"
"$ROOT/scripts/format.sh" --check

step "Release build and the whole suite"
configure release
build release
ctest --preset release -j "$JOBS"

windows="${QIRO_WINDOWS:-$([ "${QIRO_QUICK:-0}" = 1 ] && echo 0 || echo 1)}"
if [ "$windows" = 1 ]; then
    step "Windows x64 cross-build and its tests under Wine"
    configure windows-release
    build windows-release
    # Wine's server for the build tree's prefix goes, whatever happens to the tests.
    trap 'WINEPREFIX="$ROOT/build/windows-release/wineprefix" /usr/lib/wine/wineserver -k 2>/dev/null || true' EXIT
    ctest --preset windows-release -j "$JOBS"
fi

if [ "${QIRO_QUICK:-0}" = 1 ]; then exit 0; fi

step "Address and undefined-behaviour sanitizers"
configure asan
build asan unit_tests
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --preset asan -j "$JOBS" -L unit

step "ThreadSanitizer"
configure tsan
build tsan thread_tests
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
    ctest --preset tsan -j "$JOBS" -L threads

if [ -x "$ROOT/fuzz/run.sh" ]; then
    step "Fuzzing"
    build asan fuzz_targets
    "$ROOT/fuzz/run.sh" "$ROOT/build/asan/fuzz"
fi
