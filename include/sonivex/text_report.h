// The human-readable diagnosis printed when two files are not bit-exact.
#ifndef SONIVEX_CLI_TEXT_REPORT_H_
#define SONIVEX_CLI_TEXT_REPORT_H_

#include <string>

#include "sonivex/report.h"

namespace sonivex {

/// The whole text report: header, length lines, ignored regions, one block
/// per channel. File names appear as typed on the command line.
std::string render_text_report(const Report& report, const std::string& ref_name,
                               const std::string& cut_name);

}  // namespace sonivex

#endif  // SONIVEX_CLI_TEXT_REPORT_H_
