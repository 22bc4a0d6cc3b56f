"""The compiled part of the sonivex module (internal; use `import sonivex`)."""

from typing import Any, Dict, List, Optional, Tuple, Union

import numpy as np
import numpy.typing as npt

version: str
loudness_bands: int
loudness_frame_samples: int

_Side = Union[str, Tuple[str, np.ndarray]]

class Finished:
    bit_exact: bool
    overall_mld: float
    exit_status: int
    accepted_by: Optional[str]
    loudness_evaluated: bool
    sample_rate: int
    def channels(self) -> List[Dict[str, Any]]: ...
    def segment_mld(self) -> List[npt.NDArray[np.float32]]: ...
    def text_report(self) -> Union[str, Tuple[str, str]]: ...
    def per_segment_table(self) -> Union[str, Tuple[str, str]]: ...
    def ctest_measurement(self) -> str: ...
    def json(self) -> str: ...
    def plot_svg(self) -> Optional[str]: ...

class Outcome:
    finished: Optional[Finished]
    kind: str
    message: str
    path: Optional[str]
    json: str

def compare(
    ref: _Side,
    cut: _Side,
    mld_max: Optional[float],
    no_fail: bool,
    frame_size_ms: int,
    playback_level: float,
    ref_jbm_trace: Optional[str],
    cut_jbm_trace: Optional[str],
    cut_jbm_trace_epf: Optional[str],
    tsm_trace: Optional[str],
    ignore_scaled: bool,
    jobs: int,
    sample_rate: Optional[int],
    evaluate_bit_exact: bool,
) -> Outcome: ...

def loudness(
    samples: Tuple[str, np.ndarray], playback_level: float
) -> Union[npt.NDArray[np.float32], Tuple[str, str]]: ...
