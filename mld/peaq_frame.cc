// Frame processing of the loudness model: 1920 samples in, 20 rows of 40
// band loudness values out. All arithmetic is double precision except where a
// value is explicitly rounded to float; the rounding points are part of the
// model's digits. Bands (and resonators) run side by side in lanes; each lane
// performs exactly the operations of the one-band-at-a-time definition, in the
// same order.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "mld/library_math.h"
#include "mld/peaq_stages.h"
#include "mld/peaq_state.h"

#ifdef SONIVEX_HAS_DISPATCH
#include <immintrin.h>
#endif

// Eight-double vectors pass between always-inlined helpers (see
// mld/peaq_lanes.h); no call with another ABI is ever made.
#if defined(__GNUC__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

namespace mld {
namespace {

// Upward spreading: a band leaks into the next higher one with the factor
// kSpreadBase^slope, smoothed over sub-steps with these weights.
constexpr double kSpreadBase = 0.9218514353475774;
constexpr double kSpreadKeep = 0.0033277839454767255;
constexpr double kSpreadNew = 0.9966722160545233;
// Downward spreading: a fixed 31 dB per band, kSpreadBase^31.
constexpr double kDownwardSpread = 0.08025812752234776;
// 0.9761 / 12: the window's gain is 12, the model's energy scale is 0.9761.
constexpr double kWindowScale = 0.08134166666666666;

// max(v, floor), with a not-a-number v giving floor.
double at_least(double v, double floor) { return v > floor ? v : floor; }

// ---------------------------------------------------------------------------
// Filter bank

// The inputs of all 40 bands for the 16 samples of one sub-step, band-minor:
// x_new[j][k] is band k's x(n − D) and x_old[j][k] its x(n − D − N) at sample
// n = n0 + j.
struct SubStepInput {
  alignas(64) double x_new[kSubStep][kBands];
  alignas(64) double x_old[kSubStep][kBands];
};

// Copies of the inputs in lanes, for the version without gathers.
SONIVEX_ALWAYS_INLINE void gather_inputs(const PeaqState& state, int n0, SubStepInput& in) {
  for (int k = 0; k < kBands; ++k) {
    const double* x_new = state.stream + state.new_start[k] + n0;
    const double* x_old = state.stream + state.old_start[k] + n0;
    for (int j = 0; j < kSubStep; ++j) {
      in.x_new[j][k] = x_new[j];
      in.x_old[j][k] = x_old[j];
    }
  }
}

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

SONIVEX_ALWAYS_INLINE void advance_sample(BlockStates& s, const FilterBlock& f,
                                          const SubStepInput& in, int j, int lane0) {
  const Lanes x_new = load_lanes(&in.x_new[j][lane0]);
  const Lanes x_old = load_lanes(&in.x_old[j][lane0]);
  advance(s.l_re, s.l_im, f.lower, x_new, x_old);
  advance(s.m_re, s.m_im, f.middle, x_new, x_old);
  advance(s.u_re, s.u_im, f.upper, x_new, x_old);
}

// The 16 samples of one sub-step through the resonators of the blocks from
// `b` on (three, then two), interleaved so that their independent recursions
// overlap.
SONIVEX_ALWAYS_INLINE void advance_three_blocks(FilterBlock* f, const SubStepInput& in, int b) {
  BlockStates s0 = load_states(f[b]), s1 = load_states(f[b + 1]), s2 = load_states(f[b + 2]);
  for (int j = 0; j < kSubStep; ++j) {
    advance_sample(s0, f[b], in, j, b * kLanes);
    advance_sample(s1, f[b + 1], in, j, (b + 1) * kLanes);
    advance_sample(s2, f[b + 2], in, j, (b + 2) * kLanes);
  }
  store_states(f[b], s0);
  store_states(f[b + 1], s1);
  store_states(f[b + 2], s2);
}

SONIVEX_ALWAYS_INLINE void advance_two_blocks(FilterBlock* f, const SubStepInput& in, int b) {
  BlockStates s0 = load_states(f[b]), s1 = load_states(f[b + 1]);
  for (int j = 0; j < kSubStep; ++j) {
    advance_sample(s0, f[b], in, j, b * kLanes);
    advance_sample(s1, f[b + 1], in, j, (b + 1) * kLanes);
  }
  store_states(f[b], s0);
  store_states(f[b + 1], s1);
}

#ifdef SONIVEX_HAS_DISPATCH
// With AVX-512 the inputs come straight from the stream by gathers, lane i
// reading stream[n + start[i]]: no staging buffer and no transposes. The
// gathers need the intrinsics' target, so the blocks' loops are functions of
// their own.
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
  advance(s.l_re, s.l_im, f.lower, x_new, x_old);
  advance(s.m_re, s.m_im, f.middle, x_new, x_old);
  advance(s.u_re, s.u_im, f.upper, x_new, x_old);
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
#endif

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

#ifdef SONIVEX_HAS_DISPATCH
// With AVX2, bands run four at a time, half a block per register. The inputs
// are staged by 4×4 transposes of the stream rather than gathered: AVX2
// gathers are slow on many of the CPUs that stop at AVX2.
struct ResonatorQuad {
  Quad state_re, state_im;
  Quad comb_re, comb_im;
  Quad rotation_re, rotation_im;
  Quad weight_re, weight_im;
};

struct FilterQuad {
  ResonatorQuad lower, middle, upper;
};

// Lanes 4h .. 4h + 3 of v.
SONIVEX_ALWAYS_INLINE Quad half_of(const Lanes& v, int h) {
  Quad q;
  std::memcpy(&q, reinterpret_cast<const char*>(&v) + h * sizeof q, sizeof q);
  return q;
}

SONIVEX_ALWAYS_INLINE void set_half(Lanes& v, int h, Quad q) {
  std::memcpy(reinterpret_cast<char*>(&v) + h * sizeof q, &q, sizeof q);
}

SONIVEX_ALWAYS_INLINE ResonatorQuad half_of(const ResonatorLanes& r, int h) {
  return {half_of(r.state_re, h),    half_of(r.state_im, h),    half_of(r.comb_re, h),
          half_of(r.comb_im, h),     half_of(r.rotation_re, h), half_of(r.rotation_im, h),
          half_of(r.weight_re, h),   half_of(r.weight_im, h)};
}

// Bands 4q .. 4q + 3 of the bank.
SONIVEX_ALWAYS_INLINE FilterQuad quad_of_bank(const FilterBlock* f, int q) {
  const FilterBlock& block = f[q / 2];
  return {half_of(block.lower, q % 2), half_of(block.middle, q % 2),
          half_of(block.upper, q % 2)};
}

SONIVEX_ALWAYS_INLINE void store_states(FilterBlock* f, int q, const FilterQuad& s) {
  FilterBlock& block = f[q / 2];
  const int h = q % 2;
  set_half(block.lower.state_re, h, s.lower.state_re);
  set_half(block.lower.state_im, h, s.lower.state_im);
  set_half(block.middle.state_re, h, s.middle.state_re);
  set_half(block.middle.state_im, h, s.middle.state_im);
  set_half(block.upper.state_re, h, s.upper.state_re);
  set_half(block.upper.state_im, h, s.upper.state_im);
}

// The inputs of one sub-step: band k's 16 samples lie consecutively in the
// stream, so each 4 bands × 4 samples piece is one transpose.
SONIVEX_ALWAYS_INLINE void transpose_inputs(const PeaqState& state, int n0, SubStepInput& in) {
  for (int k0 = 0; k0 < kBands; k0 += 4) {
    for (int j0 = 0; j0 < kSubStep; j0 += 4) {
      Quad rows[4], columns[4];
      for (int i = 0; i < 4; ++i) {
        rows[i] = load_vector<Quad>(state.stream + state.new_start[k0 + i] + n0 + j0);
      }
      transpose_quads(rows, columns);
      for (int j = 0; j < 4; ++j) store_vector(&in.x_new[j0 + j][k0], columns[j]);
      for (int i = 0; i < 4; ++i) {
        rows[i] = load_vector<Quad>(state.stream + state.old_start[k0 + i] + n0 + j0);
      }
      transpose_quads(rows, columns);
      for (int j = 0; j < 4; ++j) store_vector(&in.x_old[j0 + j][k0], columns[j]);
    }
  }
}

// The 16 samples of one sub-step through the three resonators of bands
// 4q .. 4q + 3. Their three recursions overlap enough to keep the arithmetic
// busy; interleaving a second group crowds AVX2's 16 registers and ran slower.
SONIVEX_ALWAYS_INLINE void advance_quad(FilterBlock* f, const SubStepInput& in, int q) {
  FilterQuad s = quad_of_bank(f, q);
  for (int j = 0; j < kSubStep; ++j) {
    const Quad x_new = load_vector<Quad>(&in.x_new[j][4 * q]);
    const Quad x_old = load_vector<Quad>(&in.x_old[j][4 * q]);
    advance(s.lower.state_re, s.lower.state_im, s.lower, x_new, x_old);
    advance(s.middle.state_re, s.middle.state_im, s.middle, x_new, x_old);
    advance(s.upper.state_re, s.upper.state_im, s.upper, x_new, x_old);
  }
  store_states(f, q, s);
}
#endif

// The read-out of all bands into row `row` of out_re, out_im.
template <Isa isa>
SONIVEX_ALWAYS_INLINE void read_out_bank(PeaqState& state, int row) {
#ifdef SONIVEX_HAS_DISPATCH
  if constexpr (isa == Isa::kAvx2) {
    for (int q = 0; q < kBands / 4; ++q) {
      read_out(quad_of_bank(state.filters, q), state.ear_weight + 4 * q,
               &state.out_re[row][4 * q], &state.out_im[row][4 * q]);
    }
    return;
  }
#endif
  for (int b = 0; b < kBandBlocks; ++b) {
    const int lane0 = b * kLanes;
    read_out(state.filters[b], state.ear_weight + lane0, &state.out_re[row][lane0],
             &state.out_im[row][lane0]);
  }
}

template <Isa isa>
SONIVEX_ALWAYS_INLINE void run_filter_bank_lanes(PeaqState& state) {
  SubStepInput in;
  for (int m = 0; m < kSubSteps; ++m) {
    // The read-out of a sub-step sees the states before its first sample.
    const int row = m % kLanes;
    read_out_bank<isa>(state, row);
    if (row == kLanes - 1) {
      const int m0 = m - row;
      transpose_matrix<isa>(&state.out_re[0][0], kLanes, kBands, kBands, &state.re[0][m0],
                            kSubSteps);
      transpose_matrix<isa>(&state.out_im[0][0], kLanes, kBands, kBands, &state.im[0][m0],
                            kSubSteps);
    }
    static_assert(kBandBlocks == 5);
#ifdef SONIVEX_HAS_DISPATCH
    // Two blocks' 12 states stay in registers beside their four gather
    // offsets, the inputs and temporaries; with three, GCC spills states.
    if constexpr (isa == Isa::kAvx512) {
      advance_two_blocks_gathered(state, m * kSubStep, 0);
      advance_two_blocks_gathered(state, m * kSubStep, 2);
      advance_one_block_gathered(state, m * kSubStep, 4);
      continue;
    }
    if constexpr (isa == Isa::kAvx2) {
      transpose_inputs(state, m * kSubStep, in);
      for (int q = 0; q < kBands / 4; ++q) advance_quad(state.filters, in, q);
      continue;
    }
#endif
    // Three blocks' 18 states fit in the registers beside the inputs and
    // temporaries; then the other two.
    gather_inputs(state, m * kSubStep, in);
    advance_three_blocks(state.filters, in, 0);
    advance_two_blocks(state.filters, in, 3);
  }
}

// ---------------------------------------------------------------------------
// Spreading

// The upward-spreading factor of every band and sub-step: kSpreadBase^slope
// with a slope that falls with the band's level, smoothed over the sub-steps
// in order. The levels in lanes; the C library's log10 and pow one value at a
// time.
template <Isa isa>
SONIVEX_ALWAYS_INLINE void compute_spread_factors_lanes(PeaqState& state) {
  using V = LanesFor<isa>;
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
template <Isa isa>
SONIVEX_ALWAYS_INLINE void spread_sub_steps(PeaqState& state, int m0) {
  using V = LanesFor<isa>;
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
    transpose<isa>(rows, columns);
    for (int j = 0; j < kWide; ++j) {
      store_vector(&state.energy[kWindowCarry + m0 + j][k0], columns[j]);
    }
  }
}

template <Isa isa>
SONIVEX_ALWAYS_INLINE void spread_bands_lanes(PeaqState& state) {
  for (int m0 = 0; m0 < kSubSteps; m0 += kWidth<LanesFor<isa>>) spread_sub_steps<isa>(state, m0);
}

// ---------------------------------------------------------------------------
// Smoothing, internal noise, loudness

// Each step's 24-tap window over the energy stream, newest first; the sum
// runs in a float accumulator (each term formed and added in double, the sum
// rounded back to float). Then the internal noise and the smoothing over time.
template <Isa isa>
SONIVEX_ALWAYS_INLINE void smooth_bands_lanes(PeaqState& state) {
  using V = LanesFor<isa>;
  constexpr int kWide = kWidth<V>;
  constexpr int kBlocks = kBands / kWide;
  // Steps whose window sums run interleaved: two with eight-wide blocks (ten
  // accumulators), one with four-wide ones, whose ten blocks fill the
  // registers already.
  constexpr int kTogether = kWide == 8 ? 2 : 1;
  static_assert(kSteps % kTogether == 0);
  V v[kBlocks];
  for (int b = 0; b < kBlocks; ++b) v[b] = load_vector<V>(&state.smooth_state[b * kWide]);
  for (int t = 0; t < kSteps; t += kTogether) {
    // history[i] of step t is the energy of sub-step 6t + 5 − i. The steps
    // and blocks of bands run interleaved: each accumulator is a chain of 24
    // dependent roundings.
    const int newest = kWindowCarry + kSubStepsPerStep * t + kSubStepsPerStep - 1;
    V acc[kTogether][kBlocks];
    for (int s = 0; s < kTogether; ++s) {
      for (int b = 0; b < kBlocks; ++b) acc[s][b] = broadcast_vector<V>(0.0);
    }
    for (int i = 0; i < kWindowTaps; ++i) {
      for (int s = 0; s < kTogether; ++s) {
        const double* energy = state.energy[newest + kSubStepsPerStep * s - i];
        for (int b = 0; b < kBlocks; ++b) {
          acc[s][b] =
              round_to_float(acc[s][b] + state.window[i] * load_vector<V>(energy + b * kWide));
        }
      }
    }
    for (int s = 0; s < kTogether; ++s) {
      for (int b = 0; b < kBlocks; ++b) {
        const int lane0 = b * kWide;
        const V excitation =
            acc[s][b] * kWindowScale + load_vector<V>(&state.internal_noise[lane0]);
        v[b] = v[b] * load_vector<V>(&state.smooth_a[lane0]) +
               excitation * load_vector<V>(&state.smooth_b[lane0]);
        store_vector(&state.loudness[t + s][lane0], v[b]);
      }
    }
  }
  for (int b = 0; b < kBlocks; ++b) store_vector(&state.smooth_state[b * kWide], v[b]);
  std::memcpy(state.energy[0], state.energy[kSubSteps], sizeof(double) * kWindowCarry * kBands);
}

// x = s·E/E_T + (1 − s); loudness = max(x^0.23 − 1, 0)·c. For 0 ≤ x ≤ 1 the
// C library's x^0.23 is at most 1 (its error stays below one unit in the last
// place of a value below 1), so the loudness is 0 without calling it.
template <Isa isa>
SONIVEX_ALWAYS_INLINE void compute_specific_loudness_lanes(PeaqState& state) {
  using V = LanesFor<isa>;
  double (*const pow)(double, double) = library_math().pow;
  for (int t = 0; t < kSteps; ++t) {
    alignas(64) double x[kBands];
    for (int lane0 = 0; lane0 < kBands; lane0 += kWidth<V>) {
      const V s = load_vector<V>(&state.threshold_index[lane0]);
      const V e_t = load_vector<V>(&state.threshold[lane0]);
      const V e = load_vector<V>(&state.loudness[t][lane0]);
      store_vector(&x[lane0], (s * e) / e_t + (1.0 - s));
    }
    for (int k = 0; k < kBands; ++k) {
      const bool below_one = x[k] >= 0.0 && x[k] <= 1.0;
      const double y = below_one ? 0.0 : at_least(pow(x[k], 0.23) - 1.0, 0.0);
      state.loudness[t][k] = y * state.loudness_scale[k];
    }
  }
}


void apply_gain(PeaqState& state) {
  double* frame = state.stream + kHistory;
  for (int n = 0; n < kFrameSize; ++n) {
    frame[n] = static_cast<float>(static_cast<double>(state.input[n]) * state.gain);
  }
}

// The very first step of a stream is dropped. Rows count only fed samples,
// one per started 96, so the zero padding of a flushed frame adds none.
void append_rows(PeaqState& state) {
  const int32_t skipped = state.write_row == 0 && state.dropped_rows == 0 ? 1 : 0;
  const int32_t rows_written = kSteps - skipped;
  if (state.write_row + rows_written > state.capacity_rows) {
    // Only when more was fed than reserved.
    state.capacity_rows = std::max(state.write_row + rows_written, 2 * state.capacity_rows);
    state.output.resize(static_cast<size_t>(state.capacity_rows) * kBands);
  }
  std::memcpy(&state.output[static_cast<size_t>(state.write_row) * kBands],
              state.loudness[skipped], sizeof(double) * kBands * rows_written);
  state.write_row += rows_written;
  state.row_count += (state.fill + kStep - 1) / kStep - skipped;
  state.fill = 0;
}

// The last kHistory samples of the stream move to its front for the next
// frame.
void keep_history(PeaqState& state) {
  std::memcpy(state.stream, state.stream + kFrameSize, sizeof(double) * kHistory);
}

Isa best_instruction_set() {
#ifdef SONIVEX_HAS_DISPATCH
  if (__builtin_cpu_supports("avx512f")) return Isa::kAvx512;
  if (__builtin_cpu_supports("avx2")) return Isa::kAvx2;
#endif
  return Isa::kBaseline;
}

std::atomic<Isa>& stage_isa() {
  static std::atomic<Isa> isa{best_instruction_set()};
  return isa;
}

}  // namespace

Isa stage_instruction_set() { return stage_isa().load(std::memory_order_relaxed); }

Isa limit_instruction_set(Isa isa) {
  const Isa used = std::min(isa, best_instruction_set());
  stage_isa().store(used, std::memory_order_relaxed);
  return used;
}

SONIVEX_DISPATCH(run_filter_bank)
SONIVEX_DISPATCH(compute_spread_factors)
SONIVEX_DISPATCH(spread_bands)
SONIVEX_DISPATCH(smooth_bands)
SONIVEX_DISPATCH(compute_specific_loudness)

void process_frame(PeaqState& state) {
  apply_gain(state);
  run_filter_bank(state);
  compute_spread_factors(state);
  spread_bands(state);
  smooth_bands(state);
  compute_specific_loudness(state);
  append_rows(state);
  keep_history(state);
}

}  // namespace mld
