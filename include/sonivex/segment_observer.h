// Each segment's MLD as soon as the comparison knows it, for callers that
// print or draw the per-segment values of long files without keeping them.
#ifndef SONIVEX_SEGMENT_OBSERVER_H_
#define SONIVEX_SEGMENT_OBSERVER_H_

#include <cstdint>
#include <optional>
#include <span>

#include "sonivex/comparison_detail.h"
#include "sonivex/export.h"

namespace sonivex {

/// Told about the loudness model's segments of a comparison, always on the
/// thread that called the comparison. Nothing is told unless the loudness
/// model runs (see CompareOptions::evaluate_bit_exact); then begin() comes
/// once, after every check that could refuse the comparison, followed by
/// segment() for k = 0, 1, ... in order. Only a file that cannot be read
/// again while it is compared (changed or failing on disk) can still end
/// the comparison with a failure after that.
class SONIVEX_EXPORT SegmentObserver {
 public:
  virtual ~SegmentObserver() = default;

  /// `segments` segments of `channels` channels follow. `detail` lives until
  /// the comparison returns.
  virtual void begin(uint64_t segments, uint16_t channels, const ComparisonDetail& detail) = 0;

  /// Segment k's MLD in each channel, in channel order; absent where the
  /// segment was skipped. The span lives until the call returns.
  virtual void segment(uint64_t k, std::span<const std::optional<float>> mld) = 0;
};

}  // namespace sonivex

#endif  // SONIVEX_SEGMENT_OBSERVER_H_
