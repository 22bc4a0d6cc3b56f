#!/usr/bin/env bash
# Re-creates the band view screenshots of docs/bands_and_excerpts.md with a
# real browser (headless Chromium at 1200 px):
#   docs/plot_bands_example.png  examples/ref.wav against examples/cut.wav:
#                                two channels of a codec's differences,
#                                spread over the speech bands;
#   docs/plot_bands_lowpass.png  the end-to-end fixture lowpass_ref.wav
#                                against lowpass_7k_cut.wav, the same second
#                                low-passed at 7 kHz by SoX
#                                (tests/fixtures/e2e/make_fixtures.sh): the
#                                map shows the difference above 7 kHz only.
# Usage: scripts/screenshot_bands.sh
# Needs a release build (cmake --preset release && cmake --build --preset
# release) and chromium. Made with Chromium 120+ (Debian 12).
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

cd "$root/examples"
compare ref.wav cut.wav --plot "$tmp/example.svg"
screenshot "$tmp/example.svg" "$root/docs/plot_bands_example.png"

cd "$root/tests/fixtures/e2e"
compare lowpass_ref.wav lowpass_7k_cut.wav --plot "$tmp/lowpass.svg"
screenshot "$tmp/lowpass.svg" "$root/docs/plot_bands_lowpass.png"
