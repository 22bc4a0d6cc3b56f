#include "lib/src/tsm/trace_text.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <optional>

#include "lib/src/checked_math.h"
#include "sonivex_support/decimal_parse.h"
#include "sonivex_support/platform/file_io.h"
#include "sonivex_support/quote.h"
#include "sonivex_support/utf8.h"

namespace sonivex {
namespace {

// A trace is a few dozen bytes per 20 ms frame: 64 MiB hold about twelve
// hours of a JBM trace, and no sound row comes near a mebibyte. Devices and
// pipes that never end (/dev/zero) stop at these bounds instead of filling
// the memory.
constexpr size_t kMaxTraceBytes = size_t{64} << 20;
constexpr size_t kMaxLineBytes = size_t{1} << 20;

// Why reading a trace file stopped short.
enum class ReadStop { kNone, kSystemError, kTooLarge, kLineTooLong };

struct WholeFile {
  std::string contents;
  ReadStop stop = ReadStop::kNone;
  int error = 0;           // errno value for kSystemError
  uint64_t long_line = 0;  // the line number for kLineTooLong
};

// Reads the whole file, within the bounds above.
WholeFile read_whole_file(const std::string& path) {
  WholeFile whole;
  platform::File file;
  if (const int error = file.open_for_reading(path); error != 0) {
    whole.error = error;
    whole.stop = ReadStop::kSystemError;
    return whole;
  }
  if (const std::optional<uint64_t> size = file.regular_size(); size && *size > 0) {
    whole.contents.reserve(static_cast<size_t>(std::min<uint64_t>(*size, kMaxTraceBytes)));
  }
  uint64_t line = 1;
  size_t line_bytes = 0;  // bytes of the current line so far
  char buffer[1 << 16];
  while (whole.stop == ReadStop::kNone) {
    size_t n = 0;
    if (const int error = file.read(buffer, sizeof buffer, n); error != 0) {
      whole.error = error;
      whole.stop = ReadStop::kSystemError;
      break;
    }
    if (n == 0) break;
    const std::string_view chunk(buffer, n);
    for (char c : chunk) {
      if (c == '\n') {
        ++line;
        line_bytes = 0;
      } else if (++line_bytes > kMaxLineBytes) {
        whole.long_line = line;
        whole.stop = ReadStop::kLineTooLong;
        break;
      }
    }
    if (whole.stop != ReadStop::kNone) break;
    if (whole.contents.size() + chunk.size() > kMaxTraceBytes) {
      whole.stop = ReadStop::kTooLarge;
      break;
    }
    whole.contents.append(chunk);
  }
  return whole;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool equals_ignoring_case(std::string_view text, std::string_view lower_word) {
  if (text.size() != lower_word.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower_word[i]) return false;
  }
  return true;
}

// Whether a float cell, after its sign, follows the decimal grammar: digits
// with an optional fraction (at least one digit in all), then an optional
// exponent with at least one digit, and nothing else.
bool is_decimal(std::string_view body) {
  size_t i = 0;
  const auto skip_digits = [&body, &i] {
    const size_t start = i;
    while (i < body.size() && is_digit(body[i])) ++i;
    return i - start;
  };
  size_t digits = skip_digits();
  if (i < body.size() && body[i] == '.') {
    ++i;
    digits += skip_digits();
  }
  if (digits == 0) return false;
  if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
    ++i;
    if (i < body.size() && (body[i] == '+' || body[i] == '-')) ++i;
    if (skip_digits() == 0) return false;
  }
  return i == body.size();
}

const char* cell_error_name(CellError error) {
  switch (error) {
    case CellError::Empty: return "Empty";
    case CellError::InvalidDigit: return "InvalidDigit";
    case CellError::PosOverflow: return "PosOverflow";
    case CellError::NegOverflow: return "NegOverflow";
    case CellError::Invalid: return "Invalid";
  }
  return "Invalid";
}

}  // namespace

Result<std::string> read_trace_file(const std::string& path, std::string_view file_kind) {
  WholeFile file = read_whole_file(path);
  const std::string failure = "failed to read " + std::string(file_kind) + ": ";
  switch (file.stop) {
    case ReadStop::kSystemError:
      return Status::fatal(failure + std::strerror(file.error));
    case ReadStop::kTooLarge:
      return Status::fatal(failure + quote(path) + " is larger than 64 MiB");
    case ReadStop::kLineTooLong:
      return Status::fatal(failure + "line " + std::to_string(file.long_line) + " of " +
                           quote(path) + " is longer than 1 MiB");
    case ReadStop::kNone:
      break;
  }
  if (!is_valid_utf8(file.contents)) {
    return Status::fatal(failure + "stream did not contain valid UTF-8");
  }
  return std::move(file.contents);
}

