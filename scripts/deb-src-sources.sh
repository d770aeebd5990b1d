#!/usr/bin/env bash
# Writes into OUTDIR a source list with a deb-src entry for every deb entry this machine's apt is
# configured with, so that a private apt run fetches source packages from wherever the machine
# already gets its binary packages. One-line entries go to OUTDIR/sources.list, deb822 stanzas to
# OUTDIR/sources.list.d/machine.sources, each keeping its options (signing key, architectures).
# Files apt itself would skip (other extensions, "Enabled: no" stanzas) are skipped too.
#   scripts/deb-src-sources.sh OUTDIR
set -euo pipefail

out="${1:?usage: deb-src-sources.sh OUTDIR}"
mkdir -p "$out/sources.list.d"
: > "$out/sources.list"
: > "$out/sources.list.d/machine.sources"

eval "$(apt-config shell main Dir::Etc::SourceList/f parts Dir::Etc::SourceParts/d)"

one_line=()
deb822=()
[ -f "${main:-}" ] && one_line+=("$main")
if [ -d "${parts:-}" ]; then
    for f in "$parts"/*.list; do [ -f "$f" ] && one_line+=("$f"); done
    for f in "$parts"/*.sources; do [ -f "$f" ] && deb822+=("$f"); done
fi

# "deb [options] URI suite component..." becomes the same line with deb-src.
if ((${#one_line[@]})); then
    sed -n -E 's/^[[:space:]]*deb([[:space:]]+)/deb-src\1/p' "${one_line[@]}" >> "$out/sources.list"
fi

# A stanza whose Types include deb is written again with Types: deb-src, its comments left out.
if ((${#deb822[@]})); then
    awk '
        function flush() {
            if (n && wants && !disabled) {
                if (written++) print ""
                for (i = 1; i <= n; i++) print lines[i]
            }
            n = 0; wants = 0; disabled = 0
        }
        FNR == 1 { flush() }
        /^[[:space:]]*#/ { next }
        /^[[:space:]]*$/ { flush(); next }
        {
            line = $0
            if (match(line, /^[Tt]ypes:/)) {
                if (line ~ /[:[:space:]]deb([[:space:]]|$)/) wants = 1
                line = "Types: deb-src"
            } else if (line ~ /^[Ee]nabled:[[:space:]]*([Nn][Oo]|[Ff]alse|0)[[:space:]]*$/) {
                disabled = 1
            }
            lines[++n] = line
        }
        END { flush() }
    ' "${deb822[@]}" >> "$out/sources.list.d/machine.sources"
fi

if [ ! -s "$out/sources.list" ] && [ ! -s "$out/sources.list.d/machine.sources" ]; then
    echo "deb-src-sources: this machine's apt has no deb sources" >&2
    exit 1
fi
