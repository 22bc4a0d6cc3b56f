#!/usr/bin/env bash
# Peak memory (the maximum resident set size that /usr/bin/time -v reports)
# and wall time of whole runs of sonivex-cli on the speech pairs that
# scripts/make_memory_bench.sh makes: 1, 2 and 16 channels at 1, 10 and 60
# minutes (16 channels at 46: the longest a WAV file holds). Prints one
# Markdown table row per pair.
# Usage: scripts/measure_memory.sh [WORK_DIR] [-- SONIVEX_CLI_ARGUMENTS...]
#   WORK_DIR   the pairs (default build/mem_bench)
#   arguments  passed to every run after the two files, e.g. -- --jobs 2
#              or -- --json /tmp/d.json (the per-segment lists are kept)
# Environment:
#   SONIVEX_CLI  the program (default build/release/cli/sonivex-cli)
#   PAIRS        the pairs to run, e.g. "1ch_1min 16ch_10min" (default all
#                nine, shortest first)
# The files differ, so every run exits with status 1; any other status
# stops the script. Needs GNU time (/usr/bin/time, Debian package "time").
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cli=${SONIVEX_CLI:-$root/build/release/cli/sonivex-cli}
work=$root/build/mem_bench
if [ $# -gt 0 ] && [ "$1" != "--" ]; then work=$1; shift; fi
[ $# -gt 0 ] && [ "$1" = "--" ] && shift
extra=("$@")
pairs=${PAIRS:-"1ch_1min 2ch_1min 16ch_1min 1ch_10min 2ch_10min 16ch_10min 1ch_60min 2ch_60min 16ch_46min"}

[ -x "$cli" ] || { echo "no program at $cli: build the release preset first" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "needs GNU time at /usr/bin/time (apt-get install time)" >&2; exit 1; }

echo "| Pair | WAV files | Peak RSS | Wall time |"
echo "|------|----------:|---------:|----------:|"
for pair in $pairs; do
  ref=$work/${pair}_ref.wav
  cut=$work/${pair}_cut.wav
  [ -f "$ref" ] && [ -f "$cut" ] || { echo "missing $ref or $cut: run scripts/make_memory_bench.sh" >&2; exit 1; }
  log=$(mktemp)
  status=0
  /usr/bin/time -v "$cli" "$ref" "$cut" "${extra[@]}" >/dev/null 2>"$log" || status=$?
  if [ "$status" -ne 1 ]; then
    cat "$log" >&2
    rm -f "$log"
    echo "$pair: exit status $status" >&2
    exit 1
  fi
  rss_kb=$(sed -n 's/^[[:space:]]*Maximum resident set size (kbytes): //p' "$log")
  wall=$(sed -n 's/^[[:space:]]*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$log")
  rm -f "$log"
  bytes=$(( $(stat -c %s "$ref") + $(stat -c %s "$cut") ))
  printf '| %s | %s MB | %s MiB | %s |\n' "$pair" "$((bytes / 1000000))" \
    "$(awk -v k="$rss_kb" 'BEGIN { printf "%.1f", k / 1024 }')" "$wall"
done
