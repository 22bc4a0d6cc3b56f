// The fatal stop: the one way the program ends on malformed input or a broken
// internal invariant. Standard output is flushed (output already written
// stays), the message goes to standard error, and the process exits with
// status 101. Nothing else in the library ends the process.
#ifndef SONIVEX_LIB_FATAL_H_
#define SONIVEX_LIB_FATAL_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace sonivex {

inline constexpr int kFatalExitStatus = 101;

#ifdef SONIVEX_FUZZING
/// Fuzzing builds only (SONIVEX_BUILD_FUZZERS): fatal() throws this instead
/// of printing and exiting, so that a fuzz target can take the next input.
struct FatalStop {
  std::string message;
};
#endif

/// Flushes stdout, writes `message` and a newline to stderr, exits 101.
[[noreturn]] void fatal(std::string_view message);

/// Stops with `message` unless `condition` holds. Internal invariants use the
/// texts of their conditions, e.g. "assertion failed: i < channels".
inline void check(bool condition, std::string_view message) {
  if (!condition) fatal(message);
}

/// The failed equality check: its message (when it has one) and the two
/// values compared, left and right:
///   assertion `left == right` failed: <message>
///     left: <left>
///    right: <right>
[[noreturn]] void fatal_not_equal(std::string_view message, std::string_view left,
                                  std::string_view right);

template <typename L, typename R>
void check_eq(const L& left, const R& right, std::string_view message = {}) {
  if (!(left == right)) fatal_not_equal(message, std::to_string(left), std::to_string(right));
}

}  // namespace sonivex

#endif  // SONIVEX_LIB_FATAL_H_
