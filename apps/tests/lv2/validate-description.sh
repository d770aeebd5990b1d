#!/usr/bin/env bash
# The bundle's description checked by sord_validate against the LV2 schemas that Debian's lv2-dev
# ships: every property in its domain and range, every class and property defined.
#   validate-description.sh SORD_VALIDATE BUNDLE_FOLDER
set -uo pipefail
validator=$1 bundle=$2
mapfile -t schemas < <(dpkg -L lv2-dev 2>/dev/null | grep -E '/lib/lv2/[^/]+\.lv2/[^/]+\.ttl$' | grep -v '/manifest\.ttl$')
if ((${#schemas[@]} == 0)); then
    echo "the LV2 schemas (lv2-dev) are not installed"
    exit 77
fi
report=$("$validator" "${schemas[@]}" "$bundle"/*.ttl 2>&1)
status=$?
if ((status != 0)) || ! grep -q '^Found 0 errors' <<<"$report"; then
    printf '%s\n' "$report"
    exit 1
fi
tail -n 1 <<<"$report"
