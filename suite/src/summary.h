// What the suite prints on standard output: one line per row, then the
// totals, all tab-separated (no tab can be part of an id: the manifest is
// tab-separated):
//   row<TAB>ID<TAB>VERDICT<TAB>MLD<TAB>THRESHOLD<TAB>SECONDS
//   totals<TAB>pairs=P<TAB>bit_exact=B<TAB>accepted=A<TAB>failed=F<TAB>errors=E<TAB>wall=W
// VERDICT is bit_exact, accepted, differ, error or fatal; MLD the overall MLD
// as the JSON document writes it ("-" when the pair could not be compared);
// THRESHOLD the row's MLD threshold ("-" without one); SECONDS and W with
// three decimals. failed counts "differ" rows, errors "error" and "fatal".
// An "error" or "fatal" row goes on with the file at fault:
//   ...<TAB>SECONDS<TAB>SIDE<TAB>PATH             SIDE ref or cut
//   ...<TAB>SECONDS<TAB>pair<TAB>REF<TAB>CUT      files that do not fit each other
#ifndef SONIVEX_SUITE_SUMMARY_H_
#define SONIVEX_SUITE_SUMMARY_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "row_record.h"

namespace sonivex::suite {

struct Totals {
  uint64_t pairs = 0;
  uint64_t bit_exact = 0;
  uint64_t accepted = 0;
  uint64_t failed = 0;
  uint64_t errors = 0;
  double seconds = 0.0;  // sum of the rows' seconds

  void add(const RowRecord& record);
  /// 0 when every row is bit-exact or accepted, else 1.
  int exit_status() const { return failed + errors == 0 ? 0 : 1; }
};

std::string row_line(const RowRecord& record);

/// The files at fault of an "error" or "fatal" row, for people:
/// `cut "<path>"`, `ref "<path>"`, or `ref "<path>" and cut "<path>"`;
/// empty when the row names none.
std::string fault_text(const RowRecord& record);
std::string totals_line(const Totals& totals, double wall_seconds);

/// Seconds with three decimals.
std::string seconds_text(double seconds);

/// The file name of a row's plot in the --html folder:
/// <row, zero-padded to the width of the row count>-<id with every byte
/// other than A-Z a-z 0-9 . _ - as "_", at most 80 bytes>.svg
std::string plot_file_name(const RowRecord& record);

/// Whether `name` is of the form plot_file_name gives: digits, "-", at most
/// 80 bytes of A-Z a-z 0-9 . _ -, ".svg".
bool is_plot_file_name(std::string_view name);

enum class ExcerptSide { kRef, kCut };

/// The file names of a failing row's excerpts in the --html folder: the plot's
/// name with ".ref.wav" or ".cut.wav" for ".svg".
std::string excerpt_file_name(const RowRecord& record, ExcerptSide side);

/// Whether `name` is of the form excerpt_file_name gives.
bool is_excerpt_file_name(std::string_view name);

}  // namespace sonivex::suite

#endif  // SONIVEX_SUITE_SUMMARY_H_
