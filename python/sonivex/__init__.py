"""Compare a decoder's output with its reference, as sonivex-cli does.

sonivex tells whether the output of a speech or audio decoder under test (the
"cut") is bit-exact with a reference, and when it is not, diagnoses the
difference: the first differing sample, clippings, wrap-arounds, non-bit-exact
frames and the Maximum Loudness Difference (MLD) of a psychoacoustic loudness
model. The numbers and texts are the ones sonivex-cli prints for the same
inputs and options, without a process per comparison.

    import sonivex

    result = sonivex.compare("ref.wav", "cut.wav", mld_max=1.0)
    if result.exit_status != 0:
        print(result.text_report)

Inputs are WAV files (str or os.PathLike) or NumPy arrays with
``sample_rate=``. Failures raise :class:`Error` subclasses whose message is the
one sonivex-cli prints. The GIL is released while comparing: comparisons on
several threads run at once.
"""

from __future__ import annotations

import os
from typing import Any, Dict, List, Optional, Tuple, Union

import numpy as np

from . import _sonivex

__all__ = [
    "Channel",
    "Comparison",
    "Error",
    "InputError",
    "InvariantError",
    "MldSummary",
    "ReportedError",
    "compare",
    "loudness",
    "__version__",
]

__version__: str = _sonivex.version
"""The library's version, as ``sonivex-cli --version`` names it."""

LOUDNESS_BANDS: int = _sonivex.loudness_bands
LOUDNESS_FRAME_SAMPLES: int = _sonivex.loudness_frame_samples
LOUDNESS_SAMPLE_RATE: int = 48000


# --- Exceptions --------------------------------------------------------------


class Error(Exception):
    """A comparison that could not be made. ``str(error)`` and ``message`` are
    the exact message sonivex-cli prints; ``exit_status`` is its exit status
    for it; ``json`` is the document ``sonivex-cli --json`` writes for it
    (empty where there is none)."""

    exit_status: int = 101

    def __init__(self, message: str, json: str = "") -> None:
        super().__init__(message)
        self.message = message
        self.json = json


class ReportedError(Error):
    """Inputs that are consistent but cannot be compared: another sample rate
    or channel count, lengths or a trace that do not fit. sonivex-cli prints
    ``Error: <message>`` on standard output and ends with status 1."""

    exit_status = 1


class InputError(Error):
    """An input that cannot be read or is malformed (a WAV file, a trace), an
    error pattern file that cannot be written, memory that cannot be had.
    ``path`` names the file at fault, or is None when the failure cannot be
    tied to one file. sonivex-cli prints the message on standard error and
    ends with status 101."""

    def __init__(self, message: str, path: Optional[str] = None, json: str = "") -> None:
        super().__init__(message, json)
        self.path = path


class InvariantError(Error):
    """A broken internal invariant of the library (a bug: please report it
    with the inputs). The message is the failed condition; sonivex-cli prints
    it on standard error and ends with status 101."""


def _raise_failure(kind: str, message: str, path: Optional[str], json: str) -> None:
    if kind == "reported":
        raise ReportedError(message, json)
    if kind == "input":
        raise InputError(message, path, json)
    raise InvariantError(message, json)


def _text(rendered: Any) -> str:
    # A renderer's failure (a broken invariant) comes as (kind, message).
    if isinstance(rendered, tuple):
        _raise_failure(rendered[0], rendered[1], None, "")
    return rendered


# --- The result --------------------------------------------------------------


class MldSummary:
    """A channel's Maximum Loudness Difference: the largest (``max``) and the
    average (``avg``) segment difference, the shares of louder and quieter
    segments in percent of the evaluated ones, and the segment holding the
    maximum as half-open sample ranges ``(start, end)`` of each file."""

    __slots__ = ("max", "avg", "louder_pct", "quieter_pct", "max_range_ref", "max_range_cut")

    def __init__(self, values: Dict[str, Any]) -> None:
        self.max: float = values["max"]
        self.avg: float = values["avg"]
        self.louder_pct: float = values["louder_pct"]
        self.quieter_pct: float = values["quieter_pct"]
        self.max_range_ref: Tuple[int, int] = values["max_range_ref"]
        self.max_range_cut: Tuple[int, int] = values["max_range_cut"]

    def __repr__(self) -> str:
        return f"MldSummary(max={self.max!r}, avg={self.avg!r}, max_range_ref={self.max_range_ref!r})"


