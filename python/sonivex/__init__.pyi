"""Type stubs of the sonivex module; see sonivex/__init__.py for the docs."""

import os
from typing import Dict, List, Optional, Tuple, Union

import numpy as np
import numpy.typing as npt

from . import testing as testing

__version__: str
LOUDNESS_BANDS: int
LOUDNESS_FRAME_SAMPLES: int
LOUDNESS_SAMPLE_RATE: int

_Path = Union[str, bytes, "os.PathLike[str]"]
_Input = Union[_Path, npt.NDArray[np.float32], npt.NDArray[np.int16], npt.NDArray[np.int32]]

class Error(Exception):
    message: str
    json: str
    exit_status: int
    def __init__(self, message: str, json: str = ...) -> None: ...

class ReportedError(Error): ...

class InputError(Error):
    path: Optional[str]
    def __init__(self, message: str, path: Optional[str] = ..., json: str = ...) -> None: ...

class InvariantError(Error): ...

class MldSummary:
    max: float
    avg: float
    louder_pct: float
    quieter_pct: float
    max_range_ref: Tuple[int, int]
    max_range_cut: Tuple[int, int]

class Channel:
    index: int
    bit_exact: bool
    first_diff: Optional[int]
    ref_zero_only: bool
    cut_zero_only: bool
    non_be_frames: Optional[Tuple[int, int]]
    clippings_ref: int
    clippings_cut: int
    wrap_arounds_ref: int
    wrap_arounds_cut: int
    distortions_against_ref: Optional[Dict[str, int]]
    mld: Optional[MldSummary]

class Comparison:
    bit_exact: bool
    overall_mld: float
    exit_status: int
    accepted_by: Optional[str]
    sample_rate: int
    channels: List[Channel]
    segment_mld: List[npt.NDArray[np.float32]]
    @property
    def text_report(self) -> str: ...
    @property
    def per_segment_table(self) -> str: ...
    @property
    def ctest_measurement(self) -> str: ...
    def json(self) -> str: ...
    def plot_svg(self) -> str: ...

def compare(
    ref: _Input,
    cut: _Input,
    *,
    mld_max: Optional[float] = None,
    no_fail: bool = False,
    frame_size_ms: int = 20,
    playback_level: float = 92.0,
    ref_jbm_trace: Optional[_Path] = None,
    cut_jbm_trace: Optional[_Path] = None,
    cut_jbm_trace_epf: Optional[_Path] = None,
    tsm_trace: Optional[_Path] = None,
    ignore_scaled: bool = False,
    jobs: int = 1,
    sample_rate: Optional[int] = None,
    evaluate_bit_exact: bool = False,
) -> Comparison: ...

def loudness(
    samples: Union[npt.NDArray[np.float32], npt.NDArray[np.int16], npt.NDArray[np.int32]],
    *,
    sample_rate: int = 48000,
    playback_level: float = 92.0,
) -> npt.NDArray[np.float32]: ...
