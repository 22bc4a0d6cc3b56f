"""Failures raise the module's exceptions with sonivex-cli's exact messages,
the file at fault, and the JSON document sonivex-cli --json writes for them;
options that do not go together and inputs of another type raise ValueError
and TypeError before anything is read."""

from __future__ import annotations

from pathlib import Path

import numpy as np
import pytest

import sonivex
from conftest import cli_args, example, fixture, run_cli, trace


def raised(ref, cut, **options) -> sonivex.Error:
    with pytest.raises(sonivex.Error) as info:
        sonivex.compare(ref, cut, **options)
    return info.value


@pytest.mark.parametrize(
    "ref, cut, options",
    [
        (fixture("tone_ref.wav"), fixture("tone_44k.wav"), {}),
        (fixture("stereo_ref.wav"), fixture("tone_ref.wav"), {}),
        (fixture("jbm_ref.wav"), fixture("tsm_cut.wav"), {"cut_jbm_trace": trace("cut_jbm_trace.txt")}),
    ],
    ids=["sample_rate", "channels", "trace_not_fitting_cut"],
)
def test_reported_error(ref, cut, options):
    error = raised(ref, cut, **options)
    args = cli_args(ref, cut, options)
    cli = run_cli(args)
    assert type(error) is sonivex.ReportedError
    assert (f"Error: {error}\n", "", error.exit_status) == cli
    assert error.message == str(error)
    assert error.json == run_cli(["--json", "-", *args]).stdout


def malformed_wav(folder: Path) -> str:
    path = folder / "malformed.wav"
    path.write_bytes(b"RIFX\x24\x00\x00\x00WAVEfmt ")
    return str(path)


def truncated_wav(folder: Path) -> str:
    path = folder / "truncated.wav"
    path.write_bytes(Path(example("ref.wav")).read_bytes()[:1000])
    return str(path)


def malformed_trace(folder: Path) -> str:
    path = folder / "trace.txt"
    path.write_bytes(b"\xff\xfe\n")  # not UTF-8
    return str(path)


@pytest.mark.parametrize(
    "make, side",
    [
        (lambda d: str(d / "missing.wav"), "cut"),
        (lambda d: str(d / "missing.wav"), "ref"),
        (malformed_wav, "cut"),
        (truncated_wav, "ref"),
        (malformed_trace, "tsm_trace"),
        (malformed_trace, "cut_jbm_trace"),
    ],
    ids=["missing_cut", "missing_ref", "malformed", "truncated", "tsm_trace", "cut_jbm_trace"],
)
def test_input_error_names_its_file(tmp_path: Path, make, side):
    bad = make(tmp_path)
    ref, cut, options = fixture("tsm_ref.wav"), fixture("tsm_cut.wav"), {}
    if side == "ref":
        ref = bad
    elif side == "cut":
        cut = bad
    else:
        options[side] = bad
    error = raised(ref, cut, **options)
    args = cli_args(ref, cut, options)
    assert type(error) is sonivex.InputError, error
    assert error.path == bad
    assert ("", f"{error}\n", error.exit_status) == run_cli(args)
    assert error.json == run_cli(["--json", "-", *args]).stdout


def test_input_error_for_a_file_beside_an_array(tmp_path: Path):
    samples = np.zeros((480, 1), np.float32)
    error = raised(samples, str(tmp_path / "missing.wav"), sample_rate=48000)
    assert type(error) is sonivex.InputError
    assert error.path == str(tmp_path / "missing.wav")
    assert str(error).startswith('cannot open wav file "')


@pytest.mark.parametrize(
    "options, message",
    [
        (
            {"tsm_trace": "t", "cut_jbm_trace": "c"},
            "tsm_trace cannot be used with ref_jbm_trace or cut_jbm_trace",
        ),
        ({"ref_jbm_trace": "r"}, "ref_jbm_trace needs cut_jbm_trace"),
        ({"cut_jbm_trace_epf": "e"}, "cut_jbm_trace_epf needs cut_jbm_trace"),
        ({"jobs": 0}, "jobs must be at least 1"),
        ({"sample_rate": 48000}, "sample_rate= applies to samples given as arrays"),
    ],
)
def test_options_that_do_not_go_together(options, message):
    with pytest.raises(ValueError, match=message):
        sonivex.compare(example("ref.wav"), example("cut.wav"), **options)


@pytest.mark.parametrize(
    "ref, options, exception, message",
    [
        (np.zeros(480, np.float64), {"sample_rate": 48000}, TypeError, "float32 .* not float64"),
        (np.zeros(480, np.float32), {}, ValueError, "sample_rate= is needed"),
        (np.full(480, 1 << 23, np.int32), {"sample_rate": 48000}, ValueError, "8388608 is outside"),
        (np.zeros((4, 2, 2), np.float32), {"sample_rate": 48000}, ValueError, "one dimension"),
        (np.zeros((4, 0), np.float32), {"sample_rate": 48000}, ValueError, "1 to 65535 channels"),
        (480, {}, TypeError, "path .* or a NumPy array"),
    ],
    ids=["float64", "no_sample_rate", "int32_beyond_24_bits", "three_dimensions", "no_channels", "number"],
)
def test_inputs_of_another_kind(ref, options, exception, message):
    with pytest.raises(exception, match=message):
        sonivex.compare(ref, np.zeros(480, np.float32), **options)


def test_exception_hierarchy():
    assert issubclass(sonivex.ReportedError, sonivex.Error)
    assert issubclass(sonivex.InputError, sonivex.Error)
    assert issubclass(sonivex.InvariantError, sonivex.Error)
    assert (sonivex.ReportedError.exit_status, sonivex.InputError.exit_status) == (1, 101)


def test_invariant_error_as_sonivex_cli_stops(tmp_path: Path):
    # A trace line of too few cells stops sonivex-cli as a broken invariant
    # (status 101, the failed condition on standard error); the module raises
    # InvariantError with the same text.
    bad = tmp_path / "trace.txt"
    bad.write_text("1 2 3\n")
    ref, cut, options = fixture("tsm_ref.wav"), fixture("tsm_cut.wav"), {"cut_jbm_trace": str(bad)}
    error = raised(ref, cut, **options)
    assert type(error) is sonivex.InvariantError
    assert ("", f"{error}\n", 101) == run_cli(cli_args(ref, cut, options))
