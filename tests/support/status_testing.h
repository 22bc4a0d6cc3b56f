// Assertions on the statuses and results the library returns: the kind and
// the exact message text of a failure, and the value of a success.
#ifndef SONIVEX_TESTS_SUPPORT_STATUS_TESTING_H_
#define SONIVEX_TESTS_SUPPORT_STATUS_TESTING_H_

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>

#include "sonivex/status.h"

namespace sonivex {

/// "kFatal", "kInvariant", ... in failure messages.
std::string kind_name(StatusKind kind);
void PrintTo(StatusKind kind, std::ostream* os);
void PrintTo(const Status& status, std::ostream* os);

}  // namespace sonivex

namespace sonivex::testing {

/// Success when `status` is a failure of `kind` with exactly `message`.
::testing::AssertionResult has_status(const Status& status, StatusKind kind,
                                      const std::string& message);

template <typename T>
::testing::AssertionResult has_status(const Result<T>& result, StatusKind kind,
                                      const std::string& message) {
  if (result.ok()) return ::testing::AssertionFailure() << "a value instead of a failure";
  return has_status(result.status(), kind, message);
}

/// Success when `status` is ok; else its kind and message.
::testing::AssertionResult is_ok(const Status& status);

template <typename T>
::testing::AssertionResult is_ok(const Result<T>& result) {
  return is_ok(result.status());
}

/// The value of `result`; a failed result fails the test and gives T{} so
/// that a loop over cases goes on with the next case.
template <typename T>
T value_or_failure(Result<T> result) {
  if (!result.ok()) {
    ADD_FAILURE() << "expected a value, got " << kind_name(result.status().kind()) << ": "
                  << result.status().message();
    return T{};
  }
  return std::move(result).value();
}

}  // namespace sonivex::testing

/// The status of `expr` (a Status or a Result) is a failure of kind `kind`
/// (a StatusKind enumerator name) with message `message`.
#define EXPECT_STATUS(expr, kind, message) \
  EXPECT_TRUE(::sonivex::testing::has_status((expr), ::sonivex::StatusKind::kind, (message)))
#define ASSERT_STATUS(expr, kind, message) \
  ASSERT_TRUE(::sonivex::testing::has_status((expr), ::sonivex::StatusKind::kind, (message)))

#define EXPECT_OK(expr) EXPECT_TRUE(::sonivex::testing::is_ok((expr)))
#define ASSERT_OK(expr) ASSERT_TRUE(::sonivex::testing::is_ok((expr)))

#define SONIVEX_TESTING_CONCAT_INNER(a, b) a##b
#define SONIVEX_TESTING_CONCAT(a, b) SONIVEX_TESTING_CONCAT_INNER(a, b)

/// `lhs = value of expr` after asserting that the Result `expr` is ok; `lhs`
/// may declare a variable: ASSERT_OK_AND_ASSIGN(WavData wav, WavData::read(p)).
#define ASSERT_OK_AND_ASSIGN(lhs, expr) \
  ASSERT_OK_AND_ASSIGN_IMPL(SONIVEX_TESTING_CONCAT(sonivex_testing_result_, __LINE__), lhs, expr)
#define ASSERT_OK_AND_ASSIGN_IMPL(result, lhs, expr) \
  auto result = (expr);                              \
  ASSERT_OK(result);                                 \
  lhs = std::move(result).value()

#endif  // SONIVEX_TESTS_SUPPORT_STATUS_TESTING_H_
