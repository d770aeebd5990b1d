#!/usr/bin/env bash
# What lilv's lv2info shows of the bundle on LV2_PATH: its name and maker, stereo audio in and
# out, the parameters' control ports with their ranges, the event ports, and the latency on its
# own port.
#   lv2info-check.sh LV2INFO URI
set -uo pipefail
info=$("$1" "$2" 2>&1)
status=0
expect() {
    if ! grep -Eq -- "$1" <<<"$info"; then
        echo "lv2info does not show: $1"
        status=1
    fi
}
expect '^\s*Name:\s+Ambrel Denoise Varn$'
expect '^\s*Author:\s+Qiro Audios$'
expect '^\s*Has latency:\s+yes, reported by port [0-9]+$'
for symbol in audio_in_1 audio_in_2 audio_out_1 audio_out_2 in out latency reduction threshold bypass; do
    expect "^\s*Symbol:\s+$symbol$"
done
# Each parameter's port with its name and range, in the order lv2info prints them.
ports=$(grep -A4 -E '^\s*Symbol:\s+(reduction|threshold|bypass)$' <<<"$info" | tr -s ' \t' ' ')
for range in 'Name: Reduction Minimum: 0.000000 Maximum: 40.000000 Default: 12.000000' \
             'Name: Sensitivity Minimum: -12.000000 Maximum: 18.000000 Default: 4.000000' \
             'Name: Bypass Minimum: 0.000000 Maximum: 1.000000 Default: 0.000000'; do
    if ! tr '\n' ' ' <<<"$ports" | tr -s ' ' | grep -qF "$range"; then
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
