#!/usr/bin/env bash
# Installs what the build and the tests need from Debian's archive. Safe to run again.
set -euo pipefail

packages=(
    juce-modules-source cmake ninja-build g++ pkg-config ccache
    libjack-jackd2-dev libgtest-dev libbenchmark-dev libfftw3-dev liblilv-dev dpkg-dev
    clang libclang-rt-14-dev clang-format-14
    xvfb xauth jackd2 xdotool x11-utils lilv-utils jalv lv2-dev sordi
    nodejs chromium lintian python3
    g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine64 make
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
    sudo=""
    if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
    echo "Installing: ${missing[*]}"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# The page's fonts and its test tools, exactly as the committed lock file pins them.
cd "$(dirname "$0")/.."
if ! npm ls --silent >/dev/null 2>&1; then
    npm ci --no-audit --no-fund --loglevel=error
fi
