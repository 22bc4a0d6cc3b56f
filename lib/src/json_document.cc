/*
 * Turns a comparison outcome into its JSON document, either returned whole or handed to a sink. A
 * failed outcome gives the failure document: the status kind chooses its verdict and exit status,
 * and a fault names the input file the status points at. A successful outcome is copied into a
 * JsonReportInput that borrows the options' names and the comparison's report, lists and bands,
 * then rendered by render_json_report.
 */
#include "sonivex/json_report.h"

#include <optional>

#include "lib/src/check.h"
#include "lib/src/json_report.h"

namespace sonivex {

namespace {

// kNone gives an empty string, which write_verdict turns into a null accepted_by.
std::string accepted_by_name(Acceptance acceptance) {
  switch (acceptance) {
    case Acceptance::kMldMax: return "mld_max";
    case Acceptance::kNoFail: return "no_fail";
    case Acceptance::kNone: break;
  }
  return "";
}

constexpr int kFatalExitStatus = 101;

}  // namespace

namespace {

// The file a failure is about, as the options name it; nothing when the
// failure is no one file's or the options name no such file.
std::optional<JsonFault> fault_of(const CompareOptions& options, const Status& status) {
  const std::optional<InputFile> input = status.input();
  if (!input) return std::nullopt;
  const std::string_view side = is_ref_side(*input) ? "ref" : "cut";
  switch (*input) {
    case InputFile::kRefWav: return JsonFault{side, "wav", options.ref_wav};
    case InputFile::kCutWav: return JsonFault{side, "wav", options.cut_wav};
    // Trace paths are optional in the options; if the one the status names was not given, no fault
    // is written.
    case InputFile::kRefJbmTrace:
      if (options.ref_jbm_trace) return JsonFault{side, "jbm_trace", *options.ref_jbm_trace};
      break;
    case InputFile::kCutJbmTrace:
      if (options.cut_jbm_trace) return JsonFault{side, "jbm_trace", *options.cut_jbm_trace};
      break;
    case InputFile::kTsmTrace:
      if (options.tsm_trace) return JsonFault{side, "tsm_trace", *options.tsm_trace};
      break;
  }
  return std::nullopt;
}

Result<std::string> failure_document(const CompareOptions& options, const Status& status,
                                     JsonLayout layout) {
  // Only a reported error gives result error and exit status 1; any other status kind is fatal
  // with 101.
  const bool reported = status.kind() == StatusKind::kReportedError;
  const std::optional<JsonFault> fault = fault_of(options, status);
  return render_json_failure(options.ref_wav, options.cut_wav, status.message(),
                             reported ? "error" : "fatal", reported ? 1 : kFatalExitStatus,
                             layout, fault ? &*fault : nullptr);
}

JsonReportInput report_input(const CompareOptions& options, const Comparison& comparison,
                             JsonLayout layout) {
  JsonReportInput input;
  input.ref_name = options.ref_wav;
  input.cut_name = options.cut_wav;
  input.frame_size_ms = options.frame_size_ms;
  input.mld_max = options.mld_max;
  input.report = &comparison.report;
  // Segment lists and band figures go in only when loudness was evaluated. The lists are held by
  // reference, so the input must not outlive the comparison.
  if (comparison.loudness_evaluated) {
    for (const SegmentMldList& list : comparison.segment_mld) input.segment_mld.emplace_back(list);
  }
  if (comparison.loudness_evaluated && comparison.bands) input.bands = &*comparison.bands;
  input.verdict = JsonVerdict{accepted_by_name(comparison.accepted_by), comparison.exit_status};
  input.layout = layout;
  return input;
}

}  // namespace

Result<std::string> json_document(const CompareOptions& options,
                                  const Result<Comparison>& outcome, JsonLayout layout) {
  if (!outcome.ok()) return failure_document(options, outcome.status(), layout);
  return render_json_report(report_input(options, *outcome, layout));
}

Status write_json_document(const CompareOptions& options, const Result<Comparison>& outcome,
                           JsonLayout layout, const JsonDocumentSink& sink) {
  // A failure document is built whole and passed to the sink in one call.
  if (!outcome.ok()) {
    SONIVEX_ASSIGN_OR_RETURN(const std::string document,
                             failure_document(options, outcome.status(), layout));
    return sink(document);
  }
  return render_json_report(report_input(options, *outcome, layout), sink);
}

}  // namespace sonivex
