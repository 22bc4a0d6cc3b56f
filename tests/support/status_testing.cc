/*
 * Gives status kinds readable names and builds googletest assertion results that show the actual
 * kind and message next to the expected ones. The PrintTo overloads sit in the sonivex namespace,
 * so googletest finds them by argument-dependent lookup when it prints a Status or a StatusKind.
 */
#include "support/status_testing.h"

namespace sonivex {

std::string kind_name(StatusKind kind) {
  switch (kind) {
    case StatusKind::kOk:
      return "kOk";
    case StatusKind::kReportedError:
      return "kReportedError";
    case StatusKind::kFatal:
      return "kFatal";
    case StatusKind::kInvariant:
      return "kInvariant";
  }
  // Reached only for a value outside the four enumerators.
  return "unknown kind";
}

void PrintTo(StatusKind kind, std::ostream* os) { *os << kind_name(kind); }

void PrintTo(const Status& status, std::ostream* os) {
  *os << kind_name(status.kind());
  // An ok status prints only its kind, with no message.
  if (!status.ok()) *os << " \"" << status.message() << '"';
}

}  // namespace sonivex

namespace sonivex::testing {

::testing::AssertionResult has_status(const Status& status, StatusKind kind,
                                      const std::string& message) {
  if (status.kind() == kind && status.message() == message) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << "status is " << kind_name(status.kind()) << " with message\n"
         << status.message() << "\nexpected " << kind_name(kind) << " with message\n"
         << message;
}

::testing::AssertionResult is_ok(const Status& status) {
  if (status.ok()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "status is " << kind_name(status.kind()) << ": " << status.message();
}

}  // namespace sonivex::testing
