// Progress of a comparison's loudness model, for callers that show it on
// long files.
#ifndef SONIVEX_PROGRESS_H_
#define SONIVEX_PROGRESS_H_

#include <cstdint>
#include <functional>

namespace sonivex {

enum class LoudnessSide { kRef, kCut };

/// Where the loudness model is about to run: channel `channel` (from 0) of
/// `channels`, on one side.
struct LoudnessStep {
  uint16_t channel = 0;
  uint16_t channels = 0;
  LoudnessSide side = LoudnessSide::kRef;
};

/// Told about each step before it runs, always on the thread that called the
/// comparison, one step at a time, in step order (channel 0 ref, channel 0
/// cut, channel 1 ref, ...). May be empty.
using LoudnessProgress = std::function<void(const LoudnessStep&)>;

}  // namespace sonivex

#endif  // SONIVEX_PROGRESS_H_
