"""Assertions for test suites (pytest, unittest) that hold decoders to an MLD.

    from sonivex.testing import assert_mld_at_most

    def test_decoder_output():
        assert_mld_at_most("ref.wav", "out.wav", 1.0)

A failure raises AssertionError whose message is sonivex-cli's text report
followed by the overall MLD and where it lies, so that the test log reads like
sonivex-cli's report.
"""

from __future__ import annotations

from typing import Any

import numpy as np

import sonivex


def _shortest(value: float) -> str:
    # The shortest decimal that reads back as the same 32-bit float, as the
    # reports print MLD values.
    return str(np.float32(value)) if np.isfinite(value) else ("NaN" if np.isnan(value) else str(value))


def _where(result: "sonivex.Comparison") -> str:
    worst = None
    for channel in result.channels:
        if channel.mld is None:
            continue
        if worst is None or channel.mld.max > worst.mld.max or np.isnan(channel.mld.max):
            worst = channel
    if worst is None:
        return ""
    start, end = worst.mld.max_range_ref
    cut_start, cut_end = worst.mld.max_range_cut
    seconds = start / result.sample_rate
    return (
        f" in channel {worst.index} at {seconds:.3f}s = samples [{start} - {end}] of ref"
        f" (samples [{cut_start} - {cut_end}] of cut)"
    )


def assert_mld_at_most(ref: Any, cut: Any, mld_max: float, **options: Any) -> "sonivex.Comparison":
    """Compares ``cut`` with ``ref`` (paths or arrays, as :func:`sonivex.compare`
    takes them, with its keyword options) and passes when they are bit-exact
    or their overall MLD is at most ``mld_max`` (a NaN MLD never passes).
    Returns the comparison; raises AssertionError otherwise, with the text
    report, the overall MLD and where it lies. Failures to compare raise the
    :class:`sonivex.Error` of :func:`sonivex.compare`."""
    if "no_fail" in options or "mld_max" in options:
        raise TypeError("assert_mld_at_most takes the threshold as mld_max and no no_fail")
    result = sonivex.compare(ref, cut, mld_max=mld_max, **options)
    if result.exit_status == 0:
        return result
    message = (
        result.text_report
        + f"overall MLD {_shortest(result.overall_mld)} is above mld_max {_shortest(mld_max)}"
        + _where(result)
    )
    raise AssertionError(message)