class Channel:
    """One channel of a comparison: its sample statistics and its MLD summary
    (None for bit-exact inputs). Sample positions count samples per channel
    from 0.

    Attributes: ``index``, ``bit_exact``, ``first_diff`` (the first differing
    sample or None), ``ref_zero_only``, ``cut_zero_only``, ``non_be_frames``
    (``(count, total)`` of comparison frames, None with time scaling),
    ``clippings_ref``, ``clippings_cut``, ``wrap_arounds_ref``,
    ``wrap_arounds_cut``, ``distortions_against_ref`` (a dict of
    ``clippings_missing``, ``clippings_additional``, ``wrap_arounds_missing``,
    ``wrap_arounds_additional``; None with time scaling), ``mld``."""

    def __init__(self, index: int, values: Dict[str, Any]) -> None:
        statistics = values["statistics"]
        self.index = index
        self.bit_exact: bool = statistics["bit_exact"]
        self.first_diff: Optional[int] = statistics["first_diff"]
        self.ref_zero_only: bool = statistics["ref_zero_only"]
        self.cut_zero_only: bool = statistics["cut_zero_only"]
        self.non_be_frames: Optional[Tuple[int, int]] = statistics["non_be_frames"]
        self.clippings_ref: int = statistics["clippings_ref"]
        self.clippings_cut: int = statistics["clippings_cut"]
        self.wrap_arounds_ref: int = statistics["wrap_arounds_ref"]
        self.wrap_arounds_cut: int = statistics["wrap_arounds_cut"]
        self.distortions_against_ref: Optional[Dict[str, int]] = statistics["distortions_against_ref"]
        self.mld: Optional[MldSummary] = MldSummary(values["mld"]) if values["mld"] is not None else None

    def __repr__(self) -> str:
        return f"Channel(index={self.index}, bit_exact={self.bit_exact}, mld={self.mld!r})"


class Comparison:
    """A finished comparison (bit-exact or not). Immutable.

    - ``bit_exact``: the inputs are bit-exact.
    - ``overall_mld``: the largest channel MLD; 0.0 for bit-exact inputs;
      NaN when a channel's maximum is NaN.
    - ``exit_status``: sonivex-cli's exit status: 0 bit-exact or accepted,
      1 the inputs differ.
    - ``accepted_by``: what let inputs that differ pass: ``"mld_max"``,
      ``"no_fail"`` or None.
    - ``channels``: one :class:`Channel` per channel.
    - ``segment_mld``: one float32 array per channel, each 2 ms segment's MLD
      in order, NaN for a skipped segment; empty arrays when the loudness
      model did not run (bit-exact inputs without ``evaluate_bit_exact``).
    - ``text_report``: what sonivex-cli prints for these inputs ("" for
      bit-exact ones).
    - ``per_segment_table``: what ``sonivex-cli --per-segment`` prints.
    - ``ctest_measurement``: the ``--print-ctest-measurement`` line.
    - ``json()``: the document ``sonivex-cli --json`` writes.
    - ``plot_svg()``: the SVG document ``sonivex-cli --plot`` writes.
    """

    def __init__(self, finished: Any) -> None:
        self._finished = finished
        self.bit_exact: bool = finished.bit_exact
        self.overall_mld: float = finished.overall_mld
        self.exit_status: int = finished.exit_status
        self.accepted_by: Optional[str] = finished.accepted_by
        self.sample_rate: int = finished.sample_rate
        self.channels: List[Channel] = [Channel(i, c) for i, c in enumerate(finished.channels())]
        self.segment_mld: List[np.ndarray] = finished.segment_mld()
        for values in self.segment_mld:
            values.flags.writeable = False

    @property
    def text_report(self) -> str:
        """The text report sonivex-cli prints for inputs that differ; "" for
        bit-exact inputs."""
        return _text(self._finished.text_report())

    @property
    def per_segment_table(self) -> str:
        """The table ``sonivex-cli --per-segment`` prints: a header, then one
        row per 2 ms segment (the header alone when the loudness model did
        not run)."""
        return _text(self._finished.per_segment_table())

    @property
    def ctest_measurement(self) -> str:
        """The line ``sonivex-cli --print-ctest-measurement`` prints."""
        return self._finished.ctest_measurement()

    def json(self) -> str:
        """The JSON document ``sonivex-cli --json`` writes for this comparison
        (with ``--per-segment`` or ``--plot`` when ``evaluate_bit_exact`` was
        set)."""
        return self._finished.json()

    def plot_svg(self) -> str:
        """The SVG document ``sonivex-cli --plot`` writes. Bit-exact inputs
        have one only when compared with ``evaluate_bit_exact=True``
        (ValueError otherwise)."""
        svg = self._finished.plot_svg()
        if svg is None:
            raise ValueError(
                "bit-exact inputs have per-segment values only when compared with "
                "evaluate_bit_exact=True"
            )
        return svg

    def __repr__(self) -> str:
        return (
            f"Comparison(bit_exact={self.bit_exact}, overall_mld={self.overall_mld!r}, "
            f"exit_status={self.exit_status}, accepted_by={self.accepted_by!r})"
        )


