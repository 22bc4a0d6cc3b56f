#include "lib/src/ignore.h"

#include "lib/src/fatal.h"

namespace sonivex {

void IgnoreWalk::advance() {
  const uint64_t left_end = ranges_[current_].end;
  ++current_;
  if (current_ < ranges_.size()) {
    check(ranges_[current_].start >= left_end,
          "ranges to ignore must be sorted and non-overlapping");
  }
}

}  // namespace sonivex
