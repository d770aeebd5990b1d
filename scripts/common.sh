# Shared by the top-level scripts: where the builds go and how they are configured.
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
JOBS="${JOBS:-$(nproc)}"
export CCACHE_BASEDIR="$ROOT" CCACHE_NOHASHDIR=1

configure() { # configure PRESET
    cmake --preset "$1" -S "$ROOT" >/dev/null
}
build() { # build PRESET [TARGET...]
    local preset="$1"; shift
    local targets=()
    for t in "$@"; do targets+=(--target "$t"); done
    cmake --build --preset "$preset" -j "$JOBS" "${targets[@]}"
}
