// The versions of the stages that differ by instruction set, one function per
// stage and instruction set, each defined in the file named after both
// (filter_bank.cc for the plain version, filter_bank_avx2.cc,
// filter_bank_avx512.cc, and the same for spreading, smoothing and loudness).
// Only mld/stage_dispatch.cc calls them, through its table; the AVX2 and
// AVX-512 ones exist only in builds that compile them (SONIVEX_ENGINE_ISA).
#ifndef SONIVEX_MLD_STAGE_KERNELS_H_
#define SONIVEX_MLD_STAGE_KERNELS_H_

namespace mld {

struct PeaqState;

void run_filter_bank_baseline(PeaqState& state);
void compute_spread_factors_baseline(PeaqState& state);
void spread_bands_baseline(PeaqState& state);
void smooth_bands_baseline(PeaqState& state);
void compute_specific_loudness_baseline(PeaqState& state);

void run_filter_bank_avx2(PeaqState& state);
void compute_spread_factors_avx2(PeaqState& state);
void spread_bands_avx2(PeaqState& state);
void smooth_bands_avx2(PeaqState& state);
void compute_specific_loudness_avx2(PeaqState& state);

void run_filter_bank_avx512(PeaqState& state);
void compute_spread_factors_avx512(PeaqState& state);
void spread_bands_avx512(PeaqState& state);
void smooth_bands_avx512(PeaqState& state);
void compute_specific_loudness_avx512(PeaqState& state);

}  // namespace mld

#endif  // SONIVEX_MLD_STAGE_KERNELS_H_
