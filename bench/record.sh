#!/usr/bin/env bash
# Runs one benchmark and writes what it prints on stdout into bench/RESULTS.md as a section of
# its own, headed TITLE, with the command, the machine and the date; a section of that title
# already there is replaced, the others are kept. What the benchmark prints still shows on the
# terminal. A benchmark that fails writes nothing and its exit status is passed on.
#   bench/record.sh [--markdown] TITLE COMMAND [ARG...]
#   --markdown   the output is Markdown (a table) and goes in as it is, not as a code block
# Run it from the repository's root, so that the command it records is the one to type there.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
results="${RESULTS_FILE:-$here/RESULTS.md}"
markdown=0
if [ "${1:-}" = --markdown ]; then markdown=1; shift; fi
[ $# -ge 2 ] || { echo "usage: bench/record.sh [--markdown] TITLE COMMAND [ARG...]" >&2; exit 2; }
title="$1"
shift

output="$(mktemp)"
trap 'rm -f "$output"' EXIT
"$@" | tee "$output"

cpu="$(sed -n 's/^model name[[:space:]]*: *//p' /proc/cpuinfo | head -n 1)"
machine="${cpu:-$(uname -m)}, $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg) when it ended"
python3 - "$results" "$title" "$*" "$machine" "$(date -u '+%Y-%m-%d %H:%M UTC')" "$markdown" "$output" <<'PY'
import os, sys, tempfile
path, title, command, machine, when, markdown, output = sys.argv[1:]
body = open(output, encoding="utf-8", errors="replace").read().rstrip("\n")
if markdown != "1":
    body = "```text\n" + body + "\n```"
section = f"## {title}\n\nCommand: `{command}`  \nMachine: {machine}  \nDate: {when}\n\n{body}\n"

head = ("# Benchmark results\n\nWritten by `bench/record.sh`, one section per benchmark, each replaced "
        "when its benchmark is run again through it. What each figure means is in the README.\n")
sections = []
if os.path.exists(path):
    text = open(path, encoding="utf-8").read()
    parts = ("\n" + text).split("\n## ")
    head = parts[0].lstrip("\n")
    sections = ["## " + p for p in parts[1:]]
named = lambda s: s.split("\n", 1)[0][3:].strip()
for i, s in enumerate(sections):
    if named(s) == title:
        sections[i] = section
        break
else:
    sections.append(section)

# The record is replaced only by a finished, flushed file.
text = head.rstrip("\n") + "\n\n" + "\n".join(s.rstrip("\n") + "\n" for s in sections)
fd, temporary = tempfile.mkstemp(dir=os.path.dirname(os.path.abspath(path)), prefix=".RESULTS.")
with os.fdopen(fd, "w", encoding="utf-8") as f:
    f.write(text)
    f.flush()
    os.fsync(f.fileno())
os.chmod(temporary, os.stat(path).st_mode & 0o777 if os.path.exists(path) else 0o644)
os.replace(temporary, path)
PY
