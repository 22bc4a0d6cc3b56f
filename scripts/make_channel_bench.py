#!/usr/bin/python3
"""Makes the WAV pairs of many channels that scripts/measure_channels.sh runs
sonivex-cli on: headers that claim many channels over little or no audio,
and a long pair of 16 channels.

Usage: scripts/make_channel_bench.py [WORK_DIR]   (default build/channel_bench)

Pairs (<name>_ref.wav, <name>_cut.wav), 48 kHz 16-bit, both sides white
noise (numpy) from a fixed seed (each side its own), so that every pair differs:
  65535ch_0   65535 channels, no frames, in 8-bit containers (the sides
              declare other formats, so the files differ and the loudness
              model runs)
  32767ch_2   32767 channels of 2 frames
  4096ch_10   4096 channels of 10 frames
  1024ch_1s   1024 channels of 1 second
  16ch_1min   16 channels of 1 minute
  16ch_10min  16 channels of 10 minutes
Existing files are kept.
"""
import os
import struct
import sys

import numpy

RATE = 48000


def header(channels, frames, bits, extensible=None):
    """A WAV header; `extensible` = (valid bits, sub-format's first byte:
    1 integer PCM, 3 IEEE float) for the extensible layout."""
    block_align = channels * bits // 8
    data_len = block_align * frames
    fmt = struct.pack("<HHIIHH", 0xFFFE if extensible else 1, channels, RATE,
                      RATE * block_align, block_align, bits)
    if extensible:
        valid_bits, sub_format = extensible
        fmt += struct.pack("<HHI", 22, valid_bits, 0) + bytes(
            [sub_format, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71])
    return (b"RIFF" + struct.pack("<I", 4 + 8 + len(fmt) + 8 + data_len) + b"WAVE" +
            b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", data_len))


def write(path, channels, frames, seed):
    if os.path.exists(path):
        return
    tmp = path + ".part"
    with open(tmp, "wb") as out:
        if frames == 0:
            # 65535 channels fit a header only in 8-bit containers (the block
            # alignment is 16 bits wide), which an empty data chunk may
            # declare in the extensible layout: 16-bit integers on the
            # reference side, floats on the cut side, so the files differ.
            out.write(header(channels, 0, 8, (16, 1) if seed == 1 else (32, 3)))
            os.replace(tmp, path)
            return
        rng = numpy.random.default_rng(seed)
        out.write(header(channels, frames, 16))
        left = channels * frames
        while left > 0:
            n = min(left, 1 << 22)
            # Noise at about -20 dBFS.
            out.write(rng.normal(0.0, 3000.0, n).clip(-32768, 32767).astype("<i2").tobytes())
            left -= n
    os.replace(tmp, path)


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    work = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "build", "channel_bench")
    os.makedirs(work, exist_ok=True)
    pairs = [("65535ch_0", 65535, 0), ("32767ch_2", 32767, 2), ("4096ch_10", 4096, 10),
             ("1024ch_1s", 1024, RATE), ("16ch_1min", 16, 60 * RATE),
             ("16ch_10min", 16, 600 * RATE)]
    for name, channels, frames in pairs:
        write(os.path.join(work, name + "_ref.wav"), channels, frames, 1)
        write(os.path.join(work, name + "_cut.wav"), channels, frames, 2)


if __name__ == "__main__":
    main()
