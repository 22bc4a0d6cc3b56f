// Invariant checks and status propagation inside the library. A broken
// invariant is not a crash: it comes back to the caller as a Status of kind
// kInvariant carrying the failed condition's text, like every other failure.
#ifndef SONIVEX_LIB_CHECK_H_
#define SONIVEX_LIB_CHECK_H_

#include <string>
#include <string_view>
#include <utility>

#include "sonivex/status.h"

namespace sonivex {

/// An invariant failure with `text` unless `condition` holds. The texts are
/// those of the conditions, e.g. "assertion failed: i < channels".
inline Status check(bool condition, std::string_view text) {
  if (condition) return Status();
  return Status::invariant(std::string(text));
}

/// The failed equality check, with both values (see Status::not_equal).
template <typename L, typename R>
Status check_eq(const L& left, const R& right, std::string_view message = {}) {
  if (left == right) return Status();
  return Status::not_equal(message, std::to_string(left), std::to_string(right));
}

}  // namespace sonivex

/// Returns the Status of `expr` from the enclosing function unless it is ok.
#define SONIVEX_RETURN_IF_ERROR(expr)                          \
  do {                                                         \
    ::sonivex::Status sonivex_status_ = (expr);                \
    if (!sonivex_status_.ok()) return sonivex_status_;         \
  } while (false)

#define SONIVEX_STATUS_CONCAT_INNER(a, b) a##b
#define SONIVEX_STATUS_CONCAT(a, b) SONIVEX_STATUS_CONCAT_INNER(a, b)

/// `lhs = value of expr`, or returns its Status from the enclosing function.
/// `lhs` may declare a variable: SONIVEX_ASSIGN_OR_RETURN(WavData wav, ...).
#define SONIVEX_ASSIGN_OR_RETURN(lhs, expr) \
  SONIVEX_ASSIGN_OR_RETURN_IMPL(SONIVEX_STATUS_CONCAT(sonivex_result_, __LINE__), lhs, expr)
#define SONIVEX_ASSIGN_OR_RETURN_IMPL(result, lhs, expr) \
  auto result = (expr);                                  \
  if (!result.ok()) return result.status();              \
  lhs = std::move(result).value()

#endif  // SONIVEX_LIB_CHECK_H_
