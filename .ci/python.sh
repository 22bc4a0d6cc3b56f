#!/usr/bin/env bash
# CI: the Python module. Builds it (preset "python": the library compiled
# position-independent, the module, sonivex-cli to compare with), runs its
# tests and the codec team's example (examples/python) from the build tree,
# then installs into a temporary prefix and runs the example again with the
# installed module, found where that prefix's Python looks.
# Always Debian's /usr/bin/python3: another python3 may be first on PATH.
# Measured on this 2-core machine, shared with other builds: about 5 min
# (build 4-5 min, tests 25 s, install check 10 s).
set -euo pipefail
cd "$(dirname "$0")/.."
started=$SECONDS
step() { printf '== python: %s (at %ds)\n' "$1" $((SECONDS - started)); }

python=/usr/bin/python3
need=()
[ -x "$python" ] || need+=(python3)
"$python" -c 'import pybind11' 2>/dev/null || need+=(python3-pybind11)
"$python" -c 'import numpy' 2>/dev/null || need+=(python3-numpy)
"$python" -c 'import pytest' 2>/dev/null || need+=(python3-pytest)
"$python" -c 'import sysconfig, os, sys; sys.exit(not os.path.exists(os.path.join(sysconfig.get_paths()["include"], "Python.h")))' 2>/dev/null \
  || need+=(python3-dev)
if [ ${#need[@]} -gt 0 ]; then
  step "apt-get install ${need[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q "${need[@]}"
fi

step "build"
cmake --preset python -DPython_EXECUTABLE="$python" >/dev/null
cmake --build build/python --target sonivex_python sonivex-cli

step "tests from the build tree"
export SONIVEX_CLI=$PWD/build/python/cli/sonivex-cli
PYTHONPATH=$PWD/build/python/python "$python" -m pytest -q -p no:cacheprovider python/tests examples/python

step "installed"
tmp=$(mktemp -d "${TMPDIR:-/tmp}/sonivex-python.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
# The module alone (component "python"); a whole install brings it along.
cmake --install build/python --component python --prefix "$tmp/prefix" >/dev/null
site=$(sed -n 's/^SONIVEX_PYTHON_INSTALL_DIR:STRING=//p' build/python/CMakeCache.txt)
[ -f "$tmp/prefix/$site/sonivex/__init__.py" ] || { echo "no sonivex package in $tmp/prefix/$site" >&2; exit 1; }
# The installed package, not the build tree's, answers the import.
(cd "$tmp" && PYTHONPATH="$tmp/prefix/$site" "$python" -c \
  'import sonivex, sys; sys.exit(not sonivex.__file__.startswith(sys.argv[1]))' "$tmp/prefix")
(cd examples/python && PYTHONPATH="$tmp/prefix/$site" "$python" -m pytest -q -p no:cacheprovider .)
step "done"