# --- Inputs ------------------------------------------------------------------

_Input = Union[str, "os.PathLike[str]", np.ndarray]

_DTYPES = {np.dtype(np.float32): "float32", np.dtype(np.int16): "int16", np.dtype(np.int32): "int32"}


def _samples(array: np.ndarray, what: str) -> Tuple[str, np.ndarray]:
    dtype = array.dtype.newbyteorder("=")
    kind = _DTYPES.get(dtype)
    if kind is None:
        raise TypeError(
            f"{what}: samples must be float32 (as stored), int16 (16-bit PCM) or int32 "
            f"(24-bit PCM), not {array.dtype}"
        )
    return kind, np.ascontiguousarray(array, dtype=dtype)


def _side(value: Any, what: str) -> Any:
    if isinstance(value, np.ndarray):
        return _samples(value, what)
    if isinstance(value, (str, bytes, os.PathLike)):
        return os.fsdecode(value)
    raise TypeError(f"{what} must be a path (str or os.PathLike) or a NumPy array, not {type(value).__name__}")


def _path_or_none(value: Any, what: str) -> Optional[str]:
    if value is None:
        return None
    if isinstance(value, (str, bytes, os.PathLike)):
        return os.fsdecode(value)
    raise TypeError(f"{what} must be a path (str or os.PathLike) or None, not {type(value).__name__}")


