// The per-segment MLD table: one row per 2 ms loudness segment of unscaled
// time, each channel's MLD for it, and where it lies in each time-scaled file.
#ifndef SONIVEX_CLI_PER_SEGMENT_TABLE_H_
#define SONIVEX_CLI_PER_SEGMENT_TABLE_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lib/src/tsm/mapping.h"

namespace sonivex {

/// One side's mapping with its file's sample rate, for the scaled columns.
struct ScaledSide {
  const TsmMapping* mapping = nullptr;
  uint32_t sample_rate = 0;
};

/// The whole table. `segment_mld` holds one list per channel; an absent entry
/// is a segment left out of the evaluation. Rows run until the shortest list
/// ends. A side without a mapping has no scaled columns.
std::string render_per_segment_table(const std::vector<std::vector<std::optional<float>>>& segment_mld,
                                     const ScaledSide& ref, const ScaledSide& cut);

}  // namespace sonivex

#endif  // SONIVEX_CLI_PER_SEGMENT_TABLE_H_
