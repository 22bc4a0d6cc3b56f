#!/usr/bin/env bash
# Makes the WAV pairs that scripts/measure_memory.sh runs sonivex-cli on:
# real speech (espeak-ng) against an Opus round trip of it (32 kbit/s per
# channel), 48 kHz 16-bit, for 1, 2 and 16 channels at 1, 10 and 60 minutes:
#   <channels>ch_<minutes>min_ref.wav, <channels>ch_<minutes>min_cut.wav
# but 16 channels at 46 minutes instead of 60: a RIFF file holds at most
# 4 GiB of samples, 46.6 minutes of 16 channels (a longer file's sizes wrap
# around, and readers see only what they declare).
# Channel c is the speech delayed by c x 0.37 s, on both sides alike.
# Usage: scripts/make_memory_bench.sh [WORK_DIR]
# WORK_DIR (default build/mem_bench) gets the files (about 16 GB); existing
# pairs are kept, so the script can be run again after an interruption.
# Needs espeak-ng, sox and ffmpeg with libopus.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=${1:-$root/build/mem_bench}
mkdir -p "$work"
cd "$work"

text="The quick brown fox jumps over the lazy dog. A conformance test compares the output of \
a decoder with a reference file, frame by frame, and says where they differ. Speech codecs \
such as EVS and IVAS are tested on thousands of such pairs, so every second counts. \
Please call Stella and ask her to bring these things with her from the store: six spoons of \
fresh snow peas, five thick slabs of blue cheese, and maybe a snack for her brother Bob."

# About 30 s of speech at 48 kHz, then an hour and a few seconds of it (the
# channels' delays need some more), and its Opus round trip.
if [ ! -f long_cut.wav ]; then
  espeak-ng -v en -s 150 -w speech_22k.wav "$text"
  sox -V1 speech_22k.wav -r 48000 -b 16 -c 1 speech.wav norm -3
  n=$(soxi -D speech.wav)
  repeats=$(echo "3610 / $n + 1" | bc)
  sox -V1 speech.wav long_ref.wav repeat "$repeats" trim 0 3610
  ffmpeg -loglevel error -y -i long_ref.wav -c:a libopus -b:a 32k long.opus
  ffmpeg -loglevel error -y -i long.opus -ar 48000 -ac 1 -c:a pcm_s16le long_dec.wav
  sox -V1 long_dec.wav long_cut.wav trim 0s "$(soxi -s long_ref.wav)s"
  rm -f long.opus long_dec.wav speech_22k.wav
fi

# One side of a pair: `channels` channels of `minutes` minutes from <long>.
make_side() {
  local long=$1 out=$2 channels=$3 minutes=$4 c parts=()
  if [ "$channels" -eq 1 ]; then
    sox -V1 "$long" -t wav "$out" trim 0 "$((minutes * 60))"
    return
  fi
  for ((c = 0; c < channels; c++)); do
    sox -V1 "$long" "part_$c.wav" pad "$(echo "$c * 0.37" | bc -l)" 0 trim 0 "$((minutes * 60))"
    parts+=("part_$c.wav")
  done
  sox -V1 -M "${parts[@]}" -t wav "$out"
  rm -f "${parts[@]}"
}

for channels in 1 2 16; do
  longest=60
  [ "$channels" -eq 16 ] && longest=46
  for minutes in 1 10 "$longest"; do
    name=${channels}ch_${minutes}min
    [ -f "${name}_ref.wav" ] && [ -f "${name}_cut.wav" ] && continue
    make_side long_ref.wav "${name}_ref.wav.part" "$channels" "$minutes"
    make_side long_cut.wav "${name}_cut.wav.part" "$channels" "$minutes"
    mv "${name}_ref.wav.part" "${name}_ref.wav"
    mv "${name}_cut.wav.part" "${name}_cut.wav"
  done
done
ls -l "$work"/*ch_*min_*.wav
