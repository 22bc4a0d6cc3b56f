// The part of a finished comparison that only the library's renderers read:
// each side's time-scale mapping, sample rate and length.
#ifndef SONIVEX_LIB_COMPARISON_DETAIL_H_
#define SONIVEX_LIB_COMPARISON_DETAIL_H_

#include <cstdint>

#include "lib/src/tsm/mapping.h"
#include "sonivex/compare.h"
#include "sonivex/segment_observer.h"

namespace sonivex {

struct ComparisonDetail {
  SharedTsmMapping ref_mapping;  // null for an unscaled side
  SharedTsmMapping cut_mapping;
  uint32_t ref_sample_rate = 0;
  uint32_t cut_sample_rate = 0;
  uint64_t cut_len = 0;  // samples per channel of the cut file
};

}  // namespace sonivex

#endif  // SONIVEX_LIB_COMPARISON_DETAIL_H_
