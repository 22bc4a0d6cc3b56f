// A scratch directory removed with its contents when the test ends, and
// small helpers to put files into it.
#ifndef SONIVEX_TESTS_SUPPORT_TEMP_DIR_H_
#define SONIVEX_TESTS_SUPPORT_TEMP_DIR_H_

#include <filesystem>
#include <string>
#include <string_view>

namespace sonivex::testing {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  /// Writes `bytes` to the file `name` in the directory and returns its path.
  std::string write(const std::string& name, std::string_view bytes) const;

 private:
  std::filesystem::path path_;
};

std::string read_file(const std::string& path);

}  // namespace sonivex::testing

#endif  // SONIVEX_TESTS_SUPPORT_TEMP_DIR_H_
