// The JSON document of a comparison, the one sonivex-cli --json writes. The
// README's section "JSON report" describes every field.
#ifndef SONIVEX_JSON_REPORT_H_
#define SONIVEX_JSON_REPORT_H_

#include <string>

#include "sonivex/compare.h"
#include "sonivex/json_layout.h"
#include "sonivex/status.h"

namespace sonivex {

/// The document of a comparison's outcome, ending with a newline: the full
/// diagnosis of a finished comparison; for a reported error a short document
/// with the files, the message under "error" and the verdict "error" (exit
/// status 1); for a fatal or invariant failure the same with the verdict
/// "fatal" (exit status 101). Fails only on a broken invariant of the writer.
Result<std::string> json_document(const CompareOptions& options,
                                  const Result<Comparison>& outcome,
                                  JsonLayout layout = JsonLayout::kIndented);

}  // namespace sonivex

#endif  // SONIVEX_JSON_REPORT_H_
