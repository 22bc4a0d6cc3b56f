// The rules on combining the options of a comparison, in one place for every
// caller: sonivex-cli checks its command line with them (in its own words,
// naming its options), sonivex-suite each manifest row, and compare_files and
// compare_samples every CompareOptions before they read anything, so that an
// embedder's invalid combination is reported, never ignored and never taken
// for a broken program.
//
// The rules concern the time-scale traces and the threads:
//   - a TSM trace and a JBM trace (of either side) both describe how the cut
//     file was time-scaled: they cannot be given together;
//   - the reference's JBM trace and the error pattern file are made from the
//     cut side's JBM trace: each needs it;
//   - a comparison runs on at least one thread (`jobs`).
#ifndef SONIVEX_OPTION_RULES_H_
#define SONIVEX_OPTION_RULES_H_

#include <optional>
#include <span>
#include <string_view>

#include "sonivex/compare.h"
#include "sonivex/export.h"
#include "sonivex/status.h"

namespace sonivex {

/// The options the rules govern, in the order they are checked.
enum class TraceOption { kTsmTrace, kRefJbmTrace, kCutJbmTrace, kCutJbmTraceEpf };

/// Its field name in CompareOptions: "tsm_trace", "ref_jbm_trace",
/// "cut_jbm_trace", "cut_jbm_trace_epf".
SONIVEX_EXPORT std::string_view option_name(TraceOption option);

/// Whether `options` gives `option`.
SONIVEX_EXPORT bool is_given(const CompareOptions& options, TraceOption option);

/// The options that cannot be given together with `option`, in check order.
SONIVEX_EXPORT std::span<const TraceOption> conflicting_options(TraceOption option);

/// The option that `option` cannot do without, if any.
SONIVEX_EXPORT std::optional<TraceOption> required_option(TraceOption option);

/// Ok, or the first rule `options` break as a reported error (kind
/// kReportedError) naming the fields: the first given option (in check
/// order) with a given conflicting one, "<option> cannot be used with
/// <conflicts joined by " or ">", e.g. "tsm_trace cannot be used with
/// ref_jbm_trace or cut_jbm_trace"; else the first given option whose
/// required option is absent, "<option> needs <required>"; else for no
/// threads "jobs must be at least 1".
SONIVEX_EXPORT Status validate_compare_options(const CompareOptions& options);

}  // namespace sonivex

#endif  // SONIVEX_OPTION_RULES_H_
