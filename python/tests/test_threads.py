"""Comparisons on several threads at once give the same results as one at a
time (the GIL is released while comparing; the figures of the speed-up are
measured by scripts/bench_python.py, not here)."""

from __future__ import annotations

from concurrent.futures import ThreadPoolExecutor

import numpy as np

import sonivex
from conftest import example, fixture, read_wav, trace

PAIRS = [
    (example("ref.wav"), example("cut.wav"), {}),
    (fixture("stereo_ref.wav"), fixture("stereo_cut.wav"), {"jobs": 2}),
    (fixture("speech_ref.wav"), fixture("speech_cut.wav"), {}),
    (fixture("tsm_ref.wav"), fixture("tsm_cut.wav"), {"tsm_trace": trace("tsm_trace.txt")}),
    (fixture("jbm_ref.wav"), fixture("jbm_cut.wav"), {"cut_jbm_trace": trace("cut_jbm_trace.txt")}),
    (fixture("tone_ref.wav"), fixture("tone_44k.wav"), {}),
]


def outcome(pair) -> str:
    ref, cut, options = pair
    try:
        return sonivex.compare(ref, cut, **options).json()
    except sonivex.Error as error:
        return error.json


def test_threads_give_the_results_of_one_at_a_time():
    work = PAIRS * 4
    one_at_a_time = [outcome(pair) for pair in work]
    with ThreadPoolExecutor(max_workers=4) as pool:
        at_once = list(pool.map(outcome, work))
    assert at_once == one_at_a_time


def test_arrays_on_threads():
    ref, rate = read_wav(example("ref.wav"))
    cut, _ = read_wav(example("cut.wav"))
    expected = sonivex.compare(ref, cut, sample_rate=rate)
    with ThreadPoolExecutor(max_workers=3) as pool:
        results = list(pool.map(lambda _: sonivex.compare(ref, cut, sample_rate=rate), range(6)))
    for result in results:
        assert result.json() == expected.json()
        for a, b in zip(result.segment_mld, expected.segment_mld):
            np.testing.assert_array_equal(a, b)
