// What the fuzz targets do with one input, shared with the regression test
// that replays the inputs they found. Each function takes the raw bytes of
// one input, runs them through the program's own entry point for that kind of
// input, and checks the promises of the results (invariants of the data read,
// steps on valid data that must succeed, texts with their fixed starts). A
// broken promise, like a crash, aborts the process.
//
// A malformed input is refused with a failed status, as everywhere in the
// library; its message is checked to be non-empty and the function returns
// it, so that the fuzzer can take the next input.
#ifndef SONIVEX_FUZZ_FUZZ_INPUTS_H_
#define SONIVEX_FUZZ_FUZZ_INPUTS_H_

#include <cstdint>
#include <span>

#include "sonivex/status.h"

namespace sonivex::fuzz {

/// Each returns ok when the input was accepted, else the failure it was
/// refused with (never without a message).

/// The bytes of a WAV file: parsed from memory and read from a file, which
/// must agree, failures included.
Status run_wav_input(std::span<const uint8_t> bytes);

/// The bytes of a JBM trace file: read and validated, then converted to
/// mappings at sample rates, frame lengths and WAV lengths derived from the
/// input. The status is the reading's; a conversion may fail on its own
/// (with a message) for the odd settings.
Status run_jbm_trace_input(std::span<const uint8_t> bytes);

/// The bytes of a TSM trace file: read and converted to a mapping.
Status run_tsm_trace_input(std::span<const uint8_t> bytes);

/// A command line: the arguments after the program name, each ended by a
/// NUL byte (a missing final NUL is implied). A usage error is a reported
/// error with the usage text.
Status run_command_line_input(std::span<const uint8_t> bytes);

/// The bytes of a sonivex-suite manifest: parsed; every row it accepts has
/// an id that every output writes as it is, unique, and both files named.
Status run_manifest_input(std::span<const uint8_t> bytes);

/// One line of a shard's JSON Lines file, as the merge reads it: every
/// number it accepts is within its range, its row line is one line of six
/// fields, and its JUnit testcase is XML 1.0 character data with times
/// written as decimals.
Status run_merge_line_input(std::span<const uint8_t> bytes);

}  // namespace sonivex::fuzz

#endif  // SONIVEX_FUZZ_FUZZ_INPUTS_H_
