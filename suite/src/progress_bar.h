// The progress bar on standard error while the suite runs, shown only when
// standard error is a terminal (pipes, logs and CI never see it):
//   [##########----------] 57/200 pairs, ETA 1:23
// rewritten in place, wiped before each row line so that the row lines on
// a shared terminal stay whole, and wiped at the end.
#ifndef SONIVEX_SUITE_PROGRESS_BAR_H_
#define SONIVEX_SUITE_PROGRESS_BAR_H_

#include <cstddef>
#include <cstdio>
#include <string>

namespace sonivex::suite {

/// The bar's text for `finished` of `total` pairs after `elapsed` seconds;
/// the ETA assumes the remaining pairs take as long as the finished ones
/// did on average, and is "--:--" until one has finished.
std::string progress_text(size_t finished, size_t total, double elapsed);

class ProgressBar {
 public:
  ProgressBar(std::FILE* stream, bool enabled, size_t total);
  ~ProgressBar();
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;

  void show(size_t finished, double elapsed);
  /// Wipes the bar if it is shown.
  void clear();

 private:
  std::FILE* stream_;
  bool enabled_;
  size_t total_;
  bool shown_ = false;
};

}  // namespace sonivex::suite

#endif  // SONIVEX_SUITE_PROGRESS_BAR_H_
