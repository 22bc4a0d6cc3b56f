#!/usr/bin/env bash
# Checks what `cmake --install` delivers, the way a user of the installed
# package meets it:
#   1. builds (the release preset, or the given build directory);
#   2. installs into a fresh temporary prefix, then moves that prefix
#      elsewhere, so that nothing may depend on where it was installed;
#   3. checks the installed tree: the program, the man page (it must render
#      without warnings), the public headers, the library, the CMake package
#      and the pkg-config file, no test-only code, and no path into the source
#      or build tree;
#   4. builds a throwaway consumer that includes <sonivex/status.h>, the
#      version numbers and the options' rules (C++20 asked for by the
#      package, not by the consumer), and links
#      sonivex::sonivex found by find_package(sonivex) in that prefix only (no
#      package registry), and the same with pkg-config;
#   5. makes the .tar.gz and .deb packages with CPack, checks what they hold,
#      and builds the consumer against the unpacked .deb;
#   6. builds examples/embed against the prefix and runs compare_pairs on three
#      pairs: it must print three JSON documents, one per line, the first two
#      the same documents as the installed sonivex-cli's --json writes, the
#      third with the error of the missing file;
#   7. builds examples/c (a C program on <sonivex/sonivex.h>) against the
#      prefix and runs it on pairs that differ, are bit-exact, cannot be
#      compared or cannot be read, with and without --json and --mld-max: its
#      standard output, standard error and exit status must be those of the
#      installed sonivex-cli given the same arguments ("--json=-" for --json).
# Usage: scripts/check_install.sh [BUILD_DIR]
# Without BUILD_DIR: cmake --preset release && cmake --build --preset release.
# Everything else happens in a temporary directory that is removed at the end.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

started=$SECONDS
step() { printf '== %s (at %ds)\n' "$1" $((SECONDS - started)); }
fail() { echo "check_install: $*" >&2; exit 1; }

