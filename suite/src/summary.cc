/*
 * Formats what the suite prints on standard output and names each row's files in the --html
 * folder. Totals takes one RowRecord at a time through add, and totals_line and exit_status then
 * report the counts. row_line turns one record into a tab-separated line, passing the id and the
 * fault side and paths through shown_row_id. plot_file_name and excerpt_file_name share one stem
 * built from the row's position and id. is_plot_file_name and is_excerpt_file_name check that a
 * name has that stem's shape plus the matching suffix.
 */
#include "summary.h"

#include <cstdio>

#include "row_id.h"
#include "sonivex_support/quote.h"

namespace sonivex::suite {

// Error and fatal rows both count into errors, and only differ rows count into failed; exit_status
// reads the sum of those two.
void Totals::add(const RowRecord& record) {
  ++pairs;
  seconds += record.seconds;
  switch (record.verdict) {
    case Verdict::kBitExact: ++bit_exact; break;
    case Verdict::kAccepted: ++accepted; break;
    case Verdict::kDiffer: ++failed; break;
    case Verdict::kError:
    case Verdict::kFatal: ++errors; break;
  }
}

std::string seconds_text(double seconds) {
  char text[32];
  // "%.3f" rounds: 0.4126 prints "0.413" and 12.3456 prints "12.346".
  std::snprintf(text, sizeof text, "%.3f", seconds);
  return text;
}

std::string row_line(const RowRecord& record) {
  std::string line = "row\t";
  // An id from a shard line may hold what would break the line.
  line += shown_row_id(record.id);
  line += '\t';
  line += verdict_name(record.verdict);
  line += '\t';
  // An empty MLD or threshold becomes "-" so that the line keeps its field count.
  line += record.overall_mld.empty() ? "-" : record.overall_mld;
  line += "\t";
  line += record.threshold.empty() ? "-" : record.threshold;
  line += '\t';
  line += seconds_text(record.seconds);
  // The side and paths at fault come from a line too: shown as ids are.
  if (!record.fault_side.empty()) {
    line += '\t';
    line += shown_row_id(record.fault_side);
    for (const std::string& path : record.fault_paths) {
      line += '\t';
      line += shown_row_id(path);
    }
  }
  line += '\n';
  return line;
}

std::string fault_text(const RowRecord& record) {
  const std::vector<std::string>& paths = record.fault_paths;
  // Any other side, or a path count that does not match the side, yields an empty string.
  if (record.fault_side == "pair" && paths.size() == 2) {
    return "ref " + quote(paths[0]) + " and cut " + quote(paths[1]);
  }
  if ((record.fault_side == "ref" || record.fault_side == "cut") && paths.size() == 1) {
    return record.fault_side + " " + quote(paths[0]);
  }
  return "";
}

std::string totals_line(const Totals& totals, double wall_seconds) {
  return "totals\tpairs=" + std::to_string(totals.pairs) +
         "\tbit_exact=" + std::to_string(totals.bit_exact) +
         "\taccepted=" + std::to_string(totals.accepted) +
         "\tfailed=" + std::to_string(totals.failed) +
         "\terrors=" + std::to_string(totals.errors) + "\twall=" + seconds_text(wall_seconds) +
         "\n";
}

namespace {

bool is_plain_name_byte(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '_' || c == '-';
}

// Whether `stem` is of the form row_file_stem gives.
bool is_row_file_stem(std::string_view stem) {
  const size_t dash = stem.find('-');
  // The position must be 1 to 20 digits. The first dash ends it, since digits hold none, so the id
  // part may hold further dashes.
  if (dash == 0 || dash == std::string_view::npos || dash > 20) return false;
  for (size_t i = 0; i < dash; ++i) {
    if (stem[i] < '0' || stem[i] > '9') return false;
  }
  const std::string_view id = stem.substr(dash + 1);
  if (id.size() > 80) return false;
  for (char c : id) {
    if (!is_plain_name_byte(c)) return false;
  }
  return true;
}

// What every file of a row beside the page is named from: the row's
// position, zero-padded, "-", the id's plain bytes.
std::string row_file_stem(const RowRecord& record) {
  // The width comes from the row count: with rows 1200 the width is 4, so row 7 becomes "0007".
  const size_t width = std::to_string(record.rows).size();
  std::string name = std::to_string(record.row);
  if (name.size() < width) name.insert(0, width - name.size(), '0');
  name += '-';
  size_t kept = 0;
  // Each byte, not each character, is replaced, so the two UTF-8 bytes of "ä" become "__". At most
  // 80 id bytes are kept.
  for (char c : record.id) {
    if (kept == 80) break;
    name += is_plain_name_byte(c) ? c : '_';
    ++kept;
  }
  return name;
}

constexpr std::string_view kRefExcerptSuffix = ".ref.wav";
constexpr std::string_view kCutExcerptSuffix = ".cut.wav";

}  // namespace

bool is_plot_file_name(std::string_view name) {
  if (!name.ends_with(".svg")) return false;
  name.remove_suffix(4);
  return is_row_file_stem(name);
}

std::string plot_file_name(const RowRecord& record) { return row_file_stem(record) + ".svg"; }

bool is_excerpt_file_name(std::string_view name) {
  if (!name.ends_with(kRefExcerptSuffix) && !name.ends_with(kCutExcerptSuffix)) return false;
  // Both suffixes are eight bytes long, so removing the ref suffix's length strips whichever one
  // matched.
  name.remove_suffix(kRefExcerptSuffix.size());
  return is_row_file_stem(name);
}

std::string excerpt_file_name(const RowRecord& record, ExcerptSide side) {
  return row_file_stem(record) +
         std::string(side == ExcerptSide::kRef ? kRefExcerptSuffix : kCutExcerptSuffix);
}

}  // namespace sonivex::suite
