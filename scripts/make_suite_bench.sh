#!/usr/bin/env bash
# Makes a conformance package for timing sonivex-suite: 200 pairs of 10 s of
# 48 kHz 16-bit stereo speech (eSpeak NG, two voices, one per channel, ten
# sentences read by ten voice pairs), each against an Opus round trip made
# by ffmpeg at one of 8 to 64 kbit/s, trimmed to the same length, and the
# manifest listing them (manifest.tsv: id, ref, cut, mld_max).
# Usage: scripts/make_suite_bench.sh [WORK_DIR]
# WORK_DIR (default build/suite_bench) gets everything; files already there
# are kept, so that a second run only checks. Needs espeak-ng, sox and
# ffmpeg with libopus.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=${1:-$root/build/suite_bench}
mkdir -p "$work/ref" "$work/cut" "$work/tmp"
cd "$work"

frames=480000  # 10 s at 48 kHz
sentences=(
  "The quick brown fox jumps over the lazy dog while the decoder output is checked frame by frame."
  "Please call Stella and ask her to bring these things with her from the store on the way home."
  "Six spoons of fresh snow peas, five thick slabs of blue cheese, and maybe a snack for her brother Bob."
  "A conformance test compares the output of a decoder with a reference file and says where they differ."
  "Speech codecs are tested on thousands of pairs, so every second of a test run counts for the team."
  "When the sunlight strikes raindrops in the air, they act as a prism and form a rainbow in the sky."
  "The birch canoe slid on the smooth planks; glue the sheet to the dark blue background with care."
  "It is easy to tell the depth of a well, and these days a chicken leg is a rare dish to be served."
  "Rice is often served in round bowls, the juice of lemons makes fine punch, and the box was thrown."
  "Four hours of steady work faced us, a large size in stockings is hard to sell, and the boy was there."
)
voices_left=(en-us en+m3 en+m5 en-gb en+m7 en-us en+m2 en+m4 en+m6 en-gb)
voices_right=(en+f3 en+f2 en+f4 en+f5 en+f1 en+f4 en+f3 en+f2 en+f1 en+f5)
rates=(8 12 16 20 24 32 40 48 56 64 10 14 18 22 28 36 44 52 60 30)

fit_length() {
  local have
  have=$(soxi -s "$1")
  if [ "$have" -lt "$frames" ]; then
    sox -D "$1" -b 16 "$2" pad 0 "$((frames - have))s"
  else
    sox -D "$1" -b 16 "$2" trim 0 "${frames}s"
  fi
}

# One 10 s stereo reference per sentence and voice pair: the sentence read
# twice over, 48 kHz.
make_ref() {
  local s=$1 v=$2 out=$3 side voice
  for side in left right; do
    if [ "$side" = left ]; then voice=${voices_left[$v]}; else voice=${voices_right[$v]}; fi
    espeak-ng -v "$voice" -s 150 -w "tmp/$side.wav" "${sentences[$s]} ${sentences[$(((s + 1) % 10))]}"
    sox -D "tmp/$side.wav" -r 48000 "tmp/${side}48.wav" norm -3 rate -v
  done
  sox -D -M tmp/left48.wav tmp/right48.wav tmp/stereo.wav
  fit_length tmp/stereo.wav "$out"
}

bitexact=(-fflags +bitexact -flags:a +bitexact -map_metadata -1)
printf 'id\tref\tcut\tmld_max\n' > manifest.tmp
n=0
for s in $(seq 0 9); do
  for v in $(seq 0 1); do
    voice=$(((s + v * 5) % 10))
    ref=ref/s${s}_v${voice}.wav
    [ -f "$ref" ] || make_ref "$s" "$voice" "$ref"
    for r in $(seq 0 9); do
      rate=${rates[$(((r + v * 10) % 20))]}
      id=s${s}_v${voice}_opus${rate}k
      cut=cut/$id.wav
      if [ ! -f "$cut" ]; then
        ffmpeg -v error -y -i "$ref" -c:a libopus -b:a "${rate}k" "${bitexact[@]}" tmp/cut.opus
        ffmpeg -v error -y -i tmp/cut.opus -ar 48000 -ac 2 -c:a pcm_s16le "${bitexact[@]}" \
          tmp/decoded.wav
        fit_length tmp/decoded.wav "$cut"
      fi
      printf '%s\t%s\t%s\t%s\n' "$id" "$ref" "$cut" 6 >> manifest.tmp
      n=$((n + 1))
    done
  done
done
mv manifest.tmp manifest.tsv
rm -rf tmp
echo "$n pairs in $work/manifest.tsv"
