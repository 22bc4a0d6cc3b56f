// The AVX-512 version of the filter bank: the inputs come straight from the
// stream by gathers, lane i reading stream[n + start[i]]: no staging buffer
// and no transposes. The gathers need the intrinsics' target, so every
// function here that touches them is compiled for AVX-512F.
#include <immintrin.h>

#include "mld/filter_bank.h"
#include "mld/stage_kernels.h"
#include "mld/transpose_avx512.h"

// Eight-double vectors pass between always-inlined helpers; no call with
// another ABI is ever made.
#if defined(__GNUC__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

namespace mld {
namespace {

struct BlockStarts {
  __m256i x_new, x_old;
};

[[gnu::target("avx512f")]] SONIVEX_ALWAYS_INLINE BlockStarts load_starts(const PeaqState& state,
                                                                         int b) {
  return {_mm256_loadu_si256(reinterpret_cast<const __m256i*>(state.new_start + b * kLanes)),
          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(state.old_start + b * kLanes))};
}

// The masked form with all lanes on: GCC 12's plain form reads an
// uninitialized source register.
[[gnu::target("avx512f")]] SONIVEX_ALWAYS_INLINE Lanes gather_lanes(const double* at,
                                                                    __m256i offsets) {
  return _mm512_mask_i32gather_pd(_mm512_setzero_pd(), 0xFF, offsets, at, sizeof(double));
}

[[gnu::target("avx512f")]] SONIVEX_ALWAYS_INLINE void advance_sample_gathered(
    BlockStates& s, const FilterBlock& f, const double* at, BlockStarts starts) {
  const Lanes x_new = gather_lanes(at, starts.x_new);
  const Lanes x_old = gather_lanes(at, starts.x_old);
  advance_block(s, f, x_new, x_old);
}

[[gnu::target("avx512f")]] void advance_two_blocks_gathered(PeaqState& state, int n0, int b) {
  FilterBlock* f = state.filters;
  BlockStates s0 = load_states(f[b]), s1 = load_states(f[b + 1]);
  const BlockStarts i0 = load_starts(state, b), i1 = load_starts(state, b + 1);
  const double* at = state.stream + n0;
  for (int j = 0; j < kSubStep; ++j) {
    advance_sample_gathered(s0, f[b], at + j, i0);
    advance_sample_gathered(s1, f[b + 1], at + j, i1);
  }
  store_states(f[b], s0);
  store_states(f[b + 1], s1);
}

[[gnu::target("avx512f")]] void advance_one_block_gathered(PeaqState& state, int n0, int b) {
  FilterBlock* f = state.filters;
  BlockStates s0 = load_states(f[b]);
  const BlockStarts i0 = load_starts(state, b);
  const double* at = state.stream + n0;
  for (int j = 0; j < kSubStep; ++j) advance_sample_gathered(s0, f[b], at + j, i0);
  store_states(f[b], s0);
}

}  // namespace

[[gnu::target("avx512f")]] void run_filter_bank_avx512(PeaqState& state) {
  static_assert(kBandBlocks == 5);
  for (int m = 0; m < kSubSteps; ++m) {
    // The read-out of a sub-step sees the states before its first sample.
    read_out_blocks(state, m % kLanes);
    hand_over_read_outs<TransposeByOctets>(state, m);
    // Two blocks' 12 states stay in registers beside their four gather
    // offsets, the inputs and temporaries; with three, GCC spills states.
    advance_two_blocks_gathered(state, m * kSubStep, 0);
    advance_two_blocks_gathered(state, m * kSubStep, 2);
    advance_one_block_gathered(state, m * kSubStep, 4);
  }
}

}  // namespace mld
