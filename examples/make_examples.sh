#!/usr/bin/env bash
# Re-creates the example files of the quick start:
#   ref.wav  speech, 48 kHz, 16-bit stereo, exactly 2.5 s (120000 samples per
#            channel): left a male voice, right a female voice, same sentence;
#   cut.wav  ref.wav after an Opus round trip at 32 kbit/s, decoded back to
#            48 kHz 16-bit stereo and cut or padded to the same 120000 samples.
#            Opus runs in its low-delay (CELT only) mode, whose delay the
#            decoder removes exactly, so cut.wav lines up with ref.wav sample
#            for sample; the speech modes would shift it by a few samples.
# Made with eSpeak NG 1.51, SoX v14.4.2 and ffmpeg 5.1 with libopus 1.3
# (Debian 12). The speech, the resampling (no dither) and the headers are
# repeatable; the Opus encoder may pick other SIMD paths on other processors,
# so cut.wav can differ in its last bits elsewhere.
set -euo pipefail
cd "$(dirname "$0")"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

text="Is the decoder output bit exact?"
frames=120000  # 2.5 s at 48 kHz

# Writes $1 to $2 as 16-bit with exactly $frames samples per channel: silence
# added at the end, or the end cut off.
fit_length() {
  local have
  have=$(soxi -s "$1")
  if [ "$have" -lt "$frames" ]; then
    sox -D "$1" -b 16 "$2" pad 0 "$((frames - have))s"
  else
    sox -D "$1" -b 16 "$2" trim 0 "${frames}s"
  fi
}

espeak-ng -v en-us -s 170 -w "$tmp/left.wav" "$text"
espeak-ng -v en+f3 -s 170 -w "$tmp/right.wav" "$text"

# 22.05 kHz mono speech to 48 kHz, 3 dB below full scale, no dither.
for side in left right; do
  sox -D "$tmp/$side.wav" -r 48000 "$tmp/${side}48.wav" norm -3 rate -v
done
sox -D -M "$tmp/left48.wav" "$tmp/right48.wav" "$tmp/stereo.wav"
fit_length "$tmp/stereo.wav" ref.wav

# The lossy round trip. -bitexact keeps ffmpeg's version string and metadata
# out of the files.
bitexact=(-fflags +bitexact -flags:a +bitexact -map_metadata -1)
ffmpeg -v error -y -i ref.wav -c:a libopus -application lowdelay -b:a 32k "${bitexact[@]}" \
  "$tmp/cut.opus"
ffmpeg -v error -y -i "$tmp/cut.opus" -ar 48000 -ac 2 -c:a pcm_s16le "${bitexact[@]}" \
  "$tmp/decoded.wav"
fit_length "$tmp/decoded.wav" cut.wav
