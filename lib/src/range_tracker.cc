#include "lib/src/range_tracker.h"

#include <algorithm>

namespace sonivex {

namespace {

// Index of the first stored range whose end is at or after `pos`: the range
// that contains `pos` (its end included, so touching counts), or else the
// insertion index. Bisection over the sorted list.
size_t first_reaching(const std::vector<SampleRange>& ranges, uint64_t pos) {
  auto it = std::lower_bound(ranges.begin(), ranges.end(), pos,
                             [](const SampleRange& r, uint64_t p) { return r.end < p; });
  return static_cast<size_t>(it - ranges.begin());
}

// One past the index of the last stored range whose start is at or before
// `pos` (touching counts).
size_t past_last_starting(const std::vector<SampleRange>& ranges, uint64_t pos) {
  auto it = std::upper_bound(ranges.begin(), ranges.end(), pos,
                             [](uint64_t p, const SampleRange& r) { return p < r.start; });
  return static_cast<size_t>(it - ranges.begin());
}

}  // namespace

void RangeTracker::add(uint64_t start, uint64_t end) {
  if (end <= start) return;
  const size_t first = first_reaching(ranges_, start);
  const size_t last = past_last_starting(ranges_, end);
  if (first >= last) {
    ranges_.insert(ranges_.begin() + static_cast<std::ptrdiff_t>(first), SampleRange{start, end});
    return;
  }
  // Ranges [first, last) overlap or touch the new one: replace them by their union.
  SampleRange merged{std::min(start, ranges_[first].start), std::max(end, ranges_[last - 1].end)};
  ranges_[first] = merged;
  ranges_.erase(ranges_.begin() + static_cast<std::ptrdiff_t>(first) + 1,
                ranges_.begin() + static_cast<std::ptrdiff_t>(last));
}

}  // namespace sonivex
