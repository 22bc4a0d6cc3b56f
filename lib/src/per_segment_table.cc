#include "sonivex/per_segment_table.h"

#include <algorithm>

#include "lib/src/check.h"
#include "lib/src/checked_math.h"
#include "lib/src/tsm/mapping.h"
#include "sonivex_support/number_format.h"

namespace sonivex {

namespace {

// First input sample at or after `micros` µs: micros × rate ÷ 10^6, rounded down.
uint64_t sample_at(uint64_t micros, uint32_t rate) {
  return multiply_divide(micros, rate, 1000000u).low;
}

// Whole milliseconds of output sample `o`: o × 10^6 ÷ rate µs, then ÷ 1000.
uint64_t whole_ms(uint64_t o, uint32_t rate) {
  return multiply_divide(o, 1000000u, rate).low / 1000u;
}

// The mapped position of segment k on one side: the range image of its input
// samples [s0, s1] in milliseconds. The last segment can reach past the
// mapped input (a length that is not a whole number of segments): its last
// input sample is then the mapping's last, so the row ends where the mapped
// signal ends.
Result<std::string> render_scaled_region(uint64_t k, const TsmMapping& mapping, uint32_t rate) {
  SONIVEX_RETURN_IF_ERROR(check(rate != 0, "assertion failed: sample_rate != 0"));
  SONIVEX_RETURN_IF_ERROR(
      check(mapping.len_pre_tsm() > 0, "assertion failed: mapping.len_pre_tsm() > 0"));
  const uint64_t last_input = mapping.len_pre_tsm() - 1;
  const uint64_t t0 = uint64_t{2} * k * 1000;
  const uint64_t t1 = (uint64_t{2} * k + 2) * 1000;
  const uint64_t s0 = std::min(sample_at(t0, rate), last_input);
  const uint64_t end = sample_at(t1, rate);
  const uint64_t s1 = std::min(end > 0 ? end - 1 : 0, last_input);
  const uint64_t o0 = mapping.pre_to_post_tsm(s0)->min;
  const uint64_t o1 = mapping.pre_to_post_tsm(std::max(s0, s1))->max + 1;
  std::string out = ";";
  out.append(std::to_string(whole_ms(o0, rate)));
  out.push_back(';');
  out.append(std::to_string(whole_ms(o1, rate)));
  return out;
}

}  // namespace

std::string render_per_segment_header(size_t channels, const ComparisonDetail& detail) {
  std::string out = "unscaled_region_start_ms;unscaled_region_end_ms";
  for (size_t i = 0; i < channels; ++i) out += ";mld_channel_" + std::to_string(i);
  if (detail.ref_mapping) out += ";scaled_region_ref_start_ms;scaled_region_ref_end_ms";
  if (detail.cut_mapping) out += ";scaled_region_cut_start_ms;scaled_region_cut_end_ms";
  return out + "\n";
}

Result<std::string> render_per_segment_row(uint64_t k, std::span<const std::optional<float>> mld,
                                           const ComparisonDetail& detail) {
  std::string out = std::to_string(2 * k) + ";" + std::to_string(2 * k + 2);
  for (const std::optional<float>& value : mld) {
    out += ';';
    out += value ? format_shortest(*value) : std::string("<ignored>");
  }
  if (detail.ref_mapping) {
    SONIVEX_ASSIGN_OR_RETURN(const std::string region,
                             render_scaled_region(k, *detail.ref_mapping, detail.ref_sample_rate));
    out += region;
  }
  if (detail.cut_mapping) {
    SONIVEX_ASSIGN_OR_RETURN(const std::string region,
                             render_scaled_region(k, *detail.cut_mapping, detail.cut_sample_rate));
    out += region;
  }
  out += '\n';
  return out;
}

void PerSegmentTablePrinter::print(const Result<std::string>& text) {
  if (!status_.ok()) return;
  status_ = text.ok() ? sink_(*text) : text.status();
}

void PerSegmentTablePrinter::begin(uint64_t, uint16_t channels, const ComparisonDetail& detail) {
  detail_ = detail;
  print(render_per_segment_header(channels, detail_));
  begun_ = true;
}

void PerSegmentTablePrinter::segment(uint64_t k, std::span<const std::optional<float>> mld) {
  print(render_per_segment_row(k, mld, detail_));
}

}  // namespace sonivex
