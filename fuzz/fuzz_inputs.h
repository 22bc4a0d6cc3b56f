// What the fuzz targets do with one input, shared with the regression test
// that replays the inputs they found. Each function takes the raw bytes of
// one input, runs them through the program's own entry point for that kind of
// input, and checks the promises of the results (invariants of the data read,
// mapping queries that must not stop, texts with their fixed starts). A
// broken promise, like a crash, aborts the process.
//
// A malformed input ends in a fatal stop. In a normal build that ends the
// process with status 101 as always; in the fuzzing build (SONIVEX_FUZZING)
// the fatal stop is caught here, its message checked to be non-empty, and the
// function returns so that the fuzzer can take the next input.
#ifndef SONIVEX_FUZZ_FUZZ_INPUTS_H_
#define SONIVEX_FUZZ_FUZZ_INPUTS_H_

#include <cstdint>
#include <span>

namespace sonivex::fuzz {

/// The bytes of a WAV file: parsed from memory and read from a file, which
/// must agree.
void run_wav_input(std::span<const uint8_t> bytes);

/// The bytes of a JBM trace file: read and validated, then converted to
/// mappings at sample rates, frame lengths and WAV lengths derived from the
/// input.
void run_jbm_trace_input(std::span<const uint8_t> bytes);

/// The bytes of a TSM trace file: read and converted to a mapping.
void run_tsm_trace_input(std::span<const uint8_t> bytes);

/// A command line: the arguments after the program name, each ended by a
/// NUL byte (a missing final NUL is implied).
void run_command_line_input(std::span<const uint8_t> bytes);

}  // namespace sonivex::fuzz

#endif  // SONIVEX_FUZZ_FUZZ_INPUTS_H_
