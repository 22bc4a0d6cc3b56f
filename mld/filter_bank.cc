// The plain version of the filter bank, for any CPU: the inputs of a
// sub-step are copied into lanes, then the resonators of eight bands advance
// side by side.
#include "mld/filter_bank.h"
#include "mld/stage_kernels.h"
#include "mld/transpose.h"

#if defined(__GNUC__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

namespace mld {
namespace {

// Copies of the inputs in lanes: band k's samples lie consecutively in the
// stream, each band from its own start.
SONIVEX_ALWAYS_INLINE void copy_inputs(const PeaqState& state, int n0, SubStepInput& in) {
  for (int k = 0; k < kBands; ++k) {
    const double* x_new = state.stream + state.new_start[k] + n0;
    const double* x_old = state.stream + state.old_start[k] + n0;
    for (int j = 0; j < kSubStep; ++j) {
      in.x_new[j][k] = x_new[j];
      in.x_old[j][k] = x_old[j];
    }
  }
}

SONIVEX_ALWAYS_INLINE void advance_sample(BlockStates& s, const FilterBlock& f,
                                          const SubStepInput& in, int j, int lane0) {
  advance_block(s, f, load_lanes(&in.x_new[j][lane0]), load_lanes(&in.x_old[j][lane0]));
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

}  // namespace

void run_filter_bank_baseline(PeaqState& state) {
  SubStepInput in;
  static_assert(kBandBlocks == 5);
  for (int m = 0; m < kSubSteps; ++m) {
    // The read-out of a sub-step sees the states before its first sample.
    read_out_blocks(state, m % kLanes);
    hand_over_read_outs<TransposeByPairs>(state, m);
    // Three blocks' 18 states fit in the registers beside the inputs and
    // temporaries; then the other two.
    copy_inputs(state, m * kSubStep, in);
    advance_three_blocks(state.filters, in, 0);
    advance_two_blocks(state.filters, in, 3);
  }
}

}  // namespace mld
