/*
 * Reads a file line by line through one growing buffer. next() looks for a line feed in the
 * buffered bytes and calls fill() for another 64 KiB chunk when none is there. Any fault is kept
 * in status_, so every later next() returns false at once. open() must succeed before next() gives
 * any line, and the byte observer sees each chunk as it arrives.
 */
#include "line_reader.h"

#include <cstring>
#include <utility>

#include "sonivex_support/quote.h"

namespace sonivex::suite {
namespace {

constexpr size_t kChunk = size_t{1} << 16;

}  // namespace

LineReader::LineReader(std::string what, std::string path, size_t max_line_bytes,
                       uint64_t max_file_bytes)
    : what_(std::move(what)), path_(std::move(path)), max_line_(max_line_bytes),
      max_file_(max_file_bytes) {}

Status LineReader::open() {
  if (const int error = file_.open_for_reading(path_); error != 0) {
    status_ = Status::reported_error("cannot read " + what_ + " " + quote(path_) + ": " +
                                     std::strerror(error));
  }
  return status_;
}

bool LineReader::fault(const std::string& what) {
  status_ = Status::reported_error(path_ + ":" + std::to_string(line_number_) + ": " + what);
  return false;
}

bool LineReader::fill() {
  // Lines already handed out are dropped first, so the buffer holds only the unfinished line plus
  // the new chunk, roughly max_line_ plus one chunk at most.
  if (start_ > 0) {
    buffer_.erase(0, start_);
    start_ = 0;
  }
  const size_t old_size = buffer_.size();
  buffer_.resize(old_size + kChunk);
  size_t got = 0;
  const int error = file_.read(buffer_.data() + old_size, kChunk, got);
  buffer_.resize(old_size + got);
  if (error != 0) {
    status_ = Status::reported_error("cannot read " + what_ + " " + quote(path_) + ": " +
                                     std::strerror(error));
    return false;
  }
  if (on_bytes_ && got > 0) on_bytes_(std::string_view(buffer_.data() + old_size, got));
  consumed_ += got;
  // The limit is checked after the chunk has been counted and shown to the observer, so the error
  // comes at most one chunk past the limit.
  if (consumed_ > max_file_) {
    status_ = Status::reported_error("cannot read " + what_ + " " + quote(path_) +
                                     ": larger than " + std::to_string(max_file_) + " bytes");
    return false;
  }
  if (got == 0) at_end_ = true;
  return true;
}

bool LineReader::next(std::string& line) {
  if (!status_.ok() || !file_.is_open()) return false;
  size_t searched = 0;  // bytes after start_ known to hold no line feed
  for (;;) {
    const size_t end = buffer_.find('\n', start_ + searched);
    if (end != std::string::npos) {
      ++line_number_;
      if (end - start_ > max_line_) {
        return fault("a line longer than " + std::to_string(max_line_) + " bytes");
      }
      line.assign(buffer_, start_, end - start_);
      start_ = end + 1;
      return true;
    }
    // Remembering how far has been searched keeps bytes from being scanned again after the next
    // fill.
    searched = buffer_.size() - start_;
    if (searched > max_line_) {
      ++line_number_;
      return fault("a line longer than " + std::to_string(max_line_) + " bytes");
    }
    if (at_end_) {
      // A last line without a line feed is still returned, while an empty tail ends the file.
      if (searched == 0) return false;
      ++line_number_;
      line.assign(buffer_, start_, searched);
      start_ = buffer_.size();
      return true;
    }
    if (!fill()) return false;
    // fill() moved what is left to the front of the buffer.
  }
}

}  // namespace sonivex::suite
