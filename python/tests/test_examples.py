"""examples/python/compare_pair.py, the example of docs/python.md, prints
what sonivex-cli prints and ends with its exit status."""

from __future__ import annotations

import os
import subprocess
import sys

import pytest

from conftest import EXAMPLES, Run, cli_args, example, fixture, run_cli


@pytest.mark.parametrize(
    "args",
    [
        [example("ref.wav"), example("cut.wav")],
        [example("ref.wav"), example("cut.wav"), "6.0"],
        [example("ref.wav"), example("ref.wav")],
        [fixture("tone_ref.wav"), fixture("tone_44k.wav")],
        [example("ref.wav"), "no_such.wav"],
    ],
    ids=["differ", "accepted", "bit_exact", "reported_error", "missing_file"],
)
def test_compare_pair_prints_what_sonivex_cli_prints(args):
    done = subprocess.run(
        [sys.executable, str(EXAMPLES / "python" / "compare_pair.py"), *args],
        capture_output=True,
        stdin=subprocess.DEVNULL,
        env=dict(os.environ),
    )
    options = {"mld_max": float(args[2])} if len(args) == 3 else {}
    expected = run_cli(cli_args(args[0], args[1], options))
    assert Run(done.stdout.decode(), done.stderr.decode(), done.returncode) == expected
