// Errors that a user causes with consistent but unsuitable inputs travel as
// values carrying their fixed message text, up to the front end, which alone
// prints them and chooses the exit status.
#ifndef SONIVEX_LIB_RESULT_H_
#define SONIVEX_LIB_RESULT_H_

#include <string>
#include <utility>
#include <variant>

namespace sonivex {

/// A user error: the text printed after "Error: ".
struct Error {
  std::string message;
};

/// Either a value or an `Error`.
template <typename T>
class Result {
 public:
  Result(T value) : state_(std::move(value)) {}
  Result(Error error) : state_(std::move(error)) {}

  bool ok() const { return std::holds_alternative<T>(state_); }
  T& value() & { return std::get<T>(state_); }
  const T& value() const& { return std::get<T>(state_); }
  T&& value() && { return std::get<T>(std::move(state_)); }
  const Error& error() const { return std::get<Error>(state_); }

 private:
  std::variant<T, Error> state_;
};

}  // namespace sonivex

#endif  // SONIVEX_LIB_RESULT_H_
