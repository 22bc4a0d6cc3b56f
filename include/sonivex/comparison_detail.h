// What a finished comparison knows about its two files beyond the report,
// for the renderers that place segments in time (the per-segment table's
// scaled columns, the plot's x axis and shading): each side's sample rate,
// the cut file's length and each side's time-scale mapping.
//
// A caller receives one from Comparison::detail or SegmentObserver::begin and
// hands it on to the renderers (sonivex/per_segment_table.h,
// sonivex/mld_plot.h); it does not build one. The mappings are opaque: the
// library makes them from the JBM and TSM traces and only the library reads
// them.
#ifndef SONIVEX_COMPARISON_DETAIL_H_
#define SONIVEX_COMPARISON_DETAIL_H_

#include <cstdint>
#include <memory>

namespace sonivex {

/// A trace's time-scale mapping between a file's unscaled and scaled
/// samples; opaque outside the library.
class TsmMapping;
using SharedTsmMapping = std::shared_ptr<const TsmMapping>;

struct ComparisonDetail {
  SharedTsmMapping ref_mapping;  // null for an unscaled side
  SharedTsmMapping cut_mapping;  // null for an unscaled side
  uint32_t ref_sample_rate = 0;
  uint32_t cut_sample_rate = 0;
  uint64_t cut_len = 0;  // samples per channel of the cut file
};

}  // namespace sonivex

#endif  // SONIVEX_COMPARISON_DETAIL_H_
