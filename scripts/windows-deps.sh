#!/usr/bin/env bash
# Builds what the Windows edition needs and Debian ships no MinGW build of: FFTW 3, static,
# double precision, from Debian's own source package (fetched and verified by apt), into PREFIX.
# Safe to run again: does nothing when PREFIX already holds it.
#   scripts/windows-deps.sh [PREFIX]     (default: ~/.cache/qiro/windows-deps)
set -euo pipefail

prefix="${1:-$HOME/.cache/qiro/windows-deps}"
version=3.3.10
host=x86_64-w64-mingw32
jobs="${JOBS:-$(nproc)}"

if grep -qs "^Version: $version\$" "$prefix/lib/pkgconfig/fftw3.pc"; then
    exit 0
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# A private source list with source entries for the archives the machine already uses: its own
# apt configuration stays as it is.
mkdir -p "$work/apt/lists/partial"
"$(dirname "$0")/deb-src-sources.sh" "$work/apt"
apt_opts=(-o Dir::Etc::SourceList="$work/apt/sources.list" -o Dir::Etc::SourceParts="$work/apt/sources.list.d"
          -o Dir::State::Lists="$work/apt/lists" -o APT::Sandbox::User=root -qq)
echo "windows-deps: fetching FFTW $version's Debian source" >&2
apt-get "${apt_opts[@]}" update
(cd "$work" && apt-get "${apt_opts[@]}" source --download-only "fftw3=$version-1")
tar -xzf "$work/fftw3_$version.orig.tar.gz" -C "$work"

echo "windows-deps: building FFTW $version for $host into $prefix" >&2
cc="$host-gcc-posix"
if command -v ccache >/dev/null; then cc="ccache $cc"; fi
cd "$work/fftw-$version"
# The same SIMD choice as Debian's own double-precision build.
./configure --host="$host" CC="$cc" --prefix="$prefix" --enable-static --disable-shared \
    --disable-fortran --disable-doc --disable-dependency-tracking --enable-sse2 --enable-avx --with-our-malloc >"$work/configure.log" 2>&1 \
    || { tail -30 "$work/configure.log" >&2; exit 1; }
make -j "$jobs" >"$work/make.log" 2>&1 || { tail -30 "$work/make.log" >&2; exit 1; }
make install >/dev/null
echo "windows-deps: done" >&2
