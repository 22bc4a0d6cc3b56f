#!/usr/bin/env bash
# Times whole runs of sonivex-cli with one and with two loudness threads
# (--jobs 1, --jobs 2) on two real-speech pairs:
#   60 s stereo      speech (espeak-ng), the right channel delayed by 0.37 s;
#   10 s 12 channels the same speech, channel c delayed by c x 0.37 s;
# each against an Opus round trip (32 kbit/s per channel) of itself.
# The files differ, so every run exits 1: hyperfine runs with -i.
# Usage: scripts/time_whole_runs.sh [WORK_DIR]
# WORK_DIR (default build/timing) gets the WAV files; it is not cleaned up,
# so that runs can be repeated on the same files. Needs a release build
# (cmake --preset release && cmake --build --preset release), espeak-ng, sox,
# ffmpeg with libopus and hyperfine. The Opus encoder and SoX's dither may
# give slightly different files on another machine; the timings do not
# depend on that.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cli=${SONIVEX_CLI:-$root/build/release/cli/sonivex-cli}
work=${1:-$root/build/timing}
mkdir -p "$work"
cd "$work"

[ -x "$cli" ] || { echo "no program at $cli: build the release preset first" >&2; exit 1; }

text="The quick brown fox jumps over the lazy dog. A conformance test compares the output of \
a decoder with a reference file, frame by frame, and says where they differ. Speech codecs \
such as EVS and IVAS are tested on thousands of such pairs, so every second counts. \
Please call Stella and ask her to bring these things with her from the store: six spoons of \
fresh snow peas, five thick slabs of blue cheese, and maybe a snack for her brother Bob."

# About 30 s of speech at 48 kHz, repeated to cover the longest channel.
if [ ! -f speech.wav ]; then
  espeak-ng -v en -s 150 -w speech_22k.wav "$text"
  sox -V1 speech_22k.wav -r 48000 -b 16 -c 1 speech.wav norm -3 repeat 3
fi

# One mono channel: the speech delayed by `delay` seconds, `seconds` long,
# and its Opus round trip trimmed to the same length.
make_channel() {
  local name=$1 delay=$2 seconds=$3 n
  sox -V1 speech.wav "$name.ref.wav" pad "$delay" 0 trim 0 "$seconds"
  ffmpeg -loglevel error -y -i "$name.ref.wav" -c:a libopus -b:a 32k "$name.opus"
  ffmpeg -loglevel error -y -i "$name.opus" -ar 48000 -ac 1 -c:a pcm_s16le "$name.dec.wav"
  n=$(soxi -s "$name.ref.wav")
  sox -V1 "$name.dec.wav" "$name.cut.wav" trim 0s "${n}s"
}

# A pair of `channels` channels of `seconds` seconds: <name>_ref.wav, <name>_cut.wav.
make_pair() {
  local name=$1 channels=$2 seconds=$3 c refs=() cuts=()
  [ -f "${name}_ref.wav" ] && [ -f "${name}_cut.wav" ] && return
  for ((c = 0; c < channels; c++)); do
    make_channel "${name}_$c" "$(echo "$c * 0.37" | bc -l)" "$seconds"
    refs+=("${name}_$c.ref.wav")
    cuts+=("${name}_$c.cut.wav")
  done
  sox -M "${refs[@]}" "${name}_ref.wav"
  sox -M "${cuts[@]}" "${name}_cut.wav"
  rm -f "${name}"_*.ref.wav "${name}"_*.cut.wav "${name}"_*.dec.wav "${name}"_*.opus
}

make_pair stereo_60s 2 60
make_pair channels12_10s 12 10

for pair in stereo_60s channels12_10s; do
  hyperfine -N -i --warmup 1 --runs "${RUNS:-5}" \
    --export-markdown "$pair.md" \
    -n "$pair --jobs 1" "$cli ${pair}_ref.wav ${pair}_cut.wav --jobs 1" \
    -n "$pair --jobs 2" "$cli ${pair}_ref.wav ${pair}_cut.wav --jobs 2"
done
cat stereo_60s.md channels12_10s.md
