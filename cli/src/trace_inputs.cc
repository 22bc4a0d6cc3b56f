#include "cli/src/trace_inputs.h"

#include <memory>
#include <variant>

#include "lib/src/tsm/error_pattern_file.h"
#include "lib/src/tsm/jbm_trace.h"
#include "lib/src/tsm/tsm_trace.h"

namespace sonivex {

namespace {

// Converts a side's JBM entries with that side's WAV rate and length.
Result<SharedTsmMapping> jbm_mapping(const std::vector<JbmTraceEntry>& entries, const WavData& wav,
                                     uint32_t frame_size_ms, const char* context) {
  // A JBM trace is in milliseconds and means nothing without a sample rate.
  // The comparison would refuse the file anyway; say so in its words instead
  // of failing on a trace that may well be sound.
  if (wav.sample_rate == 0) {
    return Error{"sample rate of 0 is not supported; currently only 48 kHz is supported"};
  }
  auto converted = jbm_trace_to_mapping(entries, wav.sample_rate, frame_size_ms, wav.len());
  if (auto* error = std::get_if<JbmLengthError>(&converted)) {
    return Error{std::string(context) + " - " + error->text()};
  }
  return SharedTsmMapping(
      std::make_shared<const TsmMapping>(std::get<TsmMapping>(std::move(converted))));
}

}  // namespace

Result<TraceMappings> obtain_mappings(const CliOptions& options, const WavData& ref,
                                      const WavData& cut) {
  TraceMappings mappings;
  if (options.ref_jbm_trace) {
    auto mapping = jbm_mapping(read_jbm_trace(*options.ref_jbm_trace), ref,
                               options.frame_size_ms, "ref trace");
    if (!mapping.ok()) return mapping.error();
    mappings.ref = std::move(mapping).value();
  }
  if (options.cut_jbm_trace) {
    const std::vector<JbmTraceEntry> entries = read_jbm_trace(*options.cut_jbm_trace);
    if (options.cut_jbm_trace_epf) write_error_pattern_file(entries, *options.cut_jbm_trace_epf);
    auto mapping = jbm_mapping(entries, cut, options.frame_size_ms, "cut trace");
    if (!mapping.ok()) return mapping.error();
    mappings.cut = std::move(mapping).value();
  } else if (options.tsm_trace) {
    mappings.cut = std::make_shared<const TsmMapping>(read_tsm_trace(*options.tsm_trace));
  }
  return mappings;
}

}  // namespace sonivex
