"""sonivex.loudness, the model alone, and sonivex.testing.assert_mld_at_most."""

from __future__ import annotations

import numpy as np
import pytest

import sonivex
from conftest import example, read_wav
from sonivex.testing import assert_mld_at_most


def tone(seconds: float = 0.1, level: float = 0.5) -> np.ndarray:
    t = np.arange(int(48000 * seconds)) / 48000.0
    return (level * np.sin(2 * np.pi * 1000.0 * t)).astype(np.float32)


def test_loudness_matrix():
    matrix = sonivex.loudness(tone())
    assert matrix.dtype == np.float32
    assert matrix.shape == (4800 // 96, sonivex.LOUDNESS_BANDS)
    # A 1 kHz tone is loudest in the bands around 1 kHz, and louder when
    # played louder.
    assert 5 < int(np.argmax(matrix[-1])) < 35
    assert np.all(sonivex.loudness(tone(), playback_level=100.0)[-1].sum() > matrix[-1].sum())
    assert np.all(sonivex.loudness(np.zeros(960, np.float32)) <= matrix.max())


def test_loudness_of_pcm16_equals_its_scaled_floats():
    pcm = (tone() * 32767).astype(np.int16)
    as_read = (pcm.astype(np.float32) * np.float32(3.0518509447574615e-05)).astype(np.float32)
    np.testing.assert_array_equal(sonivex.loudness(pcm), sonivex.loudness(as_read))


@pytest.mark.parametrize(
    "samples, options, message",
    [
        (np.zeros(960, np.float32), {"sample_rate": 44100}, "48000 Hz"),
        (np.zeros((960, 2), np.float32), {}, "one channel"),
    ],
)
def test_loudness_refuses(samples, options, message):
    with pytest.raises(ValueError, match=message):
        sonivex.loudness(samples, **options)


def test_assert_mld_at_most_passes():
    result = assert_mld_at_most(example("ref.wav"), example("cut.wav"), 6.0)
    assert result.accepted_by == "mld_max"
    assert assert_mld_at_most(example("ref.wav"), example("ref.wav"), 0.0).bit_exact


def test_assert_mld_at_most_fails_with_the_report():
    with pytest.raises(AssertionError) as info:
        assert_mld_at_most(example("ref.wav"), example("cut.wav"), 1.0)
    report = sonivex.compare(example("ref.wav"), example("cut.wav")).text_report
    assert str(info.value) == (
        report + "overall MLD 5.73989 is above mld_max 1.0"
        " in channel 0 at 0.512s = samples [24576 - 24672] of ref (samples [24576 - 24672] of cut)"
    )


def test_assert_mld_at_most_takes_arrays():
    ref, rate = read_wav(example("ref.wav"))
    cut, _ = read_wav(example("cut.wav"))
    with pytest.raises(AssertionError, match="overall MLD 5.73989 is above mld_max 2.5"):
        assert_mld_at_most(ref, cut, 2.5, sample_rate=rate)
