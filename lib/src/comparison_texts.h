// The texts sonivex-cli prints or writes for a finished comparison, for the
// bindings (the C interface and the Python module) that hand them out as
// values: the text report, the per-segment table, the CTest measurement line
// and the SVG plot. Every use of the renderers by the bindings goes through
// here.
//
// Contract: `comparison` is a finished comparison made with `options` and
// with its per-segment lists kept (CompareOptions::keep_segment_mld). The
// texts are exactly what sonivex-cli writes for the same inputs and options.
// Nothing is printed; the process is never ended: a renderer's failure (a
// broken invariant) is returned.
#ifndef SONIVEX_LIB_COMPARISON_TEXTS_H_
#define SONIVEX_LIB_COMPARISON_TEXTS_H_

#include <optional>
#include <string>

#include "sonivex/compare.h"
#include "sonivex/status.h"

namespace sonivex {

/// What sonivex-cli prints on standard output without --per-segment,
/// --print-ctest-measurement and --json: the text report for files that
/// differ, nothing for bit-exact files.
/// An invariant failure for a report that contradicts itself.
Result<std::string> comparison_text_report(const CompareOptions& options,
                                           const Comparison& comparison);

/// The --per-segment table: the header, then a row per kept segment; the
/// header alone when the loudness model did not run. An invariant failure
/// for a mapping the table cannot place a segment in.
Result<std::string> comparison_per_segment_table(const Comparison& comparison);

/// The --print-ctest-measurement line.
std::string comparison_ctest_measurement(const Comparison& comparison);

/// The --plot document. A comparison without per-segment values (bit-exact
/// files compared without CompareOptions::evaluate_bit_exact) has no plot:
/// an empty result.
std::optional<std::string> comparison_plot_svg(const CompareOptions& options,
                                               const Comparison& comparison);

}  // namespace sonivex

#endif  // SONIVEX_LIB_COMPARISON_TEXTS_H_
