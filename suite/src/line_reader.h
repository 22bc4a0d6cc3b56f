// The lines of a file the suite reads (a manifest, a shard's JSON Lines),
// read with bounds: no line longer than a limit and no more bytes in all
// than a limit, so that an endless device, a FIFO that never ends a line or
// a file of one huge line ends with a message instead of taking all memory.
#ifndef SONIVEX_SUITE_LINE_READER_H_
#define SONIVEX_SUITE_LINE_READER_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "sonivex/status.h"
#include "sonivex_support/platform/file_io.h"

namespace sonivex::suite {

class LineReader {
 public:
  /// `what` names the file in messages ("manifest", "shard file").
  LineReader(std::string what, std::string path, size_t max_line_bytes, uint64_t max_file_bytes);

  /// Opens the file: a reported error `cannot read <what> "<path>": <reason>`.
  Status open();

  /// The next line without its line feed; false at the end of the file or
  /// on a fault (then status() says which: a line too long, a file too
  /// large, a read that failed, each naming the file and the line).
  bool next(std::string& line);

  /// Told the file's bytes in order as they are read (e.g. for a digest).
  void on_bytes(std::function<void(std::string_view)> observer) { on_bytes_ = std::move(observer); }

  /// The 1-based number of the line next() gave last.
  size_t line_number() const { return line_number_; }
  const Status& status() const { return status_; }

 private:
  bool fill();
  bool fault(const std::string& what);

  std::string what_;
  std::string path_;
  size_t max_line_;
  uint64_t max_file_;
  platform::File file_;
  std::string buffer_;
  size_t start_ = 0;      // where the next line starts in buffer_
  uint64_t consumed_ = 0;  // bytes read from the file so far
  bool at_end_ = false;
  size_t line_number_ = 0;
  Status status_;
  std::function<void(std::string_view)> on_bytes_;
};

}  // namespace sonivex::suite

#endif  // SONIVEX_SUITE_LINE_READER_H_
