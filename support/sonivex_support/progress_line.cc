#include "sonivex_support/progress_line.h"

#include <string>

#include "sonivex_support/platform/file_io.h"

namespace sonivex {

ProgressLine::ProgressLine(std::FILE* stream, bool enabled) : stream_(stream), enabled_(enabled) {}

ProgressLine::~ProgressLine() { clear(); }

bool ProgressLine::stderr_is_terminal() { return platform::standard_error_is_terminal(); }

LoudnessProgress ProgressLine::callback() {
  if (!enabled_) return {};
  return [this](const LoudnessStep& step) { show(step); };
}

void ProgressLine::show(const LoudnessStep& step) {
  if (!enabled_) return;
  // Channels count from 1 here: "channel 12/12" reads as the last one.
  const std::string text = "\r\x1b[Kloudness model: channel " + std::to_string(step.channel + 1) +
                           "/" + std::to_string(step.channels) +
                           (step.side == LoudnessSide::kRef ? " ref" : " cut");
  // A progress line that cannot be written is no reason to stop the run.
  std::fputs(text.c_str(), stream_);
  std::fflush(stream_);
  shown_ = true;
}

void ProgressLine::clear() {
  if (!shown_) return;
  std::fputs("\r\x1b[K", stream_);
  std::fflush(stream_);
  shown_ = false;
}

}  // namespace sonivex
