// The per-segment MLD table: one row per 2 ms loudness segment of unscaled
// time, each channel's MLD for it, and where it lies in each time-scaled file
// (the scaled columns appear for a side with a mapping only).
#ifndef SONIVEX_PER_SEGMENT_TABLE_H_
#define SONIVEX_PER_SEGMENT_TABLE_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "sonivex/comparison_detail.h"
#include "sonivex/export.h"
#include "sonivex/segment_observer.h"
#include "sonivex/status.h"

namespace sonivex {

/// The header line, for `channels` channels of the comparison `detail`
/// describes.
SONIVEX_EXPORT std::string render_per_segment_header(size_t channels, const ComparisonDetail& detail);

/// The row of segment k: its MLD in each channel, absent where skipped. An
/// invariant failure when a scaled side has no sample rate or an empty
/// mapping.
SONIVEX_EXPORT Result<std::string> render_per_segment_row(uint64_t k, std::span<const std::optional<float>> mld,
                                           const ComparisonDetail& detail);

/// Where a printer's text goes, piece by piece in order; its first failure
/// ends the printing.
using TextSink = std::function<Status(std::string_view)>;

/// Prints the table as the comparison tells its segments: the header at the
/// start, each row as soon as it is known, so that the table of a long file
/// takes no memory. Use it as CompareOptions::segment_observer; after the
/// comparison, status() says whether everything was printed.
class SONIVEX_EXPORT PerSegmentTablePrinter : public SegmentObserver {
 public:
  explicit PerSegmentTablePrinter(TextSink sink) : sink_(std::move(sink)) {}

  void begin(uint64_t segments, uint16_t channels, const ComparisonDetail& detail) override;
  void segment(uint64_t k, std::span<const std::optional<float>> mld) override;
  /// The header was printed.
  bool begun() const { return begun_; }
  /// The first failure, of a row or of the sink; nothing is printed after it.
  const Status& status() const { return status_; }

 private:
  void print(const Result<std::string>& text);

  TextSink sink_;
  ComparisonDetail detail_;
  bool begun_ = false;
  Status status_;
};

}  // namespace sonivex

#endif  // SONIVEX_PER_SEGMENT_TABLE_H_
