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
SONIVEX_ALWAYS_INLINE void advance(Lanes& state_re, Lanes& state_im, const ResonatorLanes& r,
                                   Lanes x_new, Lanes x_old) {
  const Lanes a_re = (state_re + x_new) + r.comb_re * x_old;
  const Lanes a_im = state_im + r.comb_im * x_old;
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
SONIVEX_ALWAYS_INLINE void weighted(const ResonatorLanes& r, Lanes& re, Lanes& im) {
  re = r.weight_re * r.state_re - r.weight_im * r.state_im;
  im = r.weight_re * r.state_im + r.weight_im * r.state_re;
}

// Σ weight_g × state_g over L, then M, then U; then the ear weighting.
SONIVEX_ALWAYS_INLINE void read_out(const FilterBlock& f, const double* ear_weight, double* out_re,
                                    double* out_im) {
  Lanes re, im, g_re, g_im;
  weighted(f.lower, re, im);
  weighted(f.middle, g_re, g_im);
  re = re + g_re;
  im = im + g_im;
  weighted(f.upper, g_re, g_im);
  re = re + g_re;
  im = im + g_im;
  const Lanes w = load_lanes(ear_weight);
  store_lanes(out_re, re * w);
  store_lanes(out_im, im * w);
}

template <Isa isa>
SONIVEX_ALWAYS_INLINE void run_filter_bank_lanes(PeaqState& state) {
  SubStepInput in;
  for (int m = 0; m < kSubSteps; ++m) {
    // The read-out of a sub-step sees the states before its first sample.
    const int row = m % kLanes;
    for (int b = 0; b < kBandBlocks; ++b) {
      const int lane0 = b * kLanes;
      read_out(state.filters[b], state.ear_weight + lane0, &state.out_re[row][lane0],
               &state.out_im[row][lane0]);
    }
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
template <Isa>
SONIVEX_ALWAYS_INLINE void compute_spread_factors_lanes(PeaqState& state) {
  const LibraryMath& math = library_math();
  double (*const log10)(double) = math.log10;
  double (*const pow)(double, double) = math.pow;
  for (int k = 0; k < kBands; ++k) {
    alignas(64) double level[kSubSteps];
    for (int m = 0; m < kSubSteps; m += kLanes) {
      const Lanes r = load_lanes(&state.re[k][m]);
      const Lanes i = load_lanes(&state.im[k][m]);
      store_lanes(&level[m], r * r + i * i);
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


// Upward spreading into the targets t0 .. t0 + Count − 1 of eight sub-steps.
// chain[k] is source band k's value multiplied by its factor once per target
// above k done so far; each target adds the chains of its sources from band 0
// upward, as the band-by-band definition does.
template <int Count>
SONIVEX_ALWAYS_INLINE void spread_up_into(int t0, Lanes* chain_re, Lanes* chain_im,
                                          const Lanes* factor, Lanes* up_re, Lanes* up_im) {
  Lanes u_re[Count], u_im[Count];
  for (int j = 0; j < Count; ++j) {
    // Sources from t0 on have not been multiplied yet: their chains still
    // hold the unspread values.
    u_re[j] = chain_re[t0 + j];
    u_im[j] = chain_im[t0 + j];
  }
  for (int k = 0; k < t0; ++k) {
    Lanes p_re = chain_re[k], p_im = chain_im[k];
    const Lanes f = factor[k];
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
    Lanes p_re = chain_re[k], p_im = chain_im[k];
    const Lanes f = factor[k];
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

// Level-dependent spreading across bands of the eight sub-steps from m0 on
// (one per lane), then their energies into the window's energy stream.
// Upward, each band leaks into every higher band with its own factor; the
// leaked values come from the unspread bands. Downward, a fixed factor from
// the top band down.
template <Isa isa>
SONIVEX_ALWAYS_INLINE void spread_sub_steps(PeaqState& state, int m0) {
  Lanes chain_re[kBands], chain_im[kBands], factor[kBands], up_re[kBands], up_im[kBands];
  for (int k = 0; k < kBands; ++k) {
    chain_re[k] = load_lanes(&state.re[k][m0]);
    chain_im[k] = load_lanes(&state.im[k][m0]);
    factor[k] = load_lanes(&state.spread[k][m0]);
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

  Lanes spread_re = broadcast(0.0), spread_im = broadcast(0.0);
  Lanes energy[kBands];
  for (int k = kBands - 1; k >= 0; --k) {
    spread_re = spread_re * kDownwardSpread + up_re[k];
    spread_im = spread_im * kDownwardSpread + up_im[k];
    energy[k] = spread_re * spread_re + spread_im * spread_im;
  }
  for (int k0 = 0; k0 < kBands; k0 += kLanes) {
    Lanes rows[kLanes], columns[kLanes];
    for (int i = 0; i < kLanes; ++i) rows[i] = energy[k0 + i];
    transpose<isa>(rows, columns);
    for (int j = 0; j < kLanes; ++j) {
      store_lanes(&state.energy[kWindowCarry + m0 + j][k0], columns[j]);
    }
  }
}

template <Isa isa>
SONIVEX_ALWAYS_INLINE void spread_bands_lanes(PeaqState& state) {
  for (int m0 = 0; m0 < kSubSteps; m0 += kLanes) spread_sub_steps<isa>(state, m0);
}

// ---------------------------------------------------------------------------
// Smoothing, internal noise, loudness

// Each step's 24-tap window over the energy stream, newest first; the sum
// runs in a float accumulator (each term formed and added in double, the sum
// rounded back to float). Then the internal noise and the smoothing over time.
template <Isa>
SONIVEX_ALWAYS_INLINE void smooth_bands_lanes(PeaqState& state) {
  Lanes v[kBandBlocks];
  for (int b = 0; b < kBandBlocks; ++b) v[b] = load_lanes(&state.smooth_state[b * kLanes]);
  static_assert(kSteps % 2 == 0);
  for (int t = 0; t < kSteps; t += 2) {
    // history[i] of step t is the energy of sub-step 6t + 5 − i. Two steps
    // and the five blocks of bands run interleaved: each accumulator is a
    // chain of 24 dependent roundings.
    const int newest = kWindowCarry + kSubStepsPerStep * t + kSubStepsPerStep - 1;
    Lanes acc[2][kBandBlocks];
    for (int b = 0; b < kBandBlocks; ++b) acc[0][b] = acc[1][b] = broadcast(0.0);
    for (int i = 0; i < kWindowTaps; ++i) {
      for (int s = 0; s < 2; ++s) {
        const double* energy = state.energy[newest + kSubStepsPerStep * s - i];
        for (int b = 0; b < kBandBlocks; ++b) {
          acc[s][b] =
              round_to_float(acc[s][b] + state.window[i] * load_lanes(energy + b * kLanes));
        }
      }
    }
    for (int s = 0; s < 2; ++s) {
      for (int b = 0; b < kBandBlocks; ++b) {
        const int lane0 = b * kLanes;
        const Lanes excitation =
            acc[s][b] * kWindowScale + load_lanes(&state.internal_noise[lane0]);
        v[b] = v[b] * load_lanes(&state.smooth_a[lane0]) +
               excitation * load_lanes(&state.smooth_b[lane0]);
        store_lanes(&state.loudness[t + s][lane0], v[b]);
      }
    }
  }
  for (int b = 0; b < kBandBlocks; ++b) store_lanes(&state.smooth_state[b * kLanes], v[b]);
  std::memcpy(state.energy[0], state.energy[kSubSteps], sizeof(double) * kWindowCarry * kBands);
}

// x = s·E/E_T + (1 − s); loudness = max(x^0.23 − 1, 0)·c. For 0 ≤ x ≤ 1 the
// C library's x^0.23 is at most 1 (its error stays below one unit in the last
// place of a value below 1), so the loudness is 0 without calling it.
template <Isa>
SONIVEX_ALWAYS_INLINE void compute_specific_loudness_lanes(PeaqState& state) {
  double (*const pow)(double, double) = library_math().pow;
  for (int t = 0; t < kSteps; ++t) {
    alignas(64) double x[kBands];
    for (int b = 0; b < kBandBlocks; ++b) {
      const int lane0 = b * kLanes;
      const Lanes s = load_lanes(&state.threshold_index[lane0]);
      const Lanes e_t = load_lanes(&state.threshold[lane0]);
      const Lanes e = load_lanes(&state.loudness[t][lane0]);
      store_lanes(&x[lane0], (s * e) / e_t + (1.0 - s));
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
  const int32_t skipped = state.write_row == 0 ? 1 : 0;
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
