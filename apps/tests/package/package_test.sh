#!/usr/bin/env bash
# The Debian package as a user gets it: built with CPack, checked for its files, for
# dependencies that cover every library its binaries link and by lintian (no error and no
# warning), installed system-wide, used (the
# VST3 host test loads the plug-in from /usr/lib/vst3, the installed renderer renders the demo)
# and removed again. The package is removed whatever happens once it may have been installed.
#   package_test.sh BUILD_DIR VST3_HOST_PROGRAM
set -euo pipefail
build="$1"
host="$2"
name=ambrel-denoise-varn
bundle="/usr/lib/vst3/Ambrel Denoise Varn.vst3"
full_bundle="/usr/lib/vst3/Ambrel Denoise.vst3"
skip=77

if [ "$(id -u)" -ne 0 ]; then
    echo "SKIP: installing a package needs root"; exit $skip
fi
if dpkg-query -W -f='${Status}' "$name" 2>/dev/null | grep -q "install ok installed"; then
    echo "SKIP: $name is installed on this machine already; this test will not remove it"; exit $skip
fi

work="$(mktemp -d)"
installed=0
cleanup() {
    if [ "$installed" = 1 ]; then
        dpkg -r "$name" >/dev/null 2>&1 || dpkg --purge --force-all "$name" >/dev/null 2>&1 || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$build" && cpack -G DEB -B "$work" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; fail "cpack"; }
deb="$work/${name}_0.2.0_amd64.deb"
[ -f "$deb" ] || fail "no $deb"

[ "$(dpkg-deb -f "$deb" Package)" = "$name" ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Version)" = "0.2.0" ] || fail "package version"

files=(
    "./usr/bin/varn-render"
    "./usr/share/doc/$name/copyright"
    "./usr/share/doc/$name/changelog.gz"
    "./usr/share/man/man1/varn-render.1.gz"
)
# Each edition's program (with its desktop entry, icon and manual page) and plug-ins.
for edition in "ambrel-denoise-varn|Ambrel Denoise Varn" "ambrel-denoise|Ambrel Denoise"; do
    program="${edition%%|*}" product="${edition#*|}"
    files+=(
        "./usr/bin/$program"
        "./usr/lib/vst3/$product.vst3/Contents/x86_64-linux/$product.so"
        "./usr/lib/lv2/$product.lv2/manifest.ttl"
        "./usr/share/applications/$program.desktop"
        "./usr/share/icons/hicolor/scalable/apps/$program.svg"
        "./usr/share/man/man1/$program.1.gz"
    )
done
contents="$(dpkg-deb -c "$deb")"
for f in "${files[@]}"; do
    grep -qF " $f" <<<"$contents" || fail "the package lacks $f"
done

# Every library a binary in the package links must come from a package it depends on, and the
# libraries the framework opens by name at run time must be there too.
depends="$(dpkg-deb -f "$deb" Depends | tr ',|' '\n\n' | sed 's/(.*)//; s/ //g; s/:.*//')"
dpkg-deb -x "$deb" "$work/root"
libraries="$(ldconfig -p)"
# The package that holds a library, under any of the names a merged /usr gives its path.
owner_of() {
    local real; real="$(readlink -f "$1")"
    for p in "$1" "$real" "${real#/usr}" "/usr${1#/usr}"; do
        if dpkg -S "$p" >/dev/null 2>&1; then
            dpkg -S "$p" | sed -n 's/:.*//p' | sed -n 1p; return
        fi
    done
}
while IFS= read -r -d '' elf; do
    for soname in $(objdump -p "$elf" | awk '/NEEDED/ { print $2 }'); do
        case "$soname" in ld-linux*) continue ;; esac
        path="$(awk -v s="$soname" '$1 == s && /x86-64/ { print $NF }' <<<"$libraries" | sed -n 1p)"
        [ -n "$path" ] || fail "$soname (linked by $elf) is not on this machine"
        owner="$(owner_of "$path")"
        grep -qx "$owner" <<<"$depends" || fail "$elf links $soname from $owner, which the package does not depend on"
    done
done < <(find "$work/root" -type f \( -name '*.so' -o -perm -u+x \) -print0)
for p in libjack-jackd2-0 libasound2 libgtk-3-0 libwebkit2gtk-4.0-37 libx11-6; do
    grep -qx "$p" <<<"$depends" || fail "the package does not depend on $p"
done

# Each dependency once, and Debian's own checks of a package.
duplicates="$(sort <<<"$depends" | uniq -d)"
[ -z "$duplicates" ] || fail "the package depends more than once on: $duplicates"
lintian --fail-on error,warning --no-tag-display-limit "$deb" >"$work/lintian.log" 2>&1 \
    || { cat "$work/lintian.log"; fail "lintian has errors or warnings for the package"; }

installed=1
dpkg -i "$deb" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg -i"; }
[ -d "$bundle" ] || fail "no bundle at $bundle after installing"
[ -d "$full_bundle" ] || fail "no bundle at $full_bundle after installing"

VARN_VST3_BUNDLE="$bundle" "$host" --gtest_filter='PluginDescription.*:Parameters.*' --gtest_brief=1 \
    || fail "the host test could not use the installed plug-in"
VARN_HOST_EDITION=full VARN_VST3_BUNDLE="$full_bundle" "$host" --gtest_filter='PluginDescription.*:Parameters.*' \
    --gtest_brief=1 || fail "the host test could not use the installed full edition"
(cd "$work" && mkdir demo && /usr/bin/varn-render --demo demo) || fail "the installed renderer"
for f in demo-bells-noisy.wav demo-bells-denoised.wav; do
    [ -s "$work/demo/$f" ] || fail "the installed renderer wrote no $f"
done

dpkg -r "$name" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg -r"; }
installed=0
for f in "${files[@]}"; do
    [ ! -e "${f#.}" ] || fail "${f#.} is still there after removing the package"
done
for b in "$bundle" "$full_bundle"; do
    [ ! -e "$b" ] || fail "$b is still there after removing the package"
done
echo "package: built, checked, installed, used and removed"
