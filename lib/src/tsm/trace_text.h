// What the JBM trace and the TSM trace have in common as text files: read
// whole and checked to be UTF-8, split into numbered lines (CR LF when the
// file has one anywhere, else LF), comment and empty lines skipped, data rows
// split into ";"-separated cells, and cells parsed as numbers with fixed
// error texts.
#ifndef SONIVEX_LIB_TSM_TRACE_TEXT_H_
#define SONIVEX_LIB_TSM_TRACE_TEXT_H_

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "sonivex/status.h"

namespace sonivex {

/// Reads the file at `path` whole. A failure to read it, content that is not
/// valid UTF-8, a file larger than 64 MiB or a line longer than 1 MiB is a
/// fatal failure "failed to read <file_kind>: <reason>", e.g. file_kind "JBM
/// trace file"; the bounds name the file (and the line), so that a device
/// that never ends stops early.
Result<std::string> read_trace_file(const std::string& path, std::string_view file_kind);

/// One line of a trace with its line number, counted from 1 over every line
/// of the file including comments and empty lines.
struct TraceLine {
  uint64_t number = 0;
  std::string_view text;
};

/// The data lines of a trace text in order: lines that are neither empty nor
/// start with "#". The lines are split at every CR LF if the text contains
/// one anywhere, else at every LF; a separator at the end of the text ends
/// the last line. Views into `text`, which must outlive the reader.
class TraceLineReader {
 public:
  explicit TraceLineReader(std::string_view text);

  /// The next data line, or nothing at the end of the text.
  std::optional<TraceLine> next_data_line();

 private:
  std::string_view rest_;
  std::string_view separator_;
  uint64_t number_ = 0;
  bool at_end_ = false;
};

/// Splits a data row at every ";" into `cells` (cleared first; reused to
/// avoid an allocation per row) and returns the number of cells in the row.
/// Cells are not trimmed. Only the first `max_kept` cells are kept, so that a
/// row of countless semicolons costs no memory beyond its text.
size_t split_cells(std::string_view row, std::vector<std::string_view>& cells,
                   size_t max_kept = SIZE_MAX);

/// Why a cell is not a number. Integer cells fail with Empty, InvalidDigit,
/// PosOverflow or NegOverflow; floating point cells with Empty or Invalid.
enum class CellError { Empty, InvalidDigit, PosOverflow, NegOverflow, Invalid };

/// The sign and decimal digits of an integer cell: an optional single "+"
/// (or "-" when `allow_minus`) followed by one or more digits, nothing else.
/// `magnitude_overflowed` is set when the digits exceed 64 bits.
struct IntegerText {
  bool negative = false;
  uint64_t magnitude = 0;
  bool magnitude_overflowed = false;
};
std::variant<IntegerText, CellError> scan_integer_cell(std::string_view cell, bool allow_minus);

/// An integer cell as a value of type T. A cell with a character other than
/// digits after the sign is InvalidDigit, however many digits it has; a "-"
/// is invalid for unsigned types.
template <typename T>
std::variant<T, CellError> parse_integer_cell(std::string_view cell) {
  static_assert(std::is_integral_v<T> && sizeof(T) <= sizeof(uint64_t));
  const auto scanned = scan_integer_cell(cell, std::is_signed_v<T>);
  if (const CellError* error = std::get_if<CellError>(&scanned)) return *error;
  const IntegerText& text = std::get<IntegerText>(scanned);
  if (text.negative) {
    // |min| = max + 1 for two's complement types.
    const uint64_t limit = static_cast<uint64_t>(std::numeric_limits<T>::max()) + 1;
    if (text.magnitude_overflowed || text.magnitude > limit) return CellError::NegOverflow;
    if (text.magnitude == 0) return T{0};
    return static_cast<T>(-static_cast<int64_t>(text.magnitude - 1) - 1);
  }
  if (text.magnitude_overflowed ||
      text.magnitude > static_cast<uint64_t>(std::numeric_limits<T>::max())) {
    return CellError::PosOverflow;
  }
  return static_cast<T>(text.magnitude);
}

/// A floating point cell as a double: an optional sign, then digits with an
/// optional fraction and an optional exponent (at least one digit before or
/// after the point), or inf, infinity or nan in any letter case. Values
/// beyond the double range become infinities, values below it zeros.
std::variant<double, CellError> parse_float_cell(std::string_view cell);

/// Cells are quoted in messages up to this length.
inline constexpr size_t kMaxQuotedCellBytes = 100;

/// The cell as a quoted debug string: in double quotes, with \" \\ \t \r
/// \n \0 escaped and other control characters written as \u{hex}. A cell
/// longer than kMaxQuotedCellBytes is quoted up to there and marked as cut:
/// "<first 100 bytes>"... (cut: <n> bytes in all).
std::string quote_cell(std::string_view cell);

/// `cannot parse integer cell "<cell>": <Kind>`.
std::string integer_cell_error_text(std::string_view cell, CellError error);
/// `cannot parse floating point cell "<cell>": <Kind>`.
std::string float_cell_error_text(std::string_view cell, CellError error);

/// The place of a cell in a trace for messages: "Error in <file_kind> at
/// line <line>: ".
struct TraceLocation {
  std::string_view file_kind;
  uint64_t line = 0;
  std::string message_prefix() const;
};

/// The cell as an integer of type T, or a fatal failure with the location
/// and the cell error text.
template <typename T>
Result<T> integer_cell(std::string_view cell, const TraceLocation& location) {
  auto parsed = parse_integer_cell<T>(cell);
  if (const CellError* error = std::get_if<CellError>(&parsed)) {
    return Status::fatal(location.message_prefix() + integer_cell_error_text(cell, *error));
  }
  return std::get<T>(parsed);
}

/// The cell as a double, or a fatal failure with the location and the cell
/// error text.
Result<double> float_cell(std::string_view cell, const TraceLocation& location);

}  // namespace sonivex

#endif  // SONIVEX_LIB_TSM_TRACE_TEXT_H_
