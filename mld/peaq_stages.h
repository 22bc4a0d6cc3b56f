// The costly stages of the loudness model's frame processing, in the order
// process_frame runs them, each on the state's working matrices in place.
// Declared apart from the state record so that benchmarks can time each stage
// without compiling the engine's vector types.
#ifndef SONIVEX_MLD_PEAQ_STAGES_H_
#define SONIVEX_MLD_PEAQ_STAGES_H_

namespace mld {

struct PeaqState;

/// The instruction sets the stages are compiled for, in increasing order.
/// Each stage runs the version for the best one the CPU offers; all versions
/// give the same digits.
enum class Isa { kBaseline, kAvx2, kAvx512 };

/// The instruction set the stages use: the best the CPU offers, or less
/// after limit_instruction_set.
Isa stage_instruction_set();

/// Makes the stages use `isa` (if the CPU offers it, and this build has
/// versions per instruction set) or the best below it; for tests that compare
/// the versions. Returns the instruction set now in use. Not to be called
/// while any engine is processing.
Isa limit_instruction_set(Isa isa);

void run_filter_bank(PeaqState& state);            // gained input → re, im (ear-weighted)
void compute_spread_factors(PeaqState& state);     // re, im → upward-spreading factors
void spread_bands(PeaqState& state);               // re, im, factors → energies
void smooth_bands(PeaqState& state);               // energies → smoothed excitation
void compute_specific_loudness(PeaqState& state);  // excitation → loudness, in place

}  // namespace mld

#endif  // SONIVEX_MLD_PEAQ_STAGES_H_
