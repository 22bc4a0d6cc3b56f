// The combinations of comparison options that cannot be run, for callers
// that set CompareOptions themselves (the C interface, the Python module):
// the rules sonivex-cli's command line enforces, told in the options' own
// names.
#ifndef SONIVEX_LIB_OPTION_RULES_H_
#define SONIVEX_LIB_OPTION_RULES_H_

#include <optional>
#include <string>

#include "sonivex/compare.h"

namespace sonivex {

/// Why `options` cannot be run, or nothing: a TSM trace with a JBM trace,
/// a reference JBM trace or an error pattern file without the cut JBM
/// trace, no threads.
std::optional<std::string> option_combination_error(const CompareOptions& options);

}  // namespace sonivex

#endif  // SONIVEX_LIB_OPTION_RULES_H_
