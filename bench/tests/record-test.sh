#!/usr/bin/env bash
# bench/record.sh: a benchmark's section is replaced where it stands, a new one goes after the
# others, the head and the other sections are kept, and a benchmark that fails leaves the record
# as it was and passes its exit status on.
set -euo pipefail
record="$(cd "$(dirname "$0")/.." && pwd)/record.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export RESULTS_FILE="$work/RESULTS.md"
fail() { echo "FAIL: $*" >&2; cat "$RESULTS_FILE" >&2; exit 1; }

"$record" first echo one >/dev/null
"$record" --markdown table printf '| x |\n|---|\n| 1 |\n' >/dev/null
sed -i '1a kept by hand' "$RESULTS_FILE"
"$record" first echo two >/dev/null

[ "$(grep '^## ' "$RESULTS_FILE" | tr '\n' ,)" = "## first,## table," ] || fail "sections not in place"
grep -qx 'kept by hand' "$RESULTS_FILE" || fail "head not kept"
grep -qx 'Command: `echo two`  ' "$RESULTS_FILE" || fail "command not recorded"
grep -q '^Machine: .*, [0-9]* cores' "$RESULTS_FILE" || fail "machine not recorded"
grep -q '^Date: 20[0-9-]* [0-9:]* UTC$' "$RESULTS_FILE" || fail "date not recorded"
! grep -qx 'one' "$RESULTS_FILE" || fail "the earlier run is still there"
sed -n '/^## first/,/^## table/p' "$RESULTS_FILE" | grep -qx 'two' || fail "the new run is not in its section"
grep -B1 -x '| x |' "$RESULTS_FILE" | head -n 1 | grep -qx '' || fail "Markdown output went into a code block"

cp "$RESULTS_FILE" "$work/before"
status=0
"$record" broken sh -c 'echo partial; exit 3' >/dev/null || status=$?
[ "$status" = 3 ] || fail "exit status $status, not the benchmark's 3"
cmp -s "$work/before" "$RESULTS_FILE" || fail "a failed benchmark changed the record"
[ -z "$(find "$work" -name '.RESULTS.*')" ] || fail "a temporary file was left"
echo "record.sh: all cases pass"
