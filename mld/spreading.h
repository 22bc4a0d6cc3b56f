// The level-dependent spreading across bands, in vectors of type V holding
// kWidth<V> consecutive sub-steps, one per lane: first the upward-spreading
// factors, whose cost is mostly the C library's log10 and pow one value at a
// time, then the spreading itself. Shared by the spreading's versions
// (spreading.cc, spreading_avx2.cc, spreading_avx512.cc), which differ in V
// and in the block transpose that turns the energies band-minor.
#ifndef SONIVEX_MLD_SPREADING_H_
#define SONIVEX_MLD_SPREADING_H_

#include "mld/library_math.h"
#include "mld/peaq_state.h"
#include "mld/transpose.h"

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

namespace mld {

// Upward spreading: a band leaks into the next higher one with the factor
// kSpreadBase^slope, smoothed over sub-steps with these weights.
inline constexpr double kSpreadBase = 0.9218514353475774;
inline constexpr double kSpreadKeep = 0.0033277839454767255;
inline constexpr double kSpreadNew = 0.9966722160545233;
// Downward spreading: a fixed 31 dB per band, kSpreadBase^31.
inline constexpr double kDownwardSpread = 0.08025812752234776;

// The upward-spreading factor of every band and sub-step: kSpreadBase^slope
// with a slope that falls with the band's level, smoothed over the sub-steps
// in order. The levels in vectors; the C library's log10 and pow one value at
// a time.
template <typename V>
SONIVEX_ALWAYS_INLINE void compute_spread_factors_in(PeaqState& state) {
  const LibraryMath& math = library_math();
  double (*const log10)(double) = math.log10;
  double (*const pow)(double, double) = math.pow;
  for (int k = 0; k < kBands; ++k) {
    alignas(64) double level[kSubSteps];
    for (int m = 0; m < kSubSteps; m += kWidth<V>) {
      const V r = load_vector<V>(&state.re[k][m]);
      const V i = load_vector<V>(&state.im[k][m]);
      store_vector(&level[m], r * r + i * i);
    }
    const double offset = state.slope_offset[k];
    double smoothed = state.spread_state[k];
    // Each sub-step's log10 is called a step ahead, so that its call does
    // not wait for the previous pow and the two overlap.
    double log_level = log10(level[0]);
    for (int m = 0; m < kSubSteps; ++m) {
      const double slope = at_least(offset - 0.2 * (10.0 * log_level), 4.0);
      if (m + 1 < kSubSteps) log_level = log10(level[m + 1]);
      smoothed = kSpreadKeep * smoothed + kSpreadNew * pow(kSpreadBase, slope);
      state.spread[k][m] = smoothed;
    }
    state.spread_state[k] = smoothed;
  }
}

// Upward spreading into the targets t0 .. t0 + Count − 1 of kWidth<V>
// sub-steps.
// chain[k] is source band k's value multiplied by its factor once per target
// above k done so far; each target adds the chains of its sources from band 0
// upward, as the band-by-band definition does.
template <int Count, typename V>
SONIVEX_ALWAYS_INLINE void spread_up_into(int t0, V* chain_re, V* chain_im, const V* factor,
                                          V* up_re, V* up_im) {
  V u_re[Count], u_im[Count];
  for (int j = 0; j < Count; ++j) {
    // Sources from t0 on have not been multiplied yet: their chains still
    // hold the unspread values.
    u_re[j] = chain_re[t0 + j];
    u_im[j] = chain_im[t0 + j];
  }
  for (int k = 0; k < t0; ++k) {
    V p_re = chain_re[k], p_im = chain_im[k];
    const V f = factor[k];
    for (int j = 0; j < Count; ++j) {
      p_re = p_re * f;
      p_im = p_im * f;
      u_re[j] += p_re;
      u_im[j] += p_im;
    }
    chain_re[k] = p_re, chain_im[k] = p_im;
  }
  for (int s = 0; s + 1 < Count; ++s) {
    const int k = t0 + s;
    V p_re = chain_re[k], p_im = chain_im[k];
    const V f = factor[k];
    for (int j = s + 1; j < Count; ++j) {
      p_re = p_re * f;
      p_im = p_im * f;
      u_re[j] += p_re;
      u_im[j] += p_im;
    }
    chain_re[k] = p_re, chain_im[k] = p_im;
  }
  for (int j = 0; j < Count; ++j) {
    up_re[t0 + j] = u_re[j];
    up_im[t0 + j] = u_im[j];
  }
}

// Level-dependent spreading across bands of the kWidth<V> sub-steps from m0
// on (one per lane), then their energies into the window's energy stream.
// Upward, each band leaks into every higher band with its own factor; the
// leaked values come from the unspread bands. Downward, a fixed factor from
// the top band down.
template <typename Transpose>
SONIVEX_ALWAYS_INLINE void spread_sub_steps(PeaqState& state, int m0) {
  using V = typename Transpose::Vector;
  V chain_re[kBands], chain_im[kBands], factor[kBands], up_re[kBands], up_im[kBands];
  for (int k = 0; k < kBands; ++k) {
    chain_re[k] = load_vector<V>(&state.re[k][m0]);
    chain_im[k] = load_vector<V>(&state.im[k][m0]);
    factor[k] = load_vector<V>(&state.spread[k][m0]);
  }
  up_re[0] = chain_re[0];
  up_im[0] = chain_im[0];
  constexpr int kTargets = 4;  // targets per pass over the chains
  int t0 = 1;
  for (; t0 + kTargets <= kBands; t0 += kTargets) {
    spread_up_into<kTargets>(t0, chain_re, chain_im, factor, up_re, up_im);
  }
  static_assert((kBands - 1) % kTargets == 3);
  spread_up_into<3>(t0, chain_re, chain_im, factor, up_re, up_im);

  V spread_re = broadcast_vector<V>(0.0), spread_im = broadcast_vector<V>(0.0);
  V energy[kBands];
  for (int k = kBands - 1; k >= 0; --k) {
    spread_re = spread_re * kDownwardSpread + up_re[k];
    spread_im = spread_im * kDownwardSpread + up_im[k];
    energy[k] = spread_re * spread_re + spread_im * spread_im;
  }
  constexpr int kWide = kWidth<V>;
  for (int k0 = 0; k0 < kBands; k0 += kWide) {
    V rows[kWide], columns[kWide];
    for (int i = 0; i < kWide; ++i) rows[i] = energy[k0 + i];
    Transpose::block(rows, columns);
    for (int j = 0; j < kWide; ++j) {
      store_vector(&state.energy[kWindowCarry + m0 + j][k0], columns[j]);
    }
  }
}

// All sub-steps of the frame, kWidth<V> at a time.
template <typename Transpose>
SONIVEX_ALWAYS_INLINE void spread_all_sub_steps(PeaqState& state) {
  constexpr int kWide = kWidth<typename Transpose::Vector>;
  for (int m0 = 0; m0 < kSubSteps; m0 += kWide) spread_sub_steps<Transpose>(state, m0);
}

}  // namespace mld

#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

#endif  // SONIVEX_MLD_SPREADING_H_
