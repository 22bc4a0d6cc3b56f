// The one place that chooses among the stages' versions: a table with one
// row of kernels per instruction set, filled for the versions this build
// compiles (SONIVEX_ENGINE_ISA), and the row in use, chosen once at start-up.
//
// Compile definitions from mld/CMakeLists.txt:
//   SONIVEX_ENGINE_AVX2, SONIVEX_ENGINE_AVX512  the version is compiled in;
//   SONIVEX_ENGINE_FORCED_ISA                   the Isa enumerator that start-up
//                                               takes without asking the CPU.
#include <atomic>
#include <iterator>

#include "mld/peaq_stages.h"
#include "mld/stage_kernels.h"

namespace mld {
namespace {

struct StageKernels {
  void (*run_filter_bank)(PeaqState&);
  void (*compute_spread_factors)(PeaqState&);
  void (*spread_bands)(PeaqState&);
  void (*smooth_bands)(PeaqState&);
  void (*compute_specific_loudness)(PeaqState&);
};

constexpr StageKernels kBaselineKernels = {
    run_filter_bank_baseline, compute_spread_factors_baseline, spread_bands_baseline,
    smooth_bands_baseline, compute_specific_loudness_baseline};
#ifdef SONIVEX_ENGINE_AVX2
constexpr StageKernels kAvx2Kernels = {run_filter_bank_avx2, compute_spread_factors_avx2,
                                       spread_bands_avx2, smooth_bands_avx2,
                                       compute_specific_loudness_avx2};
#endif
#ifdef SONIVEX_ENGINE_AVX512
constexpr StageKernels kAvx512Kernels = {run_filter_bank_avx512, compute_spread_factors_avx512,
                                         spread_bands_avx512, smooth_bands_avx512,
                                         compute_specific_loudness_avx512};
#endif

// Indexed by Isa; null where the version is not compiled.
constexpr const StageKernels* kVersionTable[] = {
    &kBaselineKernels,
#ifdef SONIVEX_ENGINE_AVX2
    &kAvx2Kernels,
#else
    nullptr,
#endif
#ifdef SONIVEX_ENGINE_AVX512
    &kAvx512Kernels,
#else
    nullptr,
#endif
};
static_assert(std::size(kVersionTable) == std::size(kAllIsas));

const StageKernels* version(Isa isa) { return kVersionTable[static_cast<int>(isa)]; }

Isa choose_at_startup() {
#ifdef SONIVEX_ENGINE_FORCED_ISA
  return Isa::SONIVEX_ENGINE_FORCED_ISA;
#else
  for (const Isa isa : {Isa::kAvx512, Isa::kAvx2}) {
    if (isa_compiled(isa) && cpu_supports(isa)) return isa;
  }
  return Isa::kBaseline;
#endif
}

// The version in use: its instruction set, and its row of the table, which
// every stage call reads.
struct InUse {
  std::atomic<Isa> isa;
  std::atomic<const StageKernels*> kernels;
};

InUse& in_use() {
  static InUse chosen{startup_instruction_set(), version(startup_instruction_set())};
  return chosen;
}

const StageKernels& kernels() { return *in_use().kernels.load(std::memory_order_relaxed); }

}  // namespace

const char* isa_name(Isa isa) {
  switch (isa) {
    case Isa::kAvx2:
      return "AVX2";
    case Isa::kAvx512:
      return "AVX-512F";
    case Isa::kBaseline:
      break;
  }
  return "baseline";
}

bool isa_compiled(Isa isa) { return version(isa) != nullptr; }

bool cpu_supports(Isa isa) {
#if defined(__x86_64__) && defined(__GNUC__)
  if (isa == Isa::kAvx512) return __builtin_cpu_supports("avx512f");
  if (isa == Isa::kAvx2) return __builtin_cpu_supports("avx2");
#else
  if (isa != Isa::kBaseline) return false;
#endif
  return true;
}

Isa startup_instruction_set() {
  static const Isa isa = choose_at_startup();
  return isa;
}

Isa stage_instruction_set() { return in_use().isa.load(std::memory_order_relaxed); }

bool use_instruction_set(Isa isa) {
  if (!isa_compiled(isa) || !cpu_supports(isa)) return false;
  in_use().isa.store(isa, std::memory_order_relaxed);
  in_use().kernels.store(version(isa), std::memory_order_relaxed);
  return true;
}

void run_filter_bank(PeaqState& state) { kernels().run_filter_bank(state); }
void compute_spread_factors(PeaqState& state) { kernels().compute_spread_factors(state); }
void spread_bands(PeaqState& state) { kernels().spread_bands(state); }
void smooth_bands(PeaqState& state) { kernels().smooth_bands(state); }
void compute_specific_loudness(PeaqState& state) { kernels().compute_specific_loudness(state); }

}  // namespace mld
