"""Samples given as NumPy arrays compare as the WAV files holding them do:
int16 as 16-bit PCM, int32 as 24-bit PCM, float32 as stored; mono as one
dimension or one column; a path beside an array."""

from __future__ import annotations

import json

import numpy as np
import pytest

import sonivex
from conftest import example, fixture, read_wav, trace


def renamed(document: str, ref: str, cut: str) -> dict:
    parsed = json.loads(document)
    parsed["files"] = {"ref": ref, "cut": cut}
    return parsed


def assert_same(from_arrays: sonivex.Comparison, from_files: sonivex.Comparison, ref: str, cut: str):
    assert renamed(from_arrays.json(), ref, cut) == renamed(from_files.json(), ref, cut)
    assert from_arrays.text_report.replace("ref: ref\n", f"ref: {ref}\n").replace(
        "cut: cut\n", f"cut: {cut}\n"
    ) == from_files.text_report
    assert from_arrays.per_segment_table == from_files.per_segment_table
    assert len(from_arrays.segment_mld) == len(from_files.segment_mld)
    for a, b in zip(from_arrays.segment_mld, from_files.segment_mld):
        np.testing.assert_array_equal(a, b)


@pytest.mark.parametrize(
    "ref, cut, options",
    [
        (example("ref.wav"), example("cut.wav"), {}),
        (fixture("stereo_ref.wav"), fixture("stereo_cut.wav"), {"mld_max": 2.0}),
        (fixture("tone_ref.wav"), fixture("tone_clipped.wav"), {}),
        (fixture("tsm_ref.wav"), fixture("tsm_cut.wav"), {"tsm_trace": trace("tsm_trace.txt")}),
        (fixture("jbm_ref.wav"), fixture("jbm_cut.wav"), {"cut_jbm_trace": trace("cut_jbm_trace.txt")}),
    ],
    ids=["example_pcm16_stereo", "stereo", "clipped", "tsm_trace", "cut_jbm_trace"],
)
def test_arrays_equal_files(ref, cut, options):
    ref_samples, rate = read_wav(ref)
    cut_samples, cut_rate = read_wav(cut)
    assert rate == cut_rate
    from_files = sonivex.compare(ref, cut, **options)
    from_arrays = sonivex.compare(ref_samples, cut_samples, sample_rate=rate, **options)
    assert_same(from_arrays, from_files, ref, cut)
    mixed = sonivex.compare(ref, cut_samples, sample_rate=rate, **options)
    assert renamed(mixed.json(), ref, cut) == renamed(from_files.json(), ref, cut)


@pytest.mark.parametrize("name", ["pcm16.wav", "pcm24.wav", "float32.wav"])
def test_each_stored_format(name):
    path = str(fixture("../wav/" + name))
    samples, rate = read_wav(path)
    assert samples.dtype == {"pcm16.wav": np.int16, "pcm24.wav": np.int32, "float32.wav": np.float32}[name]
    # Bit-exact with its own file only when the format is the same too.
    assert sonivex.compare(path, samples, sample_rate=rate).bit_exact
    louder = (samples.astype(np.float64) * 0.5).astype(samples.dtype)
    from_arrays = sonivex.compare(samples, louder, sample_rate=rate)
    assert not from_arrays.bit_exact
    assert from_arrays.channels[0].first_diff is not None


def test_mono_as_one_dimension_or_one_column():
    ref, rate = read_wav(fixture("tone_ref.wav"))
    cut, _ = read_wav(fixture("tone_clipped.wav"))
    assert ref.shape[1] == 1
    flat = sonivex.compare(ref[:, 0], cut[:, 0], sample_rate=rate)
    column = sonivex.compare(ref, cut, sample_rate=rate)
    assert flat.json() == column.json()


def test_non_contiguous_and_byte_swapped_arrays():
    samples, rate = read_wav(example("ref.wav"))
    cut, _ = read_wav(example("cut.wav"))
    expected = sonivex.compare(samples, cut, sample_rate=rate).json()
    fortran = np.asfortranarray(samples)
    swapped = cut.astype(cut.dtype.newbyteorder(">"))
    assert sonivex.compare(fortran, swapped, sample_rate=rate).json() == expected


def test_int16_and_float32_of_the_same_values_are_not_bit_exact():
    pcm = np.arange(-480, 480, dtype=np.int16)
    as_float = (pcm.astype(np.float32) / np.float32(32767.0)).astype(np.float32)
    result = sonivex.compare(pcm, as_float, sample_rate=48000)
    assert not result.bit_exact
