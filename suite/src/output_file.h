// An output file of the suite (the JSON Lines file, the JUnit file, the HTML
// page and its plots), written by the same writer as sonivex-cli's reports:
// a regular file, also one reached through a symbolic link (the link stays,
// the file it names is replaced), is replaced whole through a temporary
// file beside it and a rename, keeping its permission bits, so that a reader
// never sees half a file and a run that stops early leaves an existing file
// as it was; a FIFO, a terminal or a device is written directly and never
// renamed over; a directory is an error at open(), before any row runs.
#ifndef SONIVEX_SUITE_OUTPUT_FILE_H_
#define SONIVEX_SUITE_OUTPUT_FILE_H_

#include <string>
#include <string_view>

#include "sonivex/status.h"
#include "sonivex_support/replace_file.h"

namespace sonivex::suite {

class OutputFile {
 public:
  /// Nothing happens until open(). `what` names the file in messages.
  OutputFile(std::string what, std::string path);

  /// Creates the temporary file (or opens a target that is not a regular
  /// file). A failure is a fatal status naming the file:
  ///   failed to write <what> "<path>": <reason>
  Status open() { return file_.begin(); }
  Status append(std::string_view text) { return file_.write(text); }
  /// Flushes and closes the temporary file and renames it over the target.
  Status commit() { return file_.commit(); }

  const std::string& path() const { return path_; }

 private:
  std::string path_;
  ReplacementFile file_;
};

/// Writes `content` to `path` whole, as OutputFile does.
Status write_file_whole(const std::string& what, const std::string& path, std::string_view content);

}  // namespace sonivex::suite

#endif  // SONIVEX_SUITE_OUTPUT_FILE_H_
