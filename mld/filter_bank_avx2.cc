// The AVX2 version of the filter bank: bands run four at a time, half a block
// per 256-bit register. The inputs are staged by 4×4 transposes of the
// stream rather than gathered: AVX2 gathers are slow on many of the CPUs that
// stop at AVX2.
#include <cstring>

#include "mld/filter_bank.h"
#include "mld/stage_kernels.h"
#include "mld/transpose_avx2.h"

// Four- and eight-double vectors pass between always-inlined helpers; no call
// with another ABI is ever made.
#if defined(__GNUC__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

namespace mld {
namespace {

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

// The read-out of all bands, four at a time, into row `row` of out_re,
// out_im.
SONIVEX_ALWAYS_INLINE void read_out_quads(PeaqState& state, int row) {
  for (int q = 0; q < kBands / 4; ++q) {
    read_out(quad_of_bank(state.filters, q), state.ear_weight + 4 * q, &state.out_re[row][4 * q],
             &state.out_im[row][4 * q]);
  }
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
      TransposeQuads::block(rows, columns);
      for (int j = 0; j < 4; ++j) store_vector(&in.x_new[j0 + j][k0], columns[j]);
      for (int i = 0; i < 4; ++i) {
        rows[i] = load_vector<Quad>(state.stream + state.old_start[k0 + i] + n0 + j0);
      }
      TransposeQuads::block(rows, columns);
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

}  // namespace

[[gnu::target("avx2")]] void run_filter_bank_avx2(PeaqState& state) {
  SubStepInput in;
  for (int m = 0; m < kSubSteps; ++m) {
    // The read-out of a sub-step sees the states before its first sample.
    read_out_quads(state, m % kLanes);
    hand_over_read_outs<TransposeQuads>(state, m);
    transpose_inputs(state, m * kSubStep, in);
    for (int q = 0; q < kBands / 4; ++q) advance_quad(state.filters, in, q);
  }
}

}  // namespace mld
