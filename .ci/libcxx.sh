#!/usr/bin/env bash
# LLVM's standard library (libc++ 16, as on macOS, where Apple's libc++ has
# no floating-point from_chars either): the program and the tests built by
# clang 16 against libc++, GoogleTest built from Debian's sources with it.
set -euo pipefail
cd "$(dirname "$0")/.."
. .ci/lib.sh

timed "libc++: packages" apt_need clang-16 libc++-16-dev libc++abi-16-dev googletest cmake ninja-build

timed "libc++: configure" cmake --preset libcxx
timed "libc++: build" cmake --build --preset libcxx
timed "libc++: tests" ctest --preset libcxx -j2
