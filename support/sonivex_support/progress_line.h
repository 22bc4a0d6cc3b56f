// The progress line on standard error while the loudness model runs:
// "loudness model: channel 3/12 ref", rewritten in place with a carriage
// return and wiped when the work is done. Shown only on a terminal, so that
// pipes, logs and test harnesses never see it.
#ifndef SONIVEX_CLI_PROGRESS_LINE_H_
#define SONIVEX_CLI_PROGRESS_LINE_H_

#include <cstdio>

#include "sonivex/progress.h"

namespace sonivex {

class ProgressLine {
 public:
  /// Writes to `stream` when `enabled`; otherwise does nothing at all.
  ProgressLine(std::FILE* stream, bool enabled);
  /// Clears the line if one was shown.
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  /// Enabled when standard error is a terminal.
  static bool stderr_is_terminal();

  /// A callback that shows each step; empty when disabled, so that the
  /// comparison does not even call it. Valid while this object lives.
  LoudnessProgress callback();

  void show(const LoudnessStep& step);

  /// Wipes the line ("\r", erase to the end of the line) if one is shown.
  void clear();

 private:
  std::FILE* stream_;
  bool enabled_;
  bool shown_ = false;
};

}  // namespace sonivex

#endif  // SONIVEX_CLI_PROGRESS_LINE_H_
