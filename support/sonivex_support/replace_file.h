// An output file that is replaced whole or not at all. The content goes into
// a temporary file beside the target (same directory, so same file system),
// which is renamed over the target only once it is complete and flushed: a
// reader of the target sees either the old file or the whole new one, never
// a prefix, also when the disk fills up or the run stops half-way. A failure
// removes the temporary file and leaves the target as it was.
//
// A symbolic link stays a link: the file it names (made there when it does
// not exist yet) is replaced, with the permission bits it had. Targets that
// are not regular files (a terminal, a pipe, /dev/stdout, a FIFO, a device)
// have no content to replace and are written directly, never renamed over.
// A directory is an error at begin(). Both programs write every output
// file through this class.
//
// Usage:
//   ReplacementFile file("JSON report", path);
//   Status status = file.begin();          // early: proves the path is writable
//   if (status.ok()) status = file.write(bytes);   // as often as needed
//   if (status.ok()) status = file.commit();       // rename over the target
//   // not committed: the destructor removes the temporary file
//
// Failures are fatal statuses: failed to write <what> "<path>": <reason>.
#ifndef SONIVEX_LIB_REPLACE_FILE_H_
#define SONIVEX_LIB_REPLACE_FILE_H_

#include <string>
#include <string_view>

#include "sonivex/status.h"
#include "sonivex_support/platform/file_io.h"

namespace sonivex {

class ReplacementFile {
 public:
  /// Nothing is created yet. `what` and `path` name the file in messages.
  ReplacementFile(std::string what, std::string path);
  /// Removes the temporary file unless commit() succeeded.
  ~ReplacementFile();
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  /// Creates the temporary file (0666 less the file-creation mask; the
  /// target's permissions when it exists), or opens a target that is not a
  /// regular file. A directory, a missing directory or one that cannot be
  /// written fail here.
  Status begin();

  /// Appends `bytes`; retries interrupted and partial writes.
  Status write(std::string_view bytes);

  /// Flushes and closes the temporary file and renames it over the target.
  Status commit();

  /// The temporary file's path while there is one (for tests).
  const std::string& temporary_path() const { return temporary_; }

 private:
  Status fail(int error);
  void discard();

  std::string what_;
  std::string path_;
  std::string target_;     // path_ with a symbolic link resolved
  std::string temporary_;  // empty when writing the target directly
  platform::File file_;
};

}  // namespace sonivex

#endif  // SONIVEX_LIB_REPLACE_FILE_H_
