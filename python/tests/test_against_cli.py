"""sonivex.compare gives what sonivex-cli gives for the same files and
options: the text report, the exit status, the JSON document, the per-segment
table, the CTest line, the plot and the error pattern file."""

from __future__ import annotations

from pathlib import Path

import pytest

import sonivex
from conftest import cli_args, example, fixture, run_cli, trace

CASES = {
    "example_pair": (example("ref.wav"), example("cut.wav"), {}),
    "example_bit_exact": (example("ref.wav"), example("ref.wav"), {}),
    "accepted_by_mld_max": (example("ref.wav"), example("cut.wav"), {"mld_max": 6.0}),
    "above_mld_max": (example("ref.wav"), example("cut.wav"), {"mld_max": 1.5}),
    "nan_mld_max": (example("ref.wav"), example("cut.wav"), {"mld_max": float("nan")}),
    "no_fail": (example("ref.wav"), example("cut.wav"), {"no_fail": True}),
    "stereo": (fixture("stereo_ref.wav"), fixture("stereo_cut.wav"), {}),
    "clipped": (fixture("tone_ref.wav"), fixture("tone_clipped.wav"), {}),
    "longer_cut": (fixture("tone_ref.wav"), fixture("tone_longer.wav"), {}),
    "silent_channel": (fixture("zero_right_ref.wav"), fixture("zero_right_cut.wav"), {}),
    "frame_level_jobs": (
        fixture("speech_ref.wav"),
        fixture("speech_cut.wav"),
        {"frame_size_ms": 30, "playback_level": 80.0, "jobs": 2},
    ),
    "cut_jbm_trace": (fixture("jbm_ref.wav"), fixture("jbm_cut.wav"), {"cut_jbm_trace": trace("cut_jbm_trace.txt")}),
    "both_jbm_traces_30ms": (
        fixture("jbm_ref.wav"),
        fixture("jbm_cut.wav"),
        {"ref_jbm_trace": trace("ref_jbm_trace.txt"), "cut_jbm_trace": trace("cut_jbm_trace.txt"), "frame_size_ms": 30},
    ),
    "jbm_ignore_scaled": (
        fixture("jbm_ref.wav"),
        fixture("jbm_cut.wav"),
        {"cut_jbm_trace": trace("cut_jbm_trace.txt"), "ignore_scaled": True},
    ),
    "tsm_trace": (fixture("tsm_ref.wav"), fixture("tsm_cut.wav"), {"tsm_trace": trace("tsm_trace.txt")}),
    "tsm_ignore_scaled": (
        fixture("tsm_ref.wav"),
        fixture("tsm_cut.wav"),
        {"tsm_trace": trace("tsm_trace.txt"), "ignore_scaled": True},
    ),
    "bit_exact_through_traces": (
        fixture("jbm_ref.wav"),
        fixture("jbm_ref.wav"),
        {"ref_jbm_trace": trace("ref_jbm_trace.txt"), "cut_jbm_trace": trace("ref_jbm_trace.txt")},
    ),
}


@pytest.fixture(params=sorted(CASES), ids=sorted(CASES))
def case(request):
    return CASES[request.param]


def test_report_status_and_json(case):
    ref, cut, options = case
    result = sonivex.compare(ref, cut, **options)
    args = cli_args(ref, cut, options)
    cli = run_cli(args)
    assert (result.text_report, "", result.exit_status) == cli
    assert result.json() == run_cli(["--json", "-", *args]).stdout
    assert result.text_report + result.ctest_measurement == run_cli(["--print-ctest-measurement", *args]).stdout
    assert result.bit_exact == (result.exit_status == 0 and result.accepted_by is None)


def test_per_segment_table_plot_and_json_with_segments(case, tmp_path: Path):
    ref, cut, options = case
    result = sonivex.compare(ref, cut, evaluate_bit_exact=True, **options)
    args = cli_args(ref, cut, options)
    assert result.per_segment_table == run_cli(["--per-segment", *args]).stdout
    plot, document = tmp_path / "plot.svg", tmp_path / "report.json"
    run_cli(["--plot", str(plot), *args])
    assert result.plot_svg() == plot.read_text(encoding="utf-8")
    run_cli(["--per-segment", "--json", str(document), *args])
    assert result.json() == document.read_text(encoding="utf-8")


def test_segment_mld_and_channels_follow_the_json(case):
    import json

    import numpy as np

    ref, cut, options = case
    result = sonivex.compare(ref, cut, **options)
    document = json.loads(result.json())
    assert document["bit_exact"] == result.bit_exact
    assert len(result.channels) == len(result.segment_mld)
    for values in result.segment_mld:
        assert values.dtype == np.float32
    if result.bit_exact:
        assert result.overall_mld == 0.0 and all(v.size == 0 for v in result.segment_mld)
        return
    worst = max(c.mld.max for c in result.channels)
    assert np.float32(result.overall_mld) == np.float32(worst) or np.isnan(result.overall_mld)
    for channel, values in zip(result.channels, result.segment_mld):
        if channel.mld is not None and values.size:
            assert np.float32(channel.mld.max) == np.nanmax(values)


def test_error_pattern_file_as_sonivex_cli_writes_it(tmp_path: Path):
    ref, cut = fixture("jbm_ref.wav"), fixture("jbm_cut.wav")
    epf = tmp_path / "cut.epf"
    options = {"cut_jbm_trace": trace("cut_jbm_trace.txt"), "cut_jbm_trace_epf": str(epf)}
    cli = run_cli(cli_args(ref, cut, options))
    written_by_cli = epf.read_bytes()
    epf.unlink()
    result = sonivex.compare(ref, cut, **options)
    assert (result.text_report, "", result.exit_status) == cli
    assert epf.read_bytes() == written_by_cli
