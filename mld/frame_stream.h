// The streaming shell that the fast engine and the straightforward reference
// engine share: the input is assembled into frames of 1920 samples, each frame
// is processed as soon as it is complete, and its 20 rows are appended to the
// output. What processing a frame means is each engine's own arithmetic.
#ifndef SONIVEX_MLD_FRAME_STREAM_H_
#define SONIVEX_MLD_FRAME_STREAM_H_

#include <algorithm>
#include <cstdint>
#include <vector>

#include "mld/peaq_engine.h"

namespace mld {

inline constexpr int kFrameSize = 1920;                               // samples, 40 ms
inline constexpr int kRowsPerFrame = kFrameSize / kPeaqRowSamples;  // 20
static_assert(kFrameSize % kPeaqRowSamples == 0);

/// The input frame being assembled and the rows reported so far.
struct FrameStream {
  float input[kFrameSize] = {};  // the frame being assembled
  int32_t fill = 0;              // fed samples in input, 0 to 1920
  std::vector<double> output;    // row-major, kPeaqBands values per row
  int32_t write_row = 0;         // rows written, including the padding's
  int32_t capacity_rows = 0;
  int32_t row_count = 0;  // rows of fed samples
  int32_t dropped_rows = 0;  // rows forgotten by drop_rows, before output[0]
};

/// Sizes the output for a stream of `total` samples, keeping rows already
/// written; null (and the stream unchanged) when the memory cannot be
/// obtained.
double* reserve_rows(FrameStream& stream, int32_t total);

/// Copies `count` samples into the frame being assembled, calling
/// process_frame() each time the frame is complete.
template <typename ProcessFrame>
void feed_samples(FrameStream& stream, const float* samples, int32_t count,
                  ProcessFrame process_frame) {
  int32_t taken = 0;
  while (taken < count) {
    const int32_t run = std::min(count - taken, kFrameSize - stream.fill);
    std::copy_n(samples + taken, run, stream.input + stream.fill);
    stream.fill += run;
    taken += run;
    if (stream.fill == kFrameSize) process_frame();
  }
}

/// Pads the frame being assembled with zeros and processes it, unless
/// nothing was ever fed.
template <typename ProcessFrame>
void flush_samples(FrameStream& stream, ProcessFrame process_frame) {
  const bool nothing_fed = stream.write_row == 0 && stream.dropped_rows == 0 && stream.fill == 0;
  if (nothing_fed) return;
  std::fill(stream.input + stream.fill, stream.input + kFrameSize, 0.0f);
  process_frame();
}

/// Appends the processed frame's rows (row-major, 20 × 40) and empties the
/// input frame. The very first row of a stream is skipped; rows count only
/// fed samples, one per started 96, so the zero padding of a flushed frame
/// adds none. Allocates only when more was fed than reserved.
void append_rows(FrameStream& stream, const double (*rows)[kPeaqBands]);

/// The rows reported so far and not yet dropped.
PeaqResult stream_result(const FrameStream& stream);

/// Forgets the first `rows` reported rows (all of them when `rows` is
/// larger); the later ones, and the zero padding written beyond them, move to
/// the front. The stream goes on as if nothing was dropped.
void drop_rows(FrameStream& stream, int32_t rows);

}  // namespace mld

#endif  // SONIVEX_MLD_FRAME_STREAM_H_
