// One side's ignored regions: stretches of the signal, in per-channel sample
// positions of the file, that take no part in the sample comparison.
#ifndef SONIVEX_LIB_RANGE_TRACKER_H_
#define SONIVEX_LIB_RANGE_TRACKER_H_

#include <cstdint>
#include <vector>

#include "lib/src/tsm/mapping.h"

namespace sonivex {

/// Sorted, disjoint, non-touching, non-empty half-open ranges.
class RangeTracker {
 public:
  /// Unites [start, end) with the stored ranges, merging every range it
  /// overlaps or touches. An empty or reversed range changes nothing.
  void add(uint64_t start, uint64_t end);

  const std::vector<SampleRange>& ranges() const { return ranges_; }

 private:
  std::vector<SampleRange> ranges_;
};

}  // namespace sonivex

#endif  // SONIVEX_LIB_RANGE_TRACKER_H_
