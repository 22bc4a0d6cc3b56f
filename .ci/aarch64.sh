#!/usr/bin/env bash
# 64-bit ARM Linux: the program and the tests cross-built by GCC for aarch64,
# GoogleTest built from Debian's sources, everything run under QEMU's
# user-mode emulation. The loudness digits must match x86-64's: the end-to-end
# tests compare with the same golden bytes.
set -euo pipefail
cd "$(dirname "$0")/.."
. .ci/lib.sh

timed "aarch64: packages" apt_need g++-aarch64-linux-gnu qemu-user googletest cmake ninja-build

timed "aarch64: configure" cmake --preset aarch64
timed "aarch64: build" cmake --build --preset aarch64
timed "aarch64: tests under QEMU" ctest --preset aarch64 -j2
