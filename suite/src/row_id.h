// What a row's id may hold so that every output (the row lines, JSON Lines,
// JUnit, HTML) writes it as it is, on one line and one field, and two ids
// never alike: valid UTF-8 without control characters (C0, DEL, C1).
#ifndef SONIVEX_SUITE_ROW_ID_H_
#define SONIVEX_SUITE_ROW_ID_H_

#include <optional>
#include <string>
#include <string_view>

namespace sonivex::suite {

/// Why `id` is no such id ("not valid UTF-8", "a control character"), or
/// nothing when it is one.
std::optional<std::string> row_id_fault(std::string_view id);

/// `id` as it is when it is a valid id, else quoted as messages quote text
/// ("a\tb", "x\xFF"): what a row line shows of a line's id, and the id of a
/// folder-mode file whose name is no valid id.
std::string shown_row_id(std::string_view id);

}  // namespace sonivex::suite

#endif  // SONIVEX_SUITE_ROW_ID_H_
