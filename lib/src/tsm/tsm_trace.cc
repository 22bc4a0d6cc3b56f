/*
 * Turns a time scaling trace, two ";"-separated unsigned 32-bit counts per data row, into a
 * TsmMapping whose frames carry running input and output positions. read_tsm_trace reads and
 * checks the file, passes the text to on_text when one is given, then parses it. Parsing fails on
 * a text with no data rows and otherwise returns the failure of the first row that is not two
 * valid cells.
 */
#include "lib/src/tsm/tsm_trace.h"

#include <vector>

#include "lib/src/check.h"
#include "lib/src/tsm/trace_text.h"

namespace sonivex {
namespace {

constexpr std::string_view kFileKind = "time scaling trace file";

}  // namespace

Result<TsmMapping> parse_tsm_trace(std::string_view text) {
  TraceLineReader lines(text);
  std::optional<TraceLine> line = lines.next_data_line();
  if (!line) {
    return Status::fatal("time scaling trace file is not valid, contains too few entries");
  }

  std::vector<TsmFrame> frames;
  std::vector<std::string_view> cells;
  // Sums of 32-bit counts: 2^32 rows would be needed to overflow 64 bits.
  uint64_t in_pos = 0;
  uint64_t out_pos = 0;
  for (; line; line = lines.next_data_line()) {
    SONIVEX_RETURN_IF_ERROR(check_eq(split_cells(line->text, cells, 2), size_t{2}));
    const TraceLocation location{kFileKind, line->number};
    SONIVEX_ASSIGN_OR_RETURN(const uint32_t consumed, integer_cell<uint32_t>(cells[0], location));
    SONIVEX_ASSIGN_OR_RETURN(const uint32_t produced, integer_cell<uint32_t>(cells[1], location));
    // Each frame starts where the previous one ended: rows "960;480" then "960;960" give frames 0
    // to 960 / 0 to 480 and 960 to 1920 / 480 to 1440.
    frames.push_back({in_pos, in_pos + consumed, out_pos, out_pos + produced});
    in_pos += consumed;
    out_pos += produced;
  }
  return TsmMapping::create(std::move(frames));
}

Result<TsmMapping> read_tsm_trace(const std::string& path,
                                  const std::function<void(std::string_view)>& on_text) {
  SONIVEX_ASSIGN_OR_RETURN(const std::string text, read_trace_file(path, kFileKind));
  if (on_text) on_text(text);
  return parse_tsm_trace(text);
}

}  // namespace sonivex
