"""Conformance of a decoder's outputs, as a codec team keeps it in its own
repository: one pytest test per pair of a manifest, each passing when the
output is bit-exact with its reference or its overall MLD is at most the
threshold.

    /usr/bin/python3 -m pytest examples/python                 # pairs.tsv here
    SONIVEX_MANIFEST=vectors/pairs.tsv /usr/bin/python3 -m pytest examples/python

The manifest is sonivex-suite's: a tab-separated file whose first line names
its columns, `id`, `ref`, `cut` and optionally `mld_max`, `frame_size_ms`,
`playback_level`, `ref_jbm_trace`, `cut_jbm_trace`, `tsm_trace`,
`ignore_scaled` (0/1); an empty cell takes the default. Paths are relative to
the manifest's folder. A row without `mld_max` is held to MLD_MAX below.

A failing pair reads like sonivex-cli's report in pytest's output: the text
report, then the overall MLD and where it lies.
"""

from __future__ import annotations

import csv
import os
from pathlib import Path

import pytest

from sonivex.testing import assert_mld_at_most

MLD_MAX = 1.0
MANIFEST = Path(os.environ.get("SONIVEX_MANIFEST", Path(__file__).with_name("pairs.tsv")))

_PATHS = ("ref", "cut", "ref_jbm_trace", "cut_jbm_trace", "tsm_trace")
_NUMBERS = {"mld_max": float, "frame_size_ms": int, "playback_level": float}
_FLAGS = ("ignore_scaled",)


def read_manifest(path: Path):
    """The manifest's rows as pytest parameters: (ref, cut, options) with the
    row's id."""
    with path.open(newline="", encoding="utf-8") as file:
        rows = list(csv.DictReader(file, delimiter="\t"))
    params = []
    for row in rows:
        values = {key: cell for key, cell in row.items() if cell not in (None, "")}
        for key in _PATHS:
            if key in values:
                values[key] = str(path.parent / values[key])
        for key, kind in _NUMBERS.items():
            if key in values:
                values[key] = kind(values[key])
        for key in _FLAGS:
            if key in values:
                values[key] = values[key] == "1"
        row_id = values.pop("id")
        ref, cut = values.pop("ref"), values.pop("cut")
        params.append(pytest.param(ref, cut, values, id=row_id))
    return params


@pytest.mark.parametrize("ref, cut, options", read_manifest(MANIFEST))
def test_decoder_output(ref, cut, options):
    mld_max = options.pop("mld_max", MLD_MAX)
    result = assert_mld_at_most(ref, cut, mld_max, **options)
    assert result.exit_status == 0

