#!/usr/bin/env bash
# Re-creates the screenshots of sonivex-suite's HTML report
# (docs/suite_report.png at 1100 px, docs/suite_report_narrow.png at 420 px,
# docs/suite_player.png: the worst failing row unfolded to its A/B player):
# 16 pairs of the timing package (every twelfth pair of
# scripts/make_suite_bench.sh, Opus round trips from 8 to 64 kbit/s with an
# MLD threshold of 6), a bit-exact pair, a pair of another sample rate and a
# missing file, shown in headless Chromium as one click on MLD sorts them
# (the page opened at index.html#sort=MLD): the worst first.
# Usage: scripts/screenshot_suite.sh
# Needs a release build, chromium, and what make_suite_bench.sh needs when
# build/suite_bench does not exist yet.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
suite=${SONIVEX_SUITE:-$root/build/release/suite/sonivex-suite}
bench=$root/build/suite_bench
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

[ -f "$bench/manifest.tsv" ] || "$root/scripts/make_suite_bench.sh" "$bench"
{
  head -1 "$bench/manifest.tsv"
  tail -n +2 "$bench/manifest.tsv" | awk 'NR % 12 == 1' | head -16 |
    awk -F'\t' -v b="$bench" 'BEGIN { OFS = "\t" } { $2 = b "/" $2; $3 = b "/" $3; print }'
  printf 'examples_bit_exact\t%s\t%s\t\n' "$root/examples/ref.wav" "$root/examples/ref.wav"
  printf 'tone_44k_vs_48k\t%s\t%s\t\n' "$root/tests/fixtures/e2e/tone_44k.wav" \
    "$root/tests/fixtures/e2e/tone_ref.wav"
  printf 'decoder_crashed\t%s\t%s\t6\n' "$bench/ref/s0_v0.wav" "$tmp/missing.wav"
} > "$tmp/manifest.tsv"
"$suite" --html "$tmp/html" --run-id "screenshot-1" --suite-name "Opus round trips (sample)" \
  "$tmp/manifest.tsv" >/dev/null || [ $? -eq 1 ]

shot() {  # shot WIDTH HEIGHT FILE [PAGE]: a fresh browser profile each time
  local profile
  profile=$(mktemp -d -p "$tmp")
  chromium --headless --no-sandbox --disable-gpu --disable-quic --no-first-run \
    --disable-background-networking --disable-component-update --disable-sync \
    --hide-scrollbars --user-data-dir="$profile" --window-size="$1,$2" \
    --screenshot="$root/$3" "file://$tmp/html/${4:-index.html#sort=MLD}" 2>/dev/null
  echo "$3"
}
shot 1100 720 docs/suite_report.png
shot 420 900 docs/suite_report_narrow.png
# The page in manifest order with the first failing row's report unfolded,
# as a click on its "listen, show" unfolds it (a copy of the page beside it,
# so that the excerpts it names are there).
sed '0,/<details><summary>listen/s//<details open><summary>listen/' "$tmp/html/index.html" \
  > "$tmp/html/unfolded.html"
shot 1100 720 docs/suite_player.png unfolded.html
