#!/usr/bin/env bash
# Lays out the project's C++ sources as .clang-format says.
#   scripts/format.sh            rewrites the files that are not laid out
#   scripts/format.sh --check    changes nothing; lists the files that are not laid out and fails
#                                when there are any
set -euo pipefail
source "$(dirname "$0")/common.sh"
cd "$ROOT"

# The layout differs from one clang-format release to the next, so the one release is used.
FORMAT=clang-format-14

# Our own C++, and nothing else: not build trees or packages, and not the image library
# stand-ins' headers, which repeat those libraries' C declarations.
sources() {
    find Shared denoise apps tools tests bench fuzz \
        \( -name build -o -name node_modules \) -prune -o \
        -type f \( -name '*.cpp' -o -name '*.h' \) ! -path 'apps/windows/image-standins/*.h' -print \
        | LC_ALL=C sort
}

check=0
case "${1:-}" in
    --check) check=1 ;;
    "") ;;
    *) echo "usage: $0 [--check]" >&2; exit 2 ;;
esac

if ! command -v "$FORMAT" >/dev/null; then
    echo "$FORMAT is missing: run scripts/setup.sh" >&2
    exit 2
fi

unformatted=()
while IFS= read -r file; do
    if ! "$FORMAT" --style=file:.clang-format "$file" | cmp -s - "$file"; then
        unformatted+=("$file")
    fi
done < <(sources)

if ((check)); then
    if ((${#unformatted[@]})); then
        echo "Not laid out as .clang-format says (scripts/format.sh rewrites them):" >&2
        printf '  %s\n' "${unformatted[@]}" >&2
        exit 1
    fi
    exit 0
fi

# A file is replaced only by its finished, flushed layout.
temporary=""
trap 'rm -f "$temporary"' EXIT
for file in "${unformatted[@]}"; do
    temporary="$(mktemp "$file.XXXXXX")"
    "$FORMAT" --style=file:.clang-format "$file" >"$temporary"
    chmod --reference="$file" "$temporary"
    sync "$temporary"
    mv "$temporary" "$file"
    echo "laid out: $file"
done
