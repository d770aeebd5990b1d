#!/usr/bin/env bash
# What lilv's lv2info shows of the bundle on LV2_PATH: its name and maker, stereo audio in and
# out, the parameters' control ports with their ranges, the event ports, and the latency on its
# own port.
#   lv2info-check.sh LV2INFO URI NAME PORT...
# Each PORT is a parameter's control port as symbol|name|minimum|maximum|default.
set -uo pipefail
info=$("$1" "$2" 2>&1)
name=$3
shift 3
status=0
expect() {
    if ! grep -Eq -- "$1" <<<"$info"; then
        echo "lv2info does not show: $1"
        status=1
    fi
}
expect "^\s*Name:\s+$name$"
expect '^\s*Author:\s+Qiro Audios$'
expect '^\s*Has latency:\s+yes, reported by port [0-9]+$'
for symbol in audio_in_1 audio_in_2 audio_out_1 audio_out_2 in out latency; do
    expect "^\s*Symbol:\s+$symbol$"
done
# Each parameter's port with its name and range, in the order lv2info prints them.
for port in "$@"; do
    IFS='|' read -r symbol label minimum maximum default <<<"$port"
    expect "^\s*Symbol:\s+$symbol$"
    range="Name: $label Minimum: $minimum Maximum: $maximum Default: $default"
    if ! grep -A4 -E "^\s*Symbol:\s+$symbol$" <<<"$info" | tr -s ' \t' ' ' | tr '\n' ' ' | tr -s ' ' \
            | grep -qF "$range"; then
        echo "lv2info does not show: $range"
        status=1
    fi
done
expect 'lv2core#reportsLatency'
expect 'ext/state#interface'
expect 'extensions/ui#X11UI'
if grep -Eq 'Author (Email|Homepage):' <<<"$info"; then
    echo "lv2info shows an author e-mail or home page the product does not have"
    status=1
fi
if ((status)); then printf '%s\n' "$info"; fi
exit $status
