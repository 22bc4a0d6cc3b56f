/*
 * Checks the walk's precondition by comparing each range's start with its predecessor's end, so
 * ranges that only touch pass.
 */
#include "lib/src/ignore.h"

#include "lib/src/check.h"

namespace sonivex {

Status IgnoreWalk::check_ranges(std::span<const SampleRange> ranges) {
  for (size_t i = 1; i < ranges.size(); ++i) {
    SONIVEX_RETURN_IF_ERROR(check(ranges[i].start >= ranges[i - 1].end,
                                  "ranges to ignore must be sorted and non-overlapping"));
  }
  return Status();
}

}  // namespace sonivex