TraceLineReader::TraceLineReader(std::string_view text)
    : rest_(text),
      separator_(text.find("\r\n") != std::string_view::npos ? "\r\n" : "\n"),
      at_end_(text.empty()) {}

std::optional<TraceLine> TraceLineReader::next_data_line() {
  while (!at_end_) {
    std::string_view line;
    const size_t end = rest_.find(separator_);
    if (end == std::string_view::npos) {
      line = rest_;
      at_end_ = true;
    } else {
      line = rest_.substr(0, end);
      rest_.remove_prefix(end + separator_.size());
      at_end_ = rest_.empty();
    }
    ++number_;
    if (!line.empty() && line.front() != '#') return TraceLine{number_, line};
  }
  return std::nullopt;
}

size_t split_cells(std::string_view row, std::vector<std::string_view>& cells,
                   size_t max_kept) {
  cells.clear();
  for (size_t count = 1;; ++count) {
    const size_t end = row.find(';');
    if (cells.size() < max_kept) cells.push_back(row.substr(0, end));
    if (end == std::string_view::npos) return count;
    row.remove_prefix(end + 1);
  }
}

std::variant<IntegerText, CellError> scan_integer_cell(std::string_view cell, bool allow_minus) {
  if (cell.empty()) return CellError::Empty;
  IntegerText text;
  if (cell.front() == '+' || (allow_minus && cell.front() == '-')) {
    text.negative = cell.front() == '-';
    cell.remove_prefix(1);
  }
  if (cell.empty()) return CellError::InvalidDigit;
  for (char c : cell) {
    if (!is_digit(c)) return CellError::InvalidDigit;
  }
  for (char c : cell) {
    const uint64_t digit = static_cast<uint64_t>(c - '0');
    if (!multiply_fits(text.magnitude, uint64_t{10}, text.magnitude) ||
        !add_fits(text.magnitude, digit, text.magnitude)) {
      text.magnitude_overflowed = true;
      break;
    }
  }
  return text;
}

std::variant<double, CellError> parse_float_cell(std::string_view cell) {
  if (cell.empty()) return CellError::Empty;
  bool negative = false;
  std::string_view body = cell;
  if (body.front() == '+' || body.front() == '-') {
    negative = body.front() == '-';
    body.remove_prefix(1);
  }
  if (equals_ignoring_case(body, "inf") || equals_ignoring_case(body, "infinity")) {
    const double infinity = std::numeric_limits<double>::infinity();
    return negative ? -infinity : infinity;
  }
  if (equals_ignoring_case(body, "nan")) return std::numeric_limits<double>::quiet_NaN();

  if (!is_decimal(body)) return CellError::Invalid;
  // The decimal reader reads exactly this grammar, correctly rounded; a value
  // beyond the double range reads as infinity, one below it as zero.
  const std::optional<double> value = parse_decimal_double(body);
  if (!value) return CellError::Invalid;
  return negative ? -*value : *value;
}

std::string quote_cell(std::string_view cell) {
  if (cell.size() <= kMaxQuotedCellBytes) return quote(cell);
  // Cut at a character boundary: the text is valid UTF-8, so only
  // continuation bytes (10xxxxxx) have to be stepped back over.
  size_t cut = kMaxQuotedCellBytes;
  while (cut > 0 && (static_cast<unsigned char>(cell[cut]) & 0xC0) == 0x80) --cut;
  return quote(cell.substr(0, cut)) + "... (cut: " + std::to_string(cell.size()) +
         " bytes in all)";
}

std::string integer_cell_error_text(std::string_view cell, CellError error) {
  return "cannot parse integer cell " + quote_cell(cell) + ": " + cell_error_name(error);
}

std::string float_cell_error_text(std::string_view cell, CellError error) {
  return "cannot parse floating point cell " + quote_cell(cell) + ": " + cell_error_name(error);
}

std::string TraceLocation::message_prefix() const {
  return "Error in " + std::string(file_kind) + " at line " + std::to_string(line) + ": ";
}

Result<double> float_cell(std::string_view cell, const TraceLocation& location) {
  auto parsed = parse_float_cell(cell);
  if (const CellError* error = std::get_if<CellError>(&parsed)) {
    return Status::fatal(location.message_prefix() + float_cell_error_text(cell, *error));
  }
  return std::get<double>(parsed);
}

}  // namespace sonivex
