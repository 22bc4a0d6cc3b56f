#include "sonivex/json_report.h"

#include "lib/src/json_report.h"

namespace sonivex {

namespace {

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

Result<std::string> json_document(const CompareOptions& options,
                                  const Result<Comparison>& outcome, JsonLayout layout) {
  if (!outcome.ok()) {
    const Status status = outcome.status();
    const bool reported = status.kind() == StatusKind::kReportedError;
    return render_json_failure(options.ref_wav, options.cut_wav, status.message(),
                               reported ? "error" : "fatal", reported ? 1 : kFatalExitStatus,
                               layout);
  }
  const Comparison& comparison = *outcome;
  JsonReportInput input;
  input.ref_name = options.ref_wav;
  input.cut_name = options.cut_wav;
  input.frame_size_ms = options.frame_size_ms;
  input.mld_max = options.mld_max;
  input.report = &comparison.report;
  if (comparison.loudness_evaluated) {
    for (const auto& list : comparison.segment_mld) input.segment_mld.emplace_back(list);
  }
  input.verdict = JsonVerdict{accepted_by_name(comparison.accepted_by), comparison.exit_status};
  input.layout = layout;
  return render_json_report(input);
}

}  // namespace sonivex
