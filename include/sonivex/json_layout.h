// How a JSON document is laid out: indented (the --json file), or all on one
// line (JSON Lines: one document per line).
#ifndef SONIVEX_JSON_LAYOUT_H_
#define SONIVEX_JSON_LAYOUT_H_

namespace sonivex {

enum class JsonLayout { kIndented, kOneLine };

}  // namespace sonivex

#endif  // SONIVEX_JSON_LAYOUT_H_
