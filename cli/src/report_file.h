// A file the run writes its diagnosis into (--plot, --json). Its temporary
// file is created before the inputs are read, so that a path that cannot be
// written stops the run before the loudness model spends minutes on long
// files, and renamed over the target once written whole at the end: a run
// that stops early leaves an existing file as it was and creates none.
#ifndef SONIVEX_CLI_REPORT_FILE_H_
#define SONIVEX_CLI_REPORT_FILE_H_

#include <memory>
#include <string>
#include <string_view>

namespace sonivex {

class ReplacementFile;

class ReportFile {
 public:
  /// Creates the temporary file beside `path`. `what` names the file in the
  /// fatal stop that a failure ends with:
  ///   failed to write <what> "<path>": <reason>
  ReportFile(std::string what, std::string path);
  ~ReportFile();
  ReportFile(const ReportFile&) = delete;
  ReportFile& operator=(const ReportFile&) = delete;

  /// Writes `content` and replaces the target with it. Failures are fatal
  /// stops that leave the target as it was. Call once.
  void write_and_close(std::string_view content);

  /// The same in pieces: write() as often as needed, then close() once.
  void write(std::string_view piece);
  void close();

 private:
  std::unique_ptr<ReplacementFile> file_;
};

}  // namespace sonivex

#endif  // SONIVEX_CLI_REPORT_FILE_H_
