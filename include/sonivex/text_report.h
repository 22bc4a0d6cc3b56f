// The human-readable diagnosis sonivex-cli prints when two files are not
// bit-exact: a header naming both files, the length lines, the ignored
// regions and one block per channel (first difference, distortions, MLD).
#ifndef SONIVEX_TEXT_REPORT_H_
#define SONIVEX_TEXT_REPORT_H_

#include <string>

#include "sonivex/export.h"
#include "sonivex/report.h"
#include "sonivex/status.h"

namespace sonivex {

/// The whole text report of `report`, with the file names as they are to
/// appear (sonivex-cli: as typed on the command line). An invariant failure
/// for a report that is not self-consistent (an ignored region that ends
/// before it starts).
SONIVEX_EXPORT Result<std::string> render_text_report(const Report& report, const std::string& ref_name,
                                       const std::string& cut_name);

}  // namespace sonivex

#endif  // SONIVEX_TEXT_REPORT_H_
