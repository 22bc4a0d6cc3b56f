// Frame processing of the fast loudness model: 1920 samples in, 20 rows of 40
// band loudness values out. All arithmetic is double precision except where a
// value is explicitly rounded to float; the rounding points are part of the
// model's digits. The stages are in their own files (filter_bank*.cc,
// spreading*.cc, smoothing*.cc, loudness.cc); this file strings them together.
#include <cstring>

#include "mld/peaq_stages.h"
#include "mld/peaq_state.h"

namespace mld {
namespace {

void apply_gain(PeaqState& state) {
  double* frame = state.stream + kHistory;
  for (int n = 0; n < kFrameSize; ++n) {
    frame[n] = static_cast<float>(static_cast<double>(state.frames.input[n]) * state.gain);
  }
}

// The last kHistory samples of the stream move to its front for the next
// frame.
void keep_history(PeaqState& state) {
  std::memcpy(state.stream, state.stream + kFrameSize, sizeof(double) * kHistory);
}

}  // namespace

void process_frame(PeaqState& state) {
  apply_gain(state);
  run_filter_bank(state);
  compute_spread_factors(state);
  spread_bands(state);
  smooth_bands(state);
  compute_specific_loudness(state);
  append_rows(state.frames, state.loudness);
  keep_history(state);
}

}  // namespace mld
