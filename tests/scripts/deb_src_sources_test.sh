#!/usr/bin/env bash
# The private source list for fetching Debian source packages follows the machine's own apt
# configuration: every enabled deb entry, one-line or deb822, gives a source entry with the same
# archive, suites, components and options, and apt reads the list it makes.
#   deb_src_sources_test.sh SCRIPT
set -euo pipefail
script="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir -p "$work/parts" "$work/lists/partial"
cat > "$work/sources.list" <<'LIST'
# deb http://commented.example/debian bookworm main
deb [arch=amd64 signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://one.example/debian bookworm main contrib
deb-src http://one.example/debian bookworm main
  deb http://indented.example/debian bookworm-updates main
LIST
cat > "$work/parts/archive.sources" <<'SOURCES'
# the machine's archive
Types: deb deb-src
URIs: http://deb822.example/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb
Enabled: no
URIs: http://disabled.example/debian
Suites: bookworm
Components: main

Types: deb-src
URIs: http://sources-only.example/debian
Suites: bookworm
Components: main
SOURCES
echo "deb http://part.example/debian bookworm non-free" > "$work/parts/extra.list"
echo "deb http://ignored.example/debian bookworm main" > "$work/parts/old.list.disabled"
printf 'Dir::Etc::SourceList "%s";\nDir::Etc::SourceParts "%s";\n' "$work/sources.list" "$work/parts" > "$work/apt.conf"

APT_CONFIG="$work/apt.conf" "$script" "$work/out" || fail "the script failed"
uris="$(apt-get -o Dir::Etc::SourceList="$work/out/sources.list" -o Dir::Etc::SourceParts="$work/out/sources.list.d" \
        -o Dir::State::Lists="$work/lists" --print-uris update | sed -n "s/^'\([^']*Sources[^']*\)'.*/\1/p" | LC_ALL=C sort)" \
    || fail "apt does not read the list made"
expected="http://deb822.example/debian/dists/bookworm-updates/main/source/Sources.xz
http://deb822.example/debian/dists/bookworm/main/source/Sources.xz
http://indented.example/debian/dists/bookworm-updates/main/source/Sources.xz
http://one.example/debian/dists/bookworm/contrib/source/Sources.xz
http://one.example/debian/dists/bookworm/main/source/Sources.xz
http://part.example/debian/dists/bookworm/non-free/source/Sources.xz"
[ "$uris" = "$expected" ] || fail "source indexes fetched:
$uris
expected:
$expected"
grep -q "signed-by=/usr/share/keyrings/debian-archive-keyring.gpg" "$work/out/sources.list" || fail "options dropped"
grep -q "^Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg" "$work/out/sources.list.d/machine.sources" \
    || fail "deb822 fields dropped"

# A machine without deb sources is told so.
printf 'Dir::Etc::SourceList "/dev/null";\nDir::Etc::SourceParts "%s";\n' "$work/lists" > "$work/empty.conf"
if APT_CONFIG="$work/empty.conf" "$script" "$work/none" 2>/dev/null; then fail "no deb sources went unnoticed"; fi
echo "deb-src entries: made from one-line and deb822 sources"
