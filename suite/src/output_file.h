// An output file written whole: its content goes to a temporary file beside
// the target, which is renamed over the target at the end, so that a reader
// never sees half a file and a run that stops early leaves an existing file
// as it was.
#ifndef SONIVEX_SUITE_OUTPUT_FILE_H_
#define SONIVEX_SUITE_OUTPUT_FILE_H_

#include <fstream>
#include <string>
#include <string_view>

#include "sonivex/status.h"

namespace sonivex::suite {

class OutputFile {
 public:
  /// Nothing happens until open().
  explicit OutputFile(std::string path);
  /// Removes the temporary file unless committed.
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  /// Creates the temporary file. A failure is a fatal status naming the file:
  ///   cannot write "<path>": <reason>
  Status open();
  Status append(std::string_view text);
  /// Closes the temporary file and renames it to the target.
  Status commit();

  const std::string& path() const { return path_; }

 private:
  Status failure(const std::string& reason) const;

  std::string path_;
  std::string temp_path_;
  std::ofstream stream_;
  bool committed_ = false;
};

/// Writes `content` to `path` whole (temporary file, then rename).
Status write_file_whole(const std::string& path, std::string_view content);

}  // namespace sonivex::suite

#endif  // SONIVEX_SUITE_OUTPUT_FILE_H_
