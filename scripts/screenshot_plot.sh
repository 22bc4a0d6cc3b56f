#!/usr/bin/env bash
# Re-creates the plot screenshots of docs/report.md with a real browser:
#   docs/plot_examples.png  examples/ref.wav against examples/cut.wav with
#                           --mld-max 4: two channels, 2.5 s;
#   docs/plot_jbm.png       the JBM fixtures of the end-to-end tests with the
#                           cut's trace and --ignore-scaled: a time-scaled
#                           cut whose ignored regions are mapped to unscaled
#                           time;
#   docs/plot_long.png      ten minutes of sixteen channels: the example
#                           speech repeated, each channel delayed by another
#                           0.37 s, against an Opus round trip of it with a
#                           0.5 s dropout in channel 5 at 4:00 and 900 extra
#                           samples at the end (an ignored tail).
# Usage: scripts/screenshot_plot.sh [--examples-only]
# Needs a release build (cmake --preset release && cmake --build --preset
# release), chromium, and for the long case sox, ffmpeg with libopus and
# python3. The long case writes about 3 GB of temporary files and runs the
# loudness model over 2 x 16 x 10 minutes of audio (several minutes).
# Made with Chromium 120+ (Debian 12), SoX v14.4.2, ffmpeg 5.1 with libopus 1.3.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cli=${SONIVEX_CLI:-$root/build/release/cli/sonivex-cli}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Screenshot of an SVG file, as tall as the picture.
screenshot() {
  local svg=$1 png=$2 height
  height=$(grep -o -m1 'height="[0-9.]*"' "$svg" | grep -o '[0-9]*' | head -1)
  chromium --headless --no-sandbox --disable-gpu --disable-quic --no-first-run \
    --disable-background-networking --disable-component-update --disable-sync \
    --hide-scrollbars --user-data-dir="$tmp/chromium" --window-size="1200,$height" \
    --screenshot="$png" "file://$svg" 2>/dev/null
}

# Files that differ end with status 1; only a fatal stop (101) is a failure.
compare() {
  "$cli" "$@" >/dev/null || [ $? -eq 1 ]
}

cd "$root"
compare examples/ref.wav examples/cut.wav --mld-max 4 --plot "$tmp/examples.svg"
screenshot "$tmp/examples.svg" "$root/docs/plot_examples.png"
compare tests/fixtures/e2e/jbm_ref.wav tests/fixtures/e2e/jbm_cut.wav \
  --cut-jbm-trace tests/fixtures/traces/cut_jbm_trace.txt --ignore-scaled --plot "$tmp/jbm.svg"
screenshot "$tmp/jbm.svg" "$root/docs/plot_jbm.png"

[ "${1:-}" = "--examples-only" ] && exit 0

cd "$tmp"
delays=$(seq -s ' ' 0 0.37 5.55)
sox "$root/examples/ref.wav" speech.wav repeat 239
sox speech.wav ref_16ch_10min.wav remix 1 2 1 2 1 2 1 2 1 2 1 2 1 2 1 2 delay $delays trim 0 600
ffmpeg -v error -y -i ref_16ch_10min.wav -c:a libopus -mapping_family 255 -application lowdelay \
  -b:a 512k -fflags +bitexact -map_metadata -1 cut.opus
ffmpeg -v error -y -i cut.opus -ar 48000 -c:a pcm_s16le -fflags +bitexact -flags:a +bitexact \
  -map_metadata -1 decoded.wav
rm cut.opus speech.wav
sox decoded.wav cut_16ch_10min.wav pad 0 900s
rm decoded.wav
python3 - <<'PY'
# Silences channel 5 of the cut for 0.5 s from 4:00 (16-bit, 16 channels).
with open("cut_16ch_10min.wav", "r+b") as f:
    head = f.read(4096)
    data = head.index(b"data") + 8
    first = 240 * 48000
    for i in range(24000):
        f.seek(data + ((first + i) * 16 + 5) * 2)
        f.write(b"\0\0")
PY
compare ref_16ch_10min.wav cut_16ch_10min.wav --mld-max 4.5 --plot "$tmp/long.svg"
screenshot "$tmp/long.svg" "$root/docs/plot_long.png"