step "build"
if [ $# -ge 1 ]; then
  build=$(cd "$1" && pwd)
  cmake --build "$build"
else
  cmake --preset release
  cmake --build --preset release
  build=$root/build/release
fi

tmp=$(mktemp -d "${TMPDIR:-/tmp}/sonivex-install.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
# Keep CMake away from every package registry: the consumers below must find
# the installed prefix or nothing, never this source or build tree.
no_registry=(-DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF -DCMAKE_FIND_USE_SYSTEM_PACKAGE_REGISTRY=OFF)

step "install"
cmake --install "$build" --prefix "$tmp/staged" >/dev/null
mv "$tmp/staged" "$tmp/prefix"
prefix=$tmp/prefix

step "installed tree"
(cd "$prefix" && find . -type f | sort)
# A static build installs the library with the engine and support code it
# links; a shared one (BUILD_SHARED_LIBS) the shared library alone, with its
# SOVERSION, exporting the public API only.
shared=0
[ -e "$prefix/lib/libsonivex.so" ] && shared=1
if [ $shared = 1 ]; then
  libraries=(lib/libsonivex.so)
else
  libraries=(lib/libsonivex.a lib/libsonivex_mld.a lib/libsonivex_support.a)
fi
for f in bin/sonivex-cli bin/sonivex-suite share/man/man1/sonivex-cli.1 \
         share/man/man1/sonivex-suite.1 include/sonivex/status.h \
         include/sonivex/version.h include/sonivex/export.h "${libraries[@]}" \
         lib/pkgconfig/sonivex.pc \
         lib/cmake/sonivex/sonivexConfig.cmake lib/cmake/sonivex/sonivexConfigVersion.cmake \
         lib/cmake/sonivex/sonivexTargets.cmake; do
  [ -e "$prefix/$f" ] || fail "missing from the installed tree: $f"
done
if [ $shared = 1 ]; then
  version=$(sed -n 's/^project(sonivex VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
  soname=$(objdump -p "$prefix/lib/libsonivex.so" | sed -n 's/^ *SONAME *//p')
  [ "$soname" = "libsonivex.so.${version%.*}" ] || fail "libsonivex.so has SONAME $soname"
  # Only the public API is exported: sonivex:: names of the public headers
  # and the C interface, no internals (WAV reading, traces, the engine).
  nm -D -C --defined-only "$prefix/lib/libsonivex.so" > "$tmp/exported"
  grep -q ' sonivex::compare_files(' "$tmp/exported" || fail "libsonivex.so does not export compare_files"
  grep -q ' sonivex_compare_files$' "$tmp/exported" || fail "libsonivex.so does not export the C interface"
  if grep -E ' (sonivex::(WavData|WavBlockReader|TsmMapping|read_jbm_trace|quote|format_shortest)|mld::)' \
       "$tmp/exported"; then
    fail "libsonivex.so exports the internals above"
  fi
  echo "libsonivex.so: SONAME $soname, $(wc -l < "$tmp/exported") exported symbols"
fi
[ -x "$prefix/bin/sonivex-cli" ] || fail "bin/sonivex-cli is not executable"
[ -x "$prefix/bin/sonivex-suite" ] || fail "bin/sonivex-suite is not executable"
# Only the public headers: every installed header lives in include/sonivex.
stray=$(cd "$prefix" && find . -name '*.h' ! -path './include/sonivex/*')
[ -z "$stray" ] || fail "headers outside include/sonivex: $stray"
# The straightforward loudness engine is for tests and benchmarks only.
# (Listings go to files first: `grep -q` would end the pipe early.)
nm -C "${libraries[@]/#/$prefix/}" > "$tmp/symbols" 2>/dev/null
if grep -q "mld::reference::" "$tmp/symbols"; then
  fail "the installed libraries hold the reference engine"
fi
# No build-tree or source-tree path in the package files.
if grep -rlF -e "$root" -e "$build" -e "$tmp/staged" "$prefix/lib/cmake" "$prefix/lib/pkgconfig"; then
  fail "the package files above name the source, build or staging directory"
fi
"$prefix/bin/sonivex-cli" --version
for page in sonivex-cli.1 sonivex-suite.1; do
  warnings=$(groff -man -ww -z "$prefix/share/man/man1/$page" 2>&1)
  [ -z "$warnings" ] || fail "the man page $page renders with warnings: $warnings"
done
# Every long option of the help screen has its entry in the man page.
"$prefix/bin/sonivex-cli" --help > "$tmp/help.txt"
mapfile -t options < <(grep -o -- '--[a-z][a-z-]*' "$tmp/help.txt" | sort -u)
[ ${#options[@]} -gt 0 ] || fail "no long options in sonivex-cli --help"
for option in "${options[@]}"; do
  grep -qF -- "$(printf '%s' "$option" | sed 's/-/\\-/g')" "$prefix/share/man/man1/sonivex-cli.1" \
    || fail "the man page does not describe $option"
done

step "find_package(sonivex) consumer"
mkdir -p "$tmp/consumer"
cat > "$tmp/consumer/CMakeLists.txt" <<'EOF'
cmake_minimum_required(VERSION 3.20)
project(status_consumer LANGUAGES CXX)
# No C++ standard set here: the package asks for C++20 (cxx_std_20).
find_package(sonivex 0.4 REQUIRED)
add_executable(status_consumer main.cc)
target_link_libraries(status_consumer PRIVATE sonivex::sonivex)
EOF
cat > "$tmp/consumer/main.cc" <<'EOF'
#include <cstdio>

#include <sonivex/option_rules.h>
#include <sonivex/status.h>
#include <sonivex/version.h>

static_assert(SONIVEX_VERSION_MAJOR == sonivex::kVersionMajor &&
              SONIVEX_VERSION_MINOR == sonivex::kVersionMinor &&
              SONIVEX_VERSION_PATCH == sonivex::kVersionPatch);

int main() {
  // A library call: the options' rules, C++20 designated initializers.
  sonivex::CompareOptions options{.ref_wav = "a.wav", .cut_wav = "b.wav"};
  options.ref_jbm_trace = "ref.jbm";
  if (sonivex::validate_compare_options(options).message() != "ref_jbm_trace needs cut_jbm_trace") {
    return 2;
  }
  const sonivex::Result<int> ok = 42;
  const sonivex::Result<int> failed = sonivex::Status::fatal("no RIFF tag found");
  if (!ok.ok() || *ok != 42 || failed.ok() ||
      failed.status().kind() != sonivex::StatusKind::kFatal) {
    return 1;
  }
  std::printf("%s\n", failed.status().message().c_str());
  return 0;
}
EOF
cmake -S "$tmp/consumer" -B "$tmp/consumer/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_PREFIX_PATH="$prefix" "${no_registry[@]}" >/dev/null
found=$(sed -n 's/^sonivex_DIR:PATH=//p' "$tmp/consumer/build/CMakeCache.txt")
[ "$found" = "$prefix/lib/cmake/sonivex" ] || fail "find_package(sonivex) found $found"
cmake --build "$tmp/consumer/build" >/dev/null
[ "$("$tmp/consumer/build/status_consumer")" = "no RIFF tag found" ] || fail "status_consumer"
if command -v pkg-config >/dev/null; then
  step "pkg-config consumer"
  # shellcheck disable=SC2046  # the flags are words
  # (A shared library is found at run time through the path linked in.)
  rpath=()
  [ $shared = 1 ] && rpath=(-Wl,-rpath,"$prefix/lib")
  c++ -std=c++20 -o "$tmp/consumer/status_consumer_pc" "$tmp/consumer/main.cc" \
    $(PKG_CONFIG_PATH="$prefix/lib/pkgconfig" pkg-config --cflags --libs sonivex) "${rpath[@]}"
  [ "$("$tmp/consumer/status_consumer_pc")" = "no RIFF tag found" ] || fail "pkg-config consumer"
fi

step "cpack"
generators=TGZ
command -v dpkg-deb >/dev/null && generators="TGZ;DEB"
(cd "$build" && cpack -G "$generators" -B "$tmp/packages" >/dev/null)
tgz=$(ls "$tmp"/packages/*.tar.gz)
tar -tzf "$tgz" > "$tmp/tgz.txt"
grep -q '/bin/sonivex-cli$' "$tmp/tgz.txt" || fail "$tgz has no bin/sonivex-cli"
grep -q '/share/man/man1/sonivex-cli\.1$' "$tmp/tgz.txt" || fail "$tgz has no man page"
grep -q '/share/man/man1/sonivex-suite\.1$' "$tmp/tgz.txt" || fail "$tgz has no sonivex-suite man page"
grep -q '/lib/cmake/sonivex/sonivexConfig\.cmake$' "$tmp/tgz.txt" || fail "$tgz has no CMake package"
basename "$tgz"
if [[ $generators == *DEB* ]]; then
  deb=$(ls "$tmp"/packages/*.deb)
  dpkg-deb --info "$deb" > "$tmp/deb-info.txt"
  grep -E '^ (Package|Version|Maintainer|Depends):' "$tmp/deb-info.txt"
  dpkg-deb --contents "$deb" > "$tmp/deb.txt"
  grep -q '\./usr/share/man/man1/sonivex-cli\.1$' "$tmp/deb.txt" || fail "$deb has no man page"
  grep -q '\./usr/bin/sonivex-cli$' "$tmp/deb.txt" || fail "$deb has no program"
  grep -q '\./usr/lib/cmake/sonivex/sonivexConfig\.cmake$' "$tmp/deb.txt" || fail "$deb has no CMake package"
  basename "$deb"
  # The package's /usr, unpacked elsewhere, serves the consumer as well.
  dpkg-deb -x "$deb" "$tmp/deb-root"
  cmake -S "$tmp/consumer" -B "$tmp/consumer/build-deb" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_PREFIX_PATH="$tmp/deb-root/usr" "${no_registry[@]}" >/dev/null
  cmake --build "$tmp/consumer/build-deb" >/dev/null
  [ "$("$tmp/consumer/build-deb/status_consumer")" = "no RIFF tag found" ] || fail "consumer of the .deb"
fi

step "examples/embed against the installed prefix"
cmake -S examples/embed -B "$tmp/embed" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_PREFIX_PATH="$prefix" "${no_registry[@]}" >/dev/null
cmake --build "$tmp/embed"
status=0
"$tmp/embed/compare_pairs" examples/ref.wav examples/cut.wav examples/ref.wav examples/ref.wav \
  examples/ref.wav no_such.wav > "$tmp/pairs.jsonl" || status=$?
# The third pair cannot be compared, so compare_pairs ends with status 1.
[ "$status" = 1 ] || fail "compare_pairs ended with status $status, not 1"
lines=$(wc -l < "$tmp/pairs.jsonl")
[ "$lines" = 3 ] || fail "compare_pairs printed $lines lines, not 3"
"$prefix/bin/sonivex-cli" --json "$tmp/differ.json" examples/ref.wav examples/cut.wav >/dev/null || true
"$prefix/bin/sonivex-cli" --json "$tmp/same.json" examples/ref.wav examples/ref.wav >/dev/null
python3 - "$tmp/pairs.jsonl" "$tmp/differ.json" "$tmp/same.json" <<'EOF'
import json, sys
lines = open(sys.argv[1]).read().splitlines()
docs = [json.loads(line) for line in lines]
for i, path in enumerate(sys.argv[2:4]):
    if docs[i] != json.load(open(path)):
        sys.exit(f"pair {i + 1}: not the document sonivex-cli --json writes")
if "error" not in docs[2]:
    sys.exit("pair 3: no error in the document of a missing file")
EOF
step "examples/c against the installed prefix"
cmake -S examples/c -B "$tmp/c" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_PREFIX_PATH="$prefix" "${no_registry[@]}" >/dev/null
cmake --build "$tmp/c" >/dev/null
fixtures=tests/fixtures/e2e
while IFS= read -r line; do
  read -ra args <<< "$line"
  cli_args=("${args[@]/#--json/--json=-}")
  status=0
  "$tmp/c/compare" "${args[@]}" > "$tmp/c.out" 2> "$tmp/c.err" || status=$?
  cli_status=0
  "$prefix/bin/sonivex-cli" "${cli_args[@]}" > "$tmp/cli.out" 2> "$tmp/cli.err" || cli_status=$?
  [ "$status" = "$cli_status" ] || fail "examples/c $line: status $status, sonivex-cli $cli_status"
  cmp -s "$tmp/c.out" "$tmp/cli.out" || fail "examples/c $line: standard output differs from sonivex-cli's"
  cmp -s "$tmp/c.err" "$tmp/cli.err" || fail "examples/c $line: standard error differs from sonivex-cli's"
  echo "examples/c $line: status $status, as sonivex-cli"
done <<PAIRS
examples/ref.wav examples/cut.wav
examples/ref.wav examples/ref.wav
--mld-max 6 examples/ref.wav examples/cut.wav
--json examples/ref.wav examples/cut.wav
$fixtures/stereo_ref.wav $fixtures/stereo_cut.wav
$fixtures/tone_ref.wav $fixtures/tone_44k.wav
--json $fixtures/tone_ref.wav $fixtures/tone_44k.wav
examples/ref.wav no_such.wav
--json examples/ref.wav no_such.wav
PAIRS
step "done"
