#!/usr/bin/env bash
# Builds the libFuzzer targets (preset "fuzz", clang with ASan + UBSan) and
# runs each for a bounded time, one after the other:
#
#   fuzz/run_fuzzers.sh [SECONDS_PER_TARGET [TARGET...]]
#
# SECONDS_PER_TARGET defaults to 60; TARGET is one of wav, jbm_trace,
# tsm_trace, cli_options, manifest, merge_line (default: all six). Not part
# of the test command.
#
# The merge_line seeds (fuzz/seeds/merge_line/) are the three lines of
# `sonivex-suite --jsonl` over tests/fixtures/e2e: a bit-exact pair, a missing
# file and a differing pair, with the fixture folder written "pkg/"; and a
# line of `sonivex-suite --excerpts` whose excerpts member was cut to four
# samples a side (excerpts.jsonl: one side in 16-bit numbers, the other in
# 32-bit floats with a negative zero and a NaN).
#
# Everything it writes stays under build/fuzz/work/<target>/: corpus/ (seeded
# from the test fixtures, the examples and fuzz/seeds, and kept between runs),
# artifacts/ (crash-*, timeout-*, oom-* inputs) and fuzz.log. A target keeps
# going past a finding until its time is up; the findings of all targets are
# listed at the end. A finding becomes a regression input in
# tests/fixtures/fuzz_regressions/<target>/. Exits non-zero when a target
# found something.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(wav jbm_trace tsm_trace cli_options manifest merge_line)

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

root=$PWD
work_root=$root/build/fuzz/work

# Command lines for the parser, one per line, arguments separated by blanks.
command_lines() {
  cat <<'EOF'
ref.wav cut.wav
-f 20 ref.wav cut.wav --print-ctest-measurement
--frame-size-ms=+10 --mld-max 0.5 --no-fail ref.wav cut.wav
--ref-jbm-trace r.txt --cut-jbm-trace c.txt --cut-jbm-trace-epf c.epf ref.wav cut.wav
--tsm-trace t.txt --ignore-scaled -s ref.wav cut.wav
--mld-playback-level=-1e3 --mld-max -inf ref.wav cut.wav
-sV
--help
-f4294967296 ref.wav cut.wav
--per-segment --print-ctest-measurement -- --help -
EOF
}

seed() {
  local target=$1 corpus=$2
  case $target in
    wav)
      local f
      for f in tests/fixtures/wav/*.wav tests/fixtures/e2e/*.wav examples/*.wav; do
        # Small files whole, large ones by their first bytes (header and the
        # start of the data chunk).
        head -c 16384 "$f" > "$corpus/seed_$(basename "$f")"
      done
      ;;
    jbm_trace)
      cp tests/fixtures/traces/cut_jbm_trace.txt fuzz/seeds/jbm_trace/* "$corpus/"
      ;;
    tsm_trace)
      cp tests/fixtures/traces/tsm_trace.txt fuzz/seeds/tsm_trace/* "$corpus/"
      ;;
    manifest)
      cp fuzz/seeds/manifest/* "$corpus/"
      ;;
    merge_line)
      cp fuzz/seeds/merge_line/* "$corpus/"
      ;;
    cli_options)
      local n=0 line
      while IFS= read -r line; do
        n=$((n + 1))
        printf '%s\0' $line > "$corpus/seed_$n"
      done < <(command_lines)
      ;;
    *)
      echo "unknown fuzz target: $target" >&2
      exit 2
      ;;
  esac
}

dictionary_of() {
  case $1 in
    jbm_trace | tsm_trace) echo "$root/fuzz/dictionaries/trace.dict" ;;
    *) echo "$root/fuzz/dictionaries/$1.dict" ;;
  esac
}

findings=()
for target in "${targets[@]}"; do
  work=$work_root/$target
  mkdir -p "$work/corpus" "$work/artifacts"
  seed "$target" "$work/corpus"
  max_len=8192
  [ "$target" = cli_options ] && max_len=1024
  # A differing pair's line holds its plot.
  [ "$target" = merge_line ] && max_len=32768
  echo "== $target: $seconds s"
  # -fork=1 fuzzes in a child process that is restarted after a crash, a
  # timeout or running out of memory, so that one finding does not end the
  # target's run: the whole time is spent, and every finding is kept.
  (cd "$work" && "$root/build/fuzz/fuzz/${target}_fuzzer" \
      -max_total_time="$seconds" -fork=1 \
      -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
      -rss_limit_mb=2048 -malloc_limit_mb=2048 -timeout=10 -max_len="$max_len" \
      -dict="$(dictionary_of "$target")" -artifact_prefix="$work/artifacts/" \
      "$work/corpus" >"$work/fuzz.log" 2>&1) || true
  tail -n 3 "$work/fuzz.log" || true
  if compgen -G "$work/artifacts/*" >/dev/null; then
    for f in "$work/artifacts"/*; do findings+=("$target: $f"); done
  fi
done

# All findings at the end, from every target (artifacts of earlier runs too,
# until they are moved to tests/fixtures/fuzz_regressions/ and removed).
if [ ${#findings[@]} -gt 0 ]; then
  echo "== findings:"
  printf '  %s\n' "${findings[@]}"
  exit 1
fi
echo "== no findings"
