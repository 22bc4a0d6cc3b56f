// The filter bank's pieces that all its versions share: the resonator
// recursion, the read-out of the three resonators of a band into its
// ear-weighted output, and the hand-over of read-outs to the band-major
// matrices the spreading works on. What differs between the versions is how
// the input samples reach the lanes: copied (filter_bank.cc), transposed four
// bands at a time (filter_bank_avx2.cc) or gathered (filter_bank_avx512.cc).
// Every lane runs the operations of the one-band-at-a-time definition in the
// same order, so all versions give the same digits.
#ifndef SONIVEX_MLD_FILTER_BANK_H_
#define SONIVEX_MLD_FILTER_BANK_H_

#include "mld/peaq_state.h"
#include "mld/transpose.h"

// Eight-double vectors pass between always-inlined helpers; no call with
// another ABI is ever made.
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

namespace mld {

// The inputs of all 40 bands for the 16 samples of one sub-step, band-minor:
// x_new[j][k] is band k's x(n − D) and x_old[j][k] its x(n − D − N) at sample
// n = n0 + j.
struct SubStepInput {
  alignas(64) double x_new[kSubStep][kBands];
  alignas(64) double x_old[kSubStep][kBands];
};

// state ← ((state + x_new) + comb·x_old) × rotation, with real x_new, x_old.
// The inputs come by reference: the AVX-512 kernels call this, and a vector
// passed by value to a function not compiled for AVX-512 would change the
// calling convention (which Clang refuses even when the call is inlined).
template <typename V, typename Resonator>
SONIVEX_ALWAYS_INLINE void advance(V& state_re, V& state_im, const Resonator& r, const V& x_new,
                                   const V& x_old) {
  const V a_re = (state_re + x_new) + r.comb_re * x_old;
  const V a_im = state_im + r.comb_im * x_old;
  state_re = a_re * r.rotation_re - a_im * r.rotation_im;
  state_im = a_re * r.rotation_im + a_im * r.rotation_re;
}

// weight × state, complex.
template <typename V, typename Resonator>
SONIVEX_ALWAYS_INLINE void weighted(const Resonator& r, V& re, V& im) {
  re = r.weight_re * r.state_re - r.weight_im * r.state_im;
  im = r.weight_re * r.state_im + r.weight_im * r.state_re;
}

// Σ weight_g × state_g over L, then M, then U; then the ear weighting.
template <typename Block>
SONIVEX_ALWAYS_INLINE void read_out(const Block& f, const double* ear_weight, double* out_re,
                                    double* out_im) {
  using V = decltype(f.lower.state_re);
  V re, im, g_re, g_im;
  weighted(f.lower, re, im);
  weighted(f.middle, g_re, g_im);
  re = re + g_re;
  im = im + g_im;
  weighted(f.upper, g_re, g_im);
  re = re + g_re;
  im = im + g_im;
  const V w = load_vector<V>(ear_weight);
  store_vector(out_re, re * w);
  store_vector(out_im, im * w);
}

// The read-out of all bands, eight at a time, into row `row` of out_re,
// out_im.
SONIVEX_ALWAYS_INLINE void read_out_blocks(PeaqState& state, int row) {
  for (int b = 0; b < kBandBlocks; ++b) {
    const int lane0 = b * kLanes;
    read_out(state.filters[b], state.ear_weight + lane0, &state.out_re[row][lane0],
             &state.out_im[row][lane0]);
  }
}

// After the read-out of sub-step m: once eight sub-steps are read out, they
// move band-major into re and im, block by block with Transpose.
template <typename Transpose>
SONIVEX_ALWAYS_INLINE void hand_over_read_outs(PeaqState& state, int m) {
  const int row = m % kLanes;
  if (row != kLanes - 1) return;
  const int m0 = m - row;
  transpose_matrix<Transpose>(&state.out_re[0][0], kLanes, kBands, kBands, &state.re[0][m0],
                              kSubSteps);
  transpose_matrix<Transpose>(&state.out_im[0][0], kLanes, kBands, kBands, &state.im[0][m0],
                              kSubSteps);
}

// The states of one block's resonators, held in registers while a sub-step
// runs.
struct BlockStates {
  Lanes l_re, l_im, m_re, m_im, u_re, u_im;
};

SONIVEX_ALWAYS_INLINE BlockStates load_states(const FilterBlock& f) {
  return {f.lower.state_re,  f.lower.state_im, f.middle.state_re,
          f.middle.state_im, f.upper.state_re, f.upper.state_im};
}

SONIVEX_ALWAYS_INLINE void store_states(FilterBlock& f, const BlockStates& s) {
  f.lower.state_re = s.l_re, f.lower.state_im = s.l_im;
  f.middle.state_re = s.m_re, f.middle.state_im = s.m_im;
  f.upper.state_re = s.u_re, f.upper.state_im = s.u_im;
}

// One sample of the sub-step through a block's three resonators.
SONIVEX_ALWAYS_INLINE void advance_block(BlockStates& s, const FilterBlock& f, const Lanes& x_new,
                                         const Lanes& x_old) {
  advance(s.l_re, s.l_im, f.lower, x_new, x_old);
  advance(s.m_re, s.m_im, f.middle, x_new, x_old);
  advance(s.u_re, s.u_im, f.upper, x_new, x_old);
}

}  // namespace mld

#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

#endif  // SONIVEX_MLD_FILTER_BANK_H_
