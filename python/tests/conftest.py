"""Shared helpers of the module's tests: where the fixtures and sonivex-cli
are, running sonivex-cli, and reading WAV files into NumPy arrays.

The tests import the module from PYTHONPATH (the build tree's python/ folder
or an installed prefix) and compare it with the sonivex-cli named by the
environment variable SONIVEX_CLI (.ci/python.sh sets both)."""

from __future__ import annotations

import os
import struct
import subprocess
from pathlib import Path
from typing import List, NamedTuple, Tuple

import numpy as np
import pytest

ROOT = Path(__file__).resolve().parents[2]
FIXTURES = ROOT / "tests" / "fixtures"
E2E = FIXTURES / "e2e"
TRACES = FIXTURES / "traces"
EXAMPLES = ROOT / "examples"


def fixture(name: str) -> str:
    return str(E2E / name)


def trace(name: str) -> str:
    return str(TRACES / name)


def example(name: str) -> str:
    return str(EXAMPLES / name)


class Run(NamedTuple):
    stdout: str
    stderr: str
    status: int


def cli_path() -> str:
    path = os.environ.get("SONIVEX_CLI")
    if not path:
        pytest.fail("SONIVEX_CLI must name the sonivex-cli to compare with", pytrace=False)
    return path


def run_cli(args: List[str]) -> Run:
    done = subprocess.run([cli_path(), *args], capture_output=True, stdin=subprocess.DEVNULL)
    return Run(done.stdout.decode("utf-8"), done.stderr.decode("utf-8"), done.returncode)


# sonivex.compare keyword -> sonivex-cli option (flags take no value).
_OPTIONS = {
    "mld_max": "--mld-max",
    "no_fail": "--no-fail",
    "frame_size_ms": "--frame-size-ms",
    "playback_level": "--mld-playback-level",
    "ref_jbm_trace": "--ref-jbm-trace",
    "cut_jbm_trace": "--cut-jbm-trace",
    "cut_jbm_trace_epf": "--cut-jbm-trace-epf",
    "tsm_trace": "--tsm-trace",
    "ignore_scaled": "--ignore-scaled",
    "jobs": "--jobs",
}


def cli_args(ref: str, cut: str, options: dict) -> List[str]:
    """The command line that asks sonivex-cli for what sonivex.compare(ref,
    cut, **options) asks."""
    args = [ref, cut]
    for key, value in options.items():
        if isinstance(value, bool):
            if value:
                args.append(_OPTIONS[key])
        else:
            args += [_OPTIONS[key], repr(value) if isinstance(value, float) else str(value)]
    return args


def read_wav(path: str) -> Tuple[np.ndarray, int]:
    """A plain PCM or IEEE-float WAV file as frames × channels: int16 for 16
    bits, int32 holding the 24-bit values for 24 bits, float32 for float."""
    data = Path(path).read_bytes()
    assert data[:4] == b"RIFF" and data[8:12] == b"WAVE"
    pos = 12
    fmt = None
    while pos + 8 <= len(data):
        chunk, size = data[pos : pos + 4], struct.unpack_from("<I", data, pos + 4)[0]
        body = data[pos + 8 : pos + 8 + size]
        if chunk == b"fmt ":
            fmt = struct.unpack_from("<HHIIHH", body)
        elif chunk == b"data":
            tag, channels, rate, _, _, bits = fmt
            if tag == 3:
                samples = np.frombuffer(body, "<f4").astype(np.float32)
            elif bits == 16:
                samples = np.frombuffer(body, "<i2").astype(np.int16)
            else:
                raw = np.frombuffer(body, np.uint8).reshape(-1, 3).astype(np.int32)
                samples = raw[:, 0] | (raw[:, 1] << 8) | (raw[:, 2] << 16)
                samples = np.where(samples >= 1 << 23, samples - (1 << 24), samples).astype(np.int32)
            return samples.reshape(-1, channels), rate
        pos += 8 + size + (size & 1)
    raise AssertionError(f"{path}: no data chunk")
