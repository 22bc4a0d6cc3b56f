/*
 * Decides whether a row id can be printed as it stands, meaning valid UTF-8 with no C0, DEL or C1
 * control. If it cannot, the id is shown through quote().
 */
#include "row_id.h"

#include "sonivex_support/quote.h"
#include "sonivex_support/utf8.h"

namespace sonivex::suite {

std::optional<std::string> row_id_fault(std::string_view id) {
  // Checked first, so the byte after a 0xC2 is a continuation byte from 0x80 to 0xBF.
  if (!is_valid_utf8(id)) return "not valid UTF-8";
  for (size_t i = 0; i < id.size(); ++i) {
    const auto byte = static_cast<unsigned char>(id[i]);
    if (byte < 0x20 || byte == 0x7F) return "a control character";
    // C1 controls, U+0080 to U+009F: C2 80 to C2 9F in UTF-8.
    if (byte == 0xC2 && i + 1 < id.size() && static_cast<unsigned char>(id[i + 1]) <= 0x9F) {
      return "a control character";
    }
  }
  return std::nullopt;
}

std::string shown_row_id(std::string_view id) {
  return row_id_fault(id) ? quote(id) : std::string(id);
}

}  // namespace sonivex::suite
