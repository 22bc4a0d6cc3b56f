#!/usr/bin/python3
"""Measures the Python module against sonivex-cli started per pair:

1. per-pair time of sonivex.compare and of a subprocess call of sonivex-cli
   (the overhead a harness saves), for a bit-exact pair, where nearly all of
   the time is overhead, and for a pair that differs, where the loudness
   model runs;
2. thread scaling: the same comparisons one after another and on a thread
   pool of 2 (the GIL is released while comparing).

Usage (from the source tree, after `cmake --preset python && cmake --build
build/python --target sonivex_python sonivex-cli`):

    PYTHONPATH=build/python/python /usr/bin/python3 scripts/bench_python.py \
        [--cli build/python/cli/sonivex-cli] [--repeat 15] [--pairs 8]

Prints medians in milliseconds. Timing is noisy on a shared machine: run it
on an idle one and say what else was running.
"""

from __future__ import annotations

import argparse
import os
import statistics
import subprocess
import time
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

import sonivex

ROOT = Path(__file__).resolve().parents[1]


def median_ms(run, repeat: int) -> float:
    times = []
    for _ in range(repeat):
        start = time.perf_counter()
        run()
        times.append((time.perf_counter() - start) * 1000.0)
    return statistics.median(times)


def outcome(pair):
    try:
        return sonivex.compare(*pair).overall_mld
    except sonivex.Error as error:
        return str(error)


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cli", default=str(ROOT / "build/python/cli/sonivex-cli"))
    parser.add_argument("--repeat", type=int, default=15)
    parser.add_argument("--pairs", type=int, default=8)
    args = parser.parse_args()

    ref, cut = str(ROOT / "examples/ref.wav"), str(ROOT / "examples/cut.wav")
    print(f"sonivex {sonivex.__version__}; examples/ref.wav and cut.wav: 2.5 s, 48 kHz, stereo 16-bit")
    print(f"{os.cpu_count()} CPUs; load average {os.getloadavg()[0]:.2f} at start")
    print()
    print(f"{'pair':<12} {'sonivex.compare':>16} {'subprocess':>12} {'overhead saved':>15}")
    for name, pair in (("bit-exact", (ref, ref)), ("differs", (ref, cut))):
        in_process = median_ms(lambda: sonivex.compare(*pair), args.repeat)
        by_process = median_ms(
            lambda: subprocess.run([args.cli, *pair], capture_output=True, stdin=subprocess.DEVNULL),
            args.repeat,
        )
        print(f"{name:<12} {in_process:>13.2f} ms {by_process:>9.2f} ms {by_process - in_process:>12.2f} ms")

    work = [(ref, cut)] * args.pairs
    print()
    print(f"thread scaling, {args.pairs} comparisons of the pair that differs:")
    one = median_ms(lambda: [outcome(p) for p in work], max(3, args.repeat // 5))
    print(f"  one after another   {one:9.1f} ms")
    for threads in (2, 4):
        with ThreadPoolExecutor(max_workers=threads) as pool:
            pooled = median_ms(lambda: list(pool.map(outcome, work)), max(3, args.repeat // 5))
        print(f"  thread pool of {threads}    {pooled:9.1f} ms  ({one / pooled:.2f} times faster)")
    print(f"load average {os.getloadavg()[0]:.2f} at the end")


if __name__ == "__main__":
    main()
