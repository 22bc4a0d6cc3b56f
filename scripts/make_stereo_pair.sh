#!/bin/sh
# A differing stereo pair of 10 s of speech at 48 kHz, 16-bit, for measuring
# what a suite's JSON Lines line of such a pair weighs: espeak-ng speaks,
# sox makes the reference (the voice on the left, a later sentence on the
# right) and the "decoded" cut (band-limited, slightly quieter).
# Usage: scripts/make_stereo_pair.sh OUT_DIR   (writes ref.wav and cut.wav)
set -eu
out=${1:?output folder}
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
espeak-ng -w "$tmp/a.wav" "The quick brown fox jumps over the lazy dog. A conformance test compares a decoder's output with its reference, frame by frame."
espeak-ng -w "$tmp/b.wav" -p 30 "Every published row must be provably from this run and these exact inputs, said the engineer."
sox "$tmp/a.wav" -r 48000 -b 16 "$tmp/left.wav" pad 0 10 trim 0 10
sox "$tmp/b.wav" -r 48000 -b 16 "$tmp/right.wav" pad 0.5 10 trim 0 10
sox -M "$tmp/left.wav" "$tmp/right.wav" "$out/ref.wav"
sox "$out/ref.wav" "$out/cut.wav" lowpass 5000 gain -1
