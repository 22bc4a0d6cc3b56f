#!/usr/bin/env bash
# Times sonivex-suite on the package of scripts/make_suite_bench.sh (200 pairs
# of 10 s stereo speech against Opus round trips) with hyperfine:
#   - throughput: the whole package with --jobs 1 and with --jobs 2;
#   - per-pair overhead: one sonivex-cli process per pair (a shell loop, as a
#     harness without the suite runs it) against sonivex-suite --jobs 1, on
#     200 bit-exact pairs (each reference against itself: no loudness model,
#     so what is left is the cost of starting, reading and reporting) and on
#     the first 20 pairs that differ (the loudness model runs).
# Usage: scripts/time_suite.sh [WORK_DIR]   (default build/suite_bench)
# RUNS (default 2) sets hyperfine's runs per command. Needs a release build,
# hyperfine, and what make_suite_bench.sh needs when the package is missing.
# The machine's load average is printed before and after: other work on the
# machine slows the runs, the --jobs 2 run most.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
suite=${SONIVEX_SUITE:-$root/build/release/suite/sonivex-suite}
cli=${SONIVEX_CLI:-$root/build/release/cli/sonivex-cli}
work=${1:-$root/build/suite_bench}
runs=${RUNS:-2}
for program in "$suite" "$cli"; do
  [ -x "$program" ] || { echo "no program at $program: build the release preset first" >&2; exit 1; }
done
[ -f "$work/manifest.tsv" ] || "$root/scripts/make_suite_bench.sh" "$work"
cd "$work"

# Each reference against itself: bit-exact pairs.
awk -F'\t' 'BEGIN { OFS = "\t" } NR == 1 { print; next } { $3 = $2; print }' manifest.tsv > same.tsv
head -21 manifest.tsv > first20.tsv

# One sonivex-cli per pair, as a harness without the suite does it.
cat > cli_per_pair.sh <<'LOOP'
#!/usr/bin/env bash
cli=$1
tail -n +2 "$2" | while IFS=$'\t' read -r id ref cut mld_max; do
  "$cli" --mld-max "$mld_max" "$ref" "$cut" > /dev/null || true
done
LOOP
chmod +x cli_per_pair.sh

cat ref/*.wav cut/*.wav > /dev/null  # into the page cache
echo "CPU: $(lscpu | sed -n 's/^Model name: *//p'), $(nproc) cores"
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
hyperfine -N -i --runs "$runs" --export-markdown throughput.md \
  -n 'suite --jobs 1' "$suite --jobs 1 manifest.tsv" \
  -n 'suite --jobs 2' "$suite --jobs 2 manifest.tsv"
hyperfine -i --runs "$runs" --export-markdown overhead.md \
  -n 'cli per pair, 200 bit-exact' "./cli_per_pair.sh $cli same.tsv" \
  -n 'suite --jobs 1, 200 bit-exact' "$suite --jobs 1 same.tsv" \
  -n 'cli per pair, 20 differ' "./cli_per_pair.sh $cli first20.tsv" \
  -n 'suite --jobs 1, 20 differ' "$suite --jobs 1 first20.tsv"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
cat throughput.md overhead.md
