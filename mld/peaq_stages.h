// The costly stages of the fast loudness model's frame processing, in the
// order process_frame runs them, each on the state's working matrices in
// place, and the choice of the instruction set they run on. Declared apart
// from the state record so that benchmarks can time each stage without
// compiling the engine's vector types.
#ifndef SONIVEX_MLD_PEAQ_STAGES_H_
#define SONIVEX_MLD_PEAQ_STAGES_H_

namespace mld {

struct PeaqState;

/// The instruction sets every stage below has a version for, in increasing
/// order. All versions give the same digits.
enum class Isa { kBaseline, kAvx2, kAvx512 };
inline constexpr Isa kAllIsas[] = {Isa::kBaseline, Isa::kAvx2, Isa::kAvx512};

/// "baseline", "AVX2" or "AVX-512F".
const char* isa_name(Isa isa);

/// Whether this build has the stages' version for `isa` (the
/// SONIVEX_ENGINE_ISA option decides; the baseline version is always in).
bool isa_compiled(Isa isa);

/// Whether this CPU can run the version for `isa`.
bool cpu_supports(Isa isa);

/// The instruction set the stages use now.
Isa stage_instruction_set();

/// The instruction set chosen at start-up: the one SONIVEX_ENGINE_ISA forces,
/// or (with `auto`) the best this CPU offers.
Isa startup_instruction_set();

/// Makes the stages use the version for `isa`, for tests and benchmarks that
/// compare the versions; false (and nothing changed) when the version is not
/// compiled or the CPU lacks the instruction set. Not to be called while any
/// engine is processing.
bool use_instruction_set(Isa isa);

void run_filter_bank(PeaqState& state);            // gained input → re, im (ear-weighted)
void compute_spread_factors(PeaqState& state);     // re, im → upward-spreading factors
void spread_bands(PeaqState& state);               // re, im, factors → energies
void smooth_bands(PeaqState& state);               // energies → smoothed excitation
void compute_specific_loudness(PeaqState& state);  // excitation → loudness, in place

}  // namespace mld

#endif  // SONIVEX_MLD_PEAQ_STAGES_H_
