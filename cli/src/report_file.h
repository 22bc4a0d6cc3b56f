// A file the run writes its diagnosis into (--plot, --json). It is opened
// before the inputs are read, so that a path that cannot be written stops the
// run before the loudness model spends minutes on long files, and written
// once at the end. Opening neither truncates nor replaces anything: a run
// that stops early leaves an existing file as it was (a new one empty).
#ifndef SONIVEX_CLI_REPORT_FILE_H_
#define SONIVEX_CLI_REPORT_FILE_H_

#include <string>
#include <string_view>

namespace sonivex {

class ReportFile {
 public:
  /// Opens `path` for writing, creating it if needed. `what` names the file
  /// in the fatal stop that a failure ends with:
  ///   failed to write <what> "<path>": <reason>
  ReportFile(std::string what, std::string path);
  ~ReportFile();
  ReportFile(const ReportFile&) = delete;
  ReportFile& operator=(const ReportFile&) = delete;

  /// Replaces the file's content with `content` and closes it; retries
  /// interrupted and partial writes. Failures are fatal stops. Call once.
  void write_and_close(std::string_view content);

 private:
  [[noreturn]] void fail(int error);

  std::string what_;
  std::string path_;
  int fd_ = -1;
};

}  // namespace sonivex

#endif  // SONIVEX_CLI_REPORT_FILE_H_
