// The per-segment MLD table: one row per 2 ms loudness segment of unscaled
// time, each channel's MLD for it, and where it lies in each time-scaled file.
#ifndef SONIVEX_CLI_PER_SEGMENT_TABLE_H_
#define SONIVEX_CLI_PER_SEGMENT_TABLE_H_

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "lib/src/tsm/mapping.h"
#include "sonivex/segment_observer.h"

namespace sonivex {

/// One side's mapping with its file's sample rate, for the scaled columns.
struct ScaledSide {
  const TsmMapping* mapping = nullptr;
  uint32_t sample_rate = 0;
};

/// The header line, for `channels` channels.
std::string render_per_segment_header(size_t channels, const ScaledSide& ref,
                                      const ScaledSide& cut);

/// The row of segment k: its MLD in each channel, absent where skipped.
std::string render_per_segment_row(uint32_t k, std::span<const std::optional<float>> mld,
                                   const ScaledSide& ref, const ScaledSide& cut);

/// Prints the table on standard output as the comparison tells its
/// segments: the header at the start, each row as soon as it is known, so
/// that the table of a long file takes no memory.
class PerSegmentTablePrinter : public SegmentObserver {
 public:
  void begin(uint64_t segments, uint16_t channels, const ComparisonDetail& detail) override;
  void segment(uint64_t k, std::span<const std::optional<float>> mld) override;
  /// The header was printed.
  bool begun() const { return begun_; }

 private:
  ScaledSide ref_;
  ScaledSide cut_;
  bool begun_ = false;
};

}  // namespace sonivex

#endif  // SONIVEX_CLI_PER_SEGMENT_TABLE_H_
