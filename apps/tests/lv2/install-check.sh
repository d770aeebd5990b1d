#!/usr/bin/env bash
# Where cmake --install puts the LV2 bundle: under the prefix's lib/lv2 (as packaging stages it
# for /usr/lib/lv2), or ~/.lv2 for a prefix inside the home folder; lilv finds it in either.
#   install-check.sh BUILD_DIR LV2INFO URI
set -euo pipefail
build="$1"
lv2info="$2"
uri="$3"
bundle="Ambrel Denoise Varn.lv2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$work/system/usr" >"$work/system.log" 2>&1 \
    || { cat "$work/system.log"; fail "install with prefix /usr"; }
for f in manifest.ttl dsp.ttl ui.ttl "libAmbrel Denoise Varn.so"; do
    [ -f "$work/system/usr/lib/lv2/$bundle/$f" ] || fail "no lib/lv2/$bundle/$f under the prefix"
done

mkdir -p "$work/home"
HOME="$work/home" cmake --install "$build" --prefix "$work/home/.local" >"$work/user.log" 2>&1 \
    || { cat "$work/user.log"; fail "install with a prefix in the home folder"; }
[ -f "$work/home/.lv2/$bundle/manifest.ttl" ] || fail "a user install does not put the bundle into ~/.lv2"
[ ! -e "$work/home/.local/lib/lv2" ] || fail "a user install also put the bundle under the prefix"

for dir in "$work/system/usr/lib/lv2" "$work/home/.lv2"; do
    # Read all of lv2info's answer first: grep -q would close the pipe early, and under pipefail
    # the writer's broken pipe would count as lilv not finding the bundle.
    info="$(LV2_PATH="$dir" "$lv2info" "$uri" 2>&1)" || fail "lv2info failed in $dir: $info"
    grep -q "Name: *Ambrel Denoise Varn" <<<"$info" || fail "lilv does not find the bundle in $dir"
done
echo "LV2 bundle: installed under lib/lv2 and into ~/.lv2"
