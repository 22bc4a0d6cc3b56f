// The name and version the tool reports (--version, the JSON document).
#ifndef SONIVEX_VERSION_H_
#define SONIVEX_VERSION_H_

#include <string_view>

namespace sonivex {

inline constexpr std::string_view kProgramName = "sonivex-cli";
inline constexpr std::string_view kProgramVersion = "0.4.0+ivas";

}  // namespace sonivex

#endif  // SONIVEX_VERSION_H_
