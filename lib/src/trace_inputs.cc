#include "lib/src/trace_inputs.h"

#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <variant>

#include "lib/src/check.h"
#include "lib/src/tsm/error_pattern_file.h"
#include "lib/src/tsm/jbm_trace.h"
#include "lib/src/tsm/tsm_trace.h"

namespace sonivex {

namespace {

// Converts a side's JBM entries with that side's WAV rate and length.
// A failure is said to be about the trace (one that does not fit its WAV
// file too), but for a sample rate the comparison refuses: the WAV file's.
Result<SharedTsmMapping> jbm_mapping(const std::vector<JbmTraceEntry>& entries,
                                     const TracedWav& wav, uint32_t frame_size_ms,
                                     const char* context, InputFile trace, InputFile wav_file) {
  // A JBM trace is in milliseconds and means nothing without a sample rate.
  // The comparison would refuse the file anyway; say so in its words instead
  // of failing on a trace that may well be sound.
  if (wav.sample_rate == 0) {
    return Status::reported_error(
               "sample rate of 0 is not supported; currently only 48 kHz is supported")
        .about(wav_file);
  }
  auto converted = jbm_trace_to_mapping(entries, wav.sample_rate, frame_size_ms, wav.len);
  if (!converted.ok()) return converted.status().about(trace);
  if (auto* error = std::get_if<JbmLengthError>(&*converted)) {
    return Status::reported_error(std::string(context) + " - " + error->text()).about(trace);
  }
  return SharedTsmMapping(
      std::make_shared<const TsmMapping>(std::get<TsmMapping>(std::move(*converted))));
}

// What tells the comparison's input observer a trace's bytes: the trace is
// read whole, so its text at once.
std::function<void(std::string_view)> teller(InputObserver* observer, InputFile file) {
  if (observer == nullptr) return {};
  return [observer, file](std::string_view text) {
    observer->bytes(file, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()),
                                                   text.size()));
    observer->end(file);
  };
}

}  // namespace

Result<TraceMappings> obtain_mappings(const CompareOptions& options, const TracedWav& ref,
                                      const TracedWav& cut) {
  TraceMappings mappings;
  if (options.ref_jbm_trace) {
    Result<std::vector<JbmTraceEntry>> entries = read_jbm_trace(
        *options.ref_jbm_trace, teller(options.input_observer, InputFile::kRefJbmTrace));
    if (!entries.ok()) return entries.status().about(InputFile::kRefJbmTrace);
    SONIVEX_ASSIGN_OR_RETURN(mappings.ref,
                             jbm_mapping(*entries, ref, options.frame_size_ms, "ref trace",
                                         InputFile::kRefJbmTrace, InputFile::kRefWav));
  }
  if (options.cut_jbm_trace) {
    Result<std::vector<JbmTraceEntry>> entries = read_jbm_trace(
        *options.cut_jbm_trace, teller(options.input_observer, InputFile::kCutJbmTrace));
    if (!entries.ok()) return entries.status().about(InputFile::kCutJbmTrace);
    if (options.cut_jbm_trace_epf) {
      // An output: no input is at fault.
      SONIVEX_RETURN_IF_ERROR(write_error_pattern_file(*entries, *options.cut_jbm_trace_epf));
    }
    SONIVEX_ASSIGN_OR_RETURN(mappings.cut,
                             jbm_mapping(*entries, cut, options.frame_size_ms, "cut trace",
                                         InputFile::kCutJbmTrace, InputFile::kCutWav));
  } else if (options.tsm_trace) {
    Result<TsmMapping> mapping = read_tsm_trace(
        *options.tsm_trace, teller(options.input_observer, InputFile::kTsmTrace));
    if (!mapping.ok()) return mapping.status().about(InputFile::kTsmTrace);
    mappings.cut = std::make_shared<const TsmMapping>(std::move(*mapping));
  }
  return mappings;
}

}  // namespace sonivex
