// The outcome of every fallible call of the library: either success, or a
// failure of one of three kinds with its exact message text. The library never
// ends the process; a program decides what a status means for its streams and
// its exit status (sonivex-cli: a reported error is "Error: <message>" on
// standard output and status 1; a fatal input fault and a broken invariant are
// the message on standard error and status 101).
//
// Thread safety: a Status or Result is a plain value; distinct objects may be
// used on different threads at once.
#ifndef SONIVEX_STATUS_H_
#define SONIVEX_STATUS_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "sonivex/input_file.h"

namespace sonivex {

enum class StatusKind : uint8_t {
  /// Success.
  kOk,
  /// Consistent but unsuitable inputs that cannot be compared: another sample
  /// rate, mismatched channel counts, lengths that do not fit, a trace that
  /// does not fit its WAV file.
  kReportedError,
  /// A malformed or unreadable input file, or an output that cannot be
  /// written.
  kFatal,
  /// A broken internal invariant; the message is the text of the failed
  /// condition.
  kInvariant,
};

class Status {
 public:
  /// Success.
  Status() = default;

  static Status reported_error(std::string message) {
    return Status(StatusKind::kReportedError, std::move(message));
  }
  static Status fatal(std::string message) { return Status(StatusKind::kFatal, std::move(message)); }
  static Status invariant(std::string message) {
    return Status(StatusKind::kInvariant, std::move(message));
  }
  /// A failed equality check: its message (when it has one) and the two
  /// values compared,
  ///   assertion `left == right` failed: <message>
  ///     left: <left>
  ///    right: <right>
  static Status not_equal(std::string_view message, std::string_view left,
                          std::string_view right) {
    std::string text = "assertion `left == right` failed";
    if (!message.empty()) {
      text += ": ";
      text += message;
    }
    text += "\n  left: ";
    text += left;
    text += "\n right: ";
    text += right;
    return invariant(std::move(text));
  }

  bool ok() const { return kind_ == StatusKind::kOk; }
  StatusKind kind() const { return kind_; }
  /// Empty for success.
  const std::string& message() const { return message_; }

  /// The same failure, said to be a fault of one input file (unreadable,
  /// malformed, of a sample rate that cannot be compared), so that a report
  /// can name the side and the path the message itself may not name. A
  /// failure of the pair (channel counts or lengths that do not fit) is of
  /// no one file. A subject given first stays.
  Status about(InputFile file) && {
    if (!ok() && !input_) input_ = file;
    return std::move(*this);
  }
  Status about(InputFile file) const& { return Status(*this).about(file); }
  /// The input file at fault, when the failure is one file's.
  std::optional<InputFile> input() const { return input_; }

  /// Equal kind and message: the same failure, whatever file it is said to
  /// be about.
  friend bool operator==(const Status& a, const Status& b) {
    return a.kind_ == b.kind_ && a.message_ == b.message_;
  }

 private:
  Status(StatusKind kind, std::string message) : kind_(kind), message_(std::move(message)) {}

  StatusKind kind_ = StatusKind::kOk;
  std::string message_;
  std::optional<InputFile> input_;
};

/// Either a value or a failed Status. Constructing one from a Status that is
/// ok is a programming error and yields an invariant failure instead.
template <typename T>
class Result {
 public:
  Result(T value) : state_(std::move(value)) {}
  Result(Status status) : state_(std::move(status)) {
    if (std::get<Status>(state_).ok()) {
      state_ = Status::invariant("assertion failed: a failed result carries a failure");
    }
  }

  bool ok() const { return std::holds_alternative<T>(state_); }
  T& value() & { return std::get<T>(state_); }
  const T& value() const& { return std::get<T>(state_); }
  T&& value() && { return std::get<T>(std::move(state_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  /// The failure; an ok Status when the result holds a value.
  Status status() const { return ok() ? Status() : std::get<Status>(state_); }

 private:
  std::variant<T, Status> state_;
};

}  // namespace sonivex

#endif  // SONIVEX_STATUS_H_
