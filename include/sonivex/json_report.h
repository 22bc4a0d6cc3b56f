// The JSON document of a comparison, the one sonivex-cli --json writes. The
// README's section "JSON report" describes every field.
#ifndef SONIVEX_JSON_REPORT_H_
#define SONIVEX_JSON_REPORT_H_

#include <functional>
#include <string>
#include <string_view>

#include "sonivex/compare.h"
#include "sonivex/export.h"
#include "sonivex/json_layout.h"
#include "sonivex/status.h"

namespace sonivex {

/// The document of a comparison's outcome, ending with a newline: the full
/// diagnosis of a finished comparison; for a reported error a short document
/// with the files, the message under "error" and the verdict "error" (exit
/// status 1); for a fatal or invariant failure the same with the verdict
/// "fatal" (exit status 101). Fails only on a broken invariant of the writer.
SONIVEX_EXPORT Result<std::string> json_document(const CompareOptions& options,
                                  const Result<Comparison>& outcome,
                                  JsonLayout layout = JsonLayout::kIndented);

/// Where write_json_document puts the document: told its text in pieces, in
/// order. Its first failure ends the writing.
using JsonDocumentSink = std::function<Status(std::string_view)>;

/// json_document handed to `sink` in pieces while it is written, so that the
/// per-segment lists of long files are never one string in memory. Returns
/// the sink's first failure or the writer's.
SONIVEX_EXPORT Status write_json_document(const CompareOptions& options, const Result<Comparison>& outcome,
                           JsonLayout layout, const JsonDocumentSink& sink);

}  // namespace sonivex

#endif  // SONIVEX_JSON_REPORT_H_
