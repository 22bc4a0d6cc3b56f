// Building the report model (sonivex/report.h) from a set-up comparison and
// its evaluation.
#ifndef SONIVEX_LIB_REPORT_H_
#define SONIVEX_LIB_REPORT_H_

#include "lib/src/evaluation.h"
#include "lib/src/wav_diff.h"
#include "sonivex/report.h"

namespace sonivex {

/// The report of files that differ: lengths, the final ignored regions, each
/// channel's statistics and MLD, the configuration.
Report build_report(const ComparisonSetup& setup, const Evaluation& evaluation);

/// The report of bit-exact files: lengths, both sides' ignored regions (the
/// final ones when the loudness model ran anyway, else the set-up's), the
/// configuration, `bit_exact` true and every channel bit-exact with no
/// further fields.
Report build_bit_exact_report(const ComparisonSetup& setup, const Evaluation* evaluation);

}  // namespace sonivex

#endif  // SONIVEX_LIB_REPORT_H_
