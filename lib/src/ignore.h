// The ignore walk: reads one side's ignored regions alongside a signal and
// tells, position by position, whether a sample takes part in the comparison.
#ifndef SONIVEX_LIB_IGNORE_H_
#define SONIVEX_LIB_IGNORE_H_

#include <cstddef>
#include <cstdint>
#include <span>

#include "sonivex/sample_range.h"
#include "sonivex/status.h"

namespace sonivex {

/// A cursor over sorted, disjoint ranges (see check_ranges). Positions must
/// be asked in increasing order (0, 1, 2, ... or with gaps); each answer
/// costs amortised O(1). The ranges are borrowed and must outlive the walk.
class IgnoreWalk {
 public:
  explicit IgnoreWalk(std::span<const SampleRange> ranges) : ranges_(ranges) {}

  /// The walk's precondition: every range starts at or after the end of its
  /// predecessor. An invariant failure "ranges to ignore must be sorted and
  /// non-overlapping" otherwise.
  static Status check_ranges(std::span<const SampleRange> ranges);

  /// True when `position` lies in one of the ranges.
  bool is_ignored(uint64_t position) {
    while (current_ < ranges_.size() && ranges_[current_].end <= position) ++current_;
    return current_ < ranges_.size() && ranges_[current_].start <= position;
  }

  /// After is_ignored(position): the first position after it where the
  /// answer may change (the end of the range it lies in, or the start of
  /// the next one); UINT64_MAX after the last range.
  uint64_t next_change(uint64_t position) const {
    if (current_ == ranges_.size()) return UINT64_MAX;
    const SampleRange& range = ranges_[current_];
    return range.start <= position ? range.end : range.start;
  }

 private:
  std::span<const SampleRange> ranges_;
  size_t current_ = 0;
};

}  // namespace sonivex

#endif  // SONIVEX_LIB_IGNORE_H_