def compare(
    ref: _Input,
    cut: _Input,
    *,
    mld_max: Optional[float] = None,
    no_fail: bool = False,
    frame_size_ms: int = 20,
    playback_level: float = 92.0,
    ref_jbm_trace: Optional[Union[str, "os.PathLike[str]"]] = None,
    cut_jbm_trace: Optional[Union[str, "os.PathLike[str]"]] = None,
    cut_jbm_trace_epf: Optional[Union[str, "os.PathLike[str]"]] = None,
    tsm_trace: Optional[Union[str, "os.PathLike[str]"]] = None,
    ignore_scaled: bool = False,
    jobs: int = 1,
    sample_rate: Optional[int] = None,
    evaluate_bit_exact: bool = False,
) -> Comparison:
    """Compares ``cut`` (the decoder's output) with ``ref`` (its reference).

    ``ref`` and ``cut`` are WAV file paths (str or os.PathLike) or NumPy
    arrays of frames × channels (one dimension for mono): float32 as stored
    samples, int16 as 16-bit PCM and int32 as 24-bit PCM (values in
    [-8388608, 8388607]), scaled as the WAV reader scales them; then
    ``sample_rate=`` gives their rate. A path may stand beside an array.
    Arrays are named "ref" and "cut" in the texts.

    The options are sonivex-cli's:

    - ``mld_max``: inputs that differ pass when the overall MLD is at most
      this (``--mld-max``; a NaN lets nothing pass).
    - ``no_fail``: inputs that differ pass (``--no-fail``).
    - ``frame_size_ms``: comparison frame length (``-f``).
    - ``playback_level``: the loudness model's level in dB
      (``--mld-playback-level``).
    - ``ref_jbm_trace``, ``cut_jbm_trace``: JBM traces of each side (the
      reference trace needs the cut trace); ``cut_jbm_trace_epf``: an error
      pattern file to write from the cut trace; ``tsm_trace``: a TSM trace of
      the cut side (not with a JBM trace).
    - ``ignore_scaled``: segments that touch time-scaled frames take no part
      in the MLD (``--ignore-scaled``).
    - ``jobs``: threads for the loudness model (``--jobs``); the results do
      not depend on it.
    - ``evaluate_bit_exact``: run the loudness model for bit-exact inputs
      too, for their per-segment values, as ``--per-segment`` and ``--plot``
      do.

    Returns a :class:`Comparison`. Raises :class:`ReportedError` for inputs
    that cannot be compared, :class:`InputError` for an unreadable or
    malformed input, :class:`InvariantError` for a broken invariant (each
    with sonivex-cli's message), ValueError for options that do not go
    together, TypeError for inputs of another type. The GIL is released
    while comparing.
    """
    ref_side = _side(ref, "ref")
    cut_side = _side(cut, "cut")
    if jobs < 1:
        raise ValueError("jobs must be at least 1")
    if sample_rate is not None and not (0 < sample_rate < 2**32):
        raise ValueError(f"sample_rate must be a positive 32-bit number, not {sample_rate}")
    if not (0 <= frame_size_ms < 2**32):
        raise ValueError(f"frame_size_ms must be a 32-bit unsigned number, not {frame_size_ms}")
    outcome = _sonivex.compare(
        ref_side,
        cut_side,
        mld_max=None if mld_max is None else float(mld_max),
        no_fail=bool(no_fail),
        frame_size_ms=int(frame_size_ms),
        playback_level=float(playback_level),
        ref_jbm_trace=_path_or_none(ref_jbm_trace, "ref_jbm_trace"),
        cut_jbm_trace=_path_or_none(cut_jbm_trace, "cut_jbm_trace"),
        cut_jbm_trace_epf=_path_or_none(cut_jbm_trace_epf, "cut_jbm_trace_epf"),
        tsm_trace=_path_or_none(tsm_trace, "tsm_trace"),
        ignore_scaled=bool(ignore_scaled),
        jobs=int(jobs),
        sample_rate=None if sample_rate is None else int(sample_rate),
        evaluate_bit_exact=bool(evaluate_bit_exact),
    )
    if outcome.finished is None:
        _raise_failure(outcome.kind, outcome.message, outcome.path, outcome.json)
    return Comparison(outcome.finished)


def loudness(
    samples: np.ndarray, *, sample_rate: int = LOUDNESS_SAMPLE_RATE, playback_level: float = 92.0
) -> np.ndarray:
    """The specific loudness of one channel, the model the MLD is built on.

    ``samples`` is a one-dimensional array of 48 kHz samples (float32 at full
    scale ±1.0, or int16 / int32 as 16- / 24-bit PCM); ``playback_level`` is
    in dB. Returns a float32 array of frames × 40 bands (50 Hz to 18 kHz):
    frame f stands for samples [96·f, 96·f + 96). Raises ValueError for
    another sample rate or shape, InputError for a channel too long for the
    model (more than 2**31 - 961 samples). The GIL is released while the
    model runs.
    """
    if sample_rate != LOUDNESS_SAMPLE_RATE:
        raise ValueError(f"the loudness model takes 48000 Hz samples, not {sample_rate} Hz")
    if not isinstance(samples, np.ndarray):
        raise TypeError(f"samples must be a NumPy array, not {type(samples).__name__}")
    if samples.ndim != 1:
        raise ValueError(f"samples must be one channel (one dimension), not {samples.ndim} dimensions")
    result = _sonivex.loudness(_samples(samples, "samples"), float(playback_level))
    if isinstance(result, tuple):
        kind, message = result
        _raise_failure(kind, message, None, "")
    return result


from . import testing  # noqa: E402  (sonivex.testing is part of the package)
