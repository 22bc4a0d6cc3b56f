/*
 * Checks a CompareOptions for trace-option combinations that cannot run and for a zero thread
 * count, returning the first broken rule as a reported error. validate_compare_options walks
 * kCheckOrder twice: first for conflicts via conflicting_options, then for missing companions via
 * required_option. is_given reads the matching optional field and option_name supplies the message
 * text. The jobs check comes last, so any trace message takes precedence over it.
 */
#include "sonivex/option_rules.h"

#include <string>

namespace sonivex {

namespace {

// The order in which options are checked decides which message wins: with tsm_trace and
// cut_jbm_trace both given, tsm_trace is checked first, so the message names tsm_trace's
// conflicts.
constexpr TraceOption kCheckOrder[] = {TraceOption::kTsmTrace, TraceOption::kRefJbmTrace,
                                       TraceOption::kCutJbmTrace, TraceOption::kCutJbmTraceEpf};
// The JBM traces list the TSM trace back, so the conflict is caught whichever side is given.
constexpr TraceOption kTsmTraceConflicts[] = {TraceOption::kRefJbmTrace,
                                              TraceOption::kCutJbmTrace};
constexpr TraceOption kJbmTraceConflicts[] = {TraceOption::kTsmTrace};

}  // namespace

std::string_view option_name(TraceOption option) {
  switch (option) {
    case TraceOption::kTsmTrace: return "tsm_trace";
    case TraceOption::kRefJbmTrace: return "ref_jbm_trace";
    case TraceOption::kCutJbmTrace: return "cut_jbm_trace";
    case TraceOption::kCutJbmTraceEpf: return "cut_jbm_trace_epf";
  }
  // Reached only for a value outside the enumerators, which yields an empty name.
  return "";
}

bool is_given(const CompareOptions& options, TraceOption option) {
  switch (option) {
    case TraceOption::kTsmTrace: return options.tsm_trace.has_value();
    case TraceOption::kRefJbmTrace: return options.ref_jbm_trace.has_value();
    case TraceOption::kCutJbmTrace: return options.cut_jbm_trace.has_value();
    case TraceOption::kCutJbmTraceEpf: return options.cut_jbm_trace_epf.has_value();
  }
  return false;
}

std::span<const TraceOption> conflicting_options(TraceOption option) {
  switch (option) {
    case TraceOption::kTsmTrace: return kTsmTraceConflicts;
    case TraceOption::kRefJbmTrace:
    case TraceOption::kCutJbmTrace: return kJbmTraceConflicts;
    // The EPF trace conflicts with nothing; its only rule is the companion that required_option
    // names.
    case TraceOption::kCutJbmTraceEpf: break;
  }
  return {};
}

std::optional<TraceOption> required_option(TraceOption option) {
  if (option == TraceOption::kRefJbmTrace || option == TraceOption::kCutJbmTraceEpf) {
    return TraceOption::kCutJbmTrace;
  }
  return std::nullopt;
}

Status validate_compare_options(const CompareOptions& options) {
  for (TraceOption option : kCheckOrder) {
    if (!is_given(options, option)) continue;
    const std::span<const TraceOption> conflicts = conflicting_options(option);
    bool conflict = false;
    // Any one given conflicting option triggers the error, but the message lists every conflict of
    // the option, given or not: tsm_trace with only cut_jbm_trace still reads "tsm_trace cannot be
    // used with ref_jbm_trace or cut_jbm_trace".
    for (TraceOption other : conflicts) conflict = conflict || is_given(options, other);
    if (!conflict) continue;
    std::string text = std::string(option_name(option)) + " cannot be used with ";
    for (size_t i = 0; i < conflicts.size(); ++i) {
      if (i > 0) text += " or ";
      text += option_name(conflicts[i]);
    }
    return Status::reported_error(std::move(text));
  }
  // Companion rules run only once no conflict was found, so tsm_trace with ref_jbm_trace reports
  // the conflict rather than the missing cut_jbm_trace.
  for (TraceOption option : kCheckOrder) {
    const std::optional<TraceOption> required = required_option(option);
    if (is_given(options, option) && required && !is_given(options, *required)) {
      return Status::reported_error(std::string(option_name(option)) + " needs " +
                                    std::string(option_name(*required)));
    }
  }
  if (options.jobs == 0) return Status::reported_error("jobs must be at least 1");
  return Status();
}

}  // namespace sonivex
