#include "lib/src/option_rules.h"

namespace sonivex {

std::optional<std::string> option_combination_error(const CompareOptions& options) {
  if (options.tsm_trace && (options.ref_jbm_trace || options.cut_jbm_trace)) {
    return "tsm_trace cannot be used with a JBM trace (ref_jbm_trace, cut_jbm_trace)";
  }
  if (options.ref_jbm_trace && !options.cut_jbm_trace) {
    return "ref_jbm_trace needs cut_jbm_trace";
  }
  if (options.cut_jbm_trace_epf && !options.cut_jbm_trace) {
    return "cut_jbm_trace_epf needs cut_jbm_trace";
  }
  if (options.jobs == 0) return "jobs must be at least 1";
  return std::nullopt;
}

}  // namespace sonivex
