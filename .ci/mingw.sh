#!/usr/bin/env bash
# Windows: the program and the tests cross-built by MinGW-w64 (GCC, POSIX
# threads), GoogleTest built from Debian's sources, the tests run under Wine.
# The end-to-end tests start the built sonivex-cli.exe and compare its output
# with the same golden bytes as on Linux.
set -euo pipefail
cd "$(dirname "$0")/.."
. .ci/lib.sh

timed "MinGW-w64: packages" apt_need g++-mingw-w64-x86-64-posix wine64 googletest cmake ninja-build

# Wine's own state in a fresh directory; its debug chatter off.
WINEPREFIX=$(mktemp -d)
export WINEPREFIX WINEDEBUG=-all
# Wine's server outlives the programs: ended with the prefix.
trap '/usr/lib/wine/wineserver -k 2>/dev/null || true; rm -rf "$WINEPREFIX"' EXIT
timed "MinGW-w64: Wine prefix" /usr/lib/wine/wine64 wineboot --init

timed "MinGW-w64: configure" cmake --preset mingw
timed "MinGW-w64: build" cmake --build --preset mingw
timed "MinGW-w64: tests under Wine" ctest --preset mingw -j2
