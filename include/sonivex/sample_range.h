// A half-open range [start, end) of per-channel sample indices, counted from
// 0: the currency of ignored regions, MLD locations and mappings.
#ifndef SONIVEX_SAMPLE_RANGE_H_
#define SONIVEX_SAMPLE_RANGE_H_

#include <cstdint>

namespace sonivex {

struct SampleRange {
  uint64_t start = 0;
  uint64_t end = 0;

  bool is_empty() const { return end <= start; }
  uint64_t len() const { return end > start ? end - start : 0; }
  bool operator==(const SampleRange&) const = default;
};

}  // namespace sonivex

#endif  // SONIVEX_SAMPLE_RANGE_H_
