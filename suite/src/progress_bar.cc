/*
 * Formats a 20-cell bar with a pair count and an ETA, and ProgressBar writes it in place on its
 * stream. ProgressBar remembers whether anything is shown, so that clear() and the destructor wipe
 * the line only when they need to.
 */
#include "progress_bar.h"

namespace sonivex::suite {

namespace {

constexpr size_t kBarWidth = 20;

std::string clock_text(double seconds) {
  const auto total = static_cast<unsigned long long>(seconds + 0.5);
  char text[40];
  if (total >= 3600) {
    // Rounds to the nearest second, so 3725.4 seconds becomes "1:02:05" and 83 seconds becomes
    // "1:23".
    std::snprintf(text, sizeof text, "%llu:%02llu:%02llu", total / 3600, total / 60 % 60, total % 60);
  } else {
    std::snprintf(text, sizeof text, "%llu:%02llu", total / 60, total % 60);
  }
  return text;
}

}  // namespace

std::string progress_text(size_t finished, size_t total, double elapsed) {
  // A total of 0 draws a full bar, which avoids dividing by zero.
  const size_t filled = total == 0 ? kBarWidth : finished * kBarWidth / total;
  std::string text = "[";
  text.append(filled, '#');
  text.append(kBarWidth - filled, '-');
  text += "] ";
  text += std::to_string(finished);
  text += '/';
  text += std::to_string(total);
  text += " pairs, ETA ";
  if (finished == 0) return text + "--:--";
  // For 57 finished in 30 s out of 200, 30/57*143 ≈ 75.3 s, which is shown as "1:15".
  const double remaining = elapsed / static_cast<double>(finished) *
                           static_cast<double>(total - finished);
  return text + clock_text(remaining);
}

ProgressBar::ProgressBar(std::FILE* stream, bool enabled, size_t total)
    : stream_(stream), enabled_(enabled), total_(total) {}

ProgressBar::~ProgressBar() { clear(); }

void ProgressBar::show(size_t finished, double elapsed) {
  if (!enabled_) return;
  std::string line = "\r";
  line += progress_text(finished, total_, elapsed);
  // Erases the rest of the line, so a shorter text leaves no characters behind from the earlier
  // one.
  line += "\x1b[K";
  std::fputs(line.c_str(), stream_);
  std::fflush(stream_);
  shown_ = true;
}

void ProgressBar::clear() {
  // A disabled bar never sets shown_, so it never writes escapes.
  if (!shown_) return;
  std::fputs("\r\x1b[K", stream_);
  std::fflush(stream_);
  shown_ = false;
}

}  // namespace sonivex::suite
