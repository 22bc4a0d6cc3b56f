// File names as std::filesystem paths. The project keeps names as UTF-8
// strings; a std::filesystem::path made from a narrow string would read it
// in the system's code page on Windows, so names cross over as UTF-8 here:
// on POSIX systems the bytes pass unchanged (a name need not be valid
// UTF-8), on Windows they become the wide-character name.
#ifndef SONIVEX_LIB_PLATFORM_FS_PATH_H_
#define SONIVEX_LIB_PLATFORM_FS_PATH_H_

#include <filesystem>
#include <string>
#include <string_view>

namespace sonivex::platform {

/// The path of a UTF-8 name.
inline std::filesystem::path fs_path(std::string_view utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

/// The UTF-8 name of a path, with this system's separators.
inline std::string utf8_name(const std::filesystem::path& path) {
  const std::u8string name = path.u8string();
  return std::string(name.begin(), name.end());
}

/// The UTF-8 name of a path with "/" between its parts.
inline std::string utf8_generic_name(const std::filesystem::path& path) {
  const std::u8string name = path.generic_u8string();
  return std::string(name.begin(), name.end());
}

}  // namespace sonivex::platform

#endif  // SONIVEX_LIB_PLATFORM_FS_PATH_H_
