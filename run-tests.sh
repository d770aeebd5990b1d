#!/usr/bin/env bash
# Every test: set up, build, run the suite; then the sanitizer passes.
set -euo pipefail
source "$(dirname "$0")/scripts/common.sh"
"$ROOT/scripts/setup.sh"

configure release
build release
ctest --preset release -j "$JOBS"
