/*
 * Tests the option rules against a table of trace-option combinations, each either valid or paired
 * with the exact message validate_compare_options must report. The same table drives compare_files
 * and compare_samples to show that both refuse invalid combinations with that status. Other tests
 * check that conflict lists run both ways, which companions are required, and that the
 * thread-count check yields to a trace conflict.
 */
#include "sonivex/option_rules.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "sonivex/compare.h"

namespace sonivex {
namespace {

// One combination: which trace fields options_of fills, and the expected message.
struct TraceCase {
  bool tsm = false;
  bool ref_jbm = false;
  bool cut_jbm = false;
  bool epf = false;
  std::string error;  // empty: the combination is valid
};

// The wav paths name files expected to be absent, so a comparison that got past validation would
// fail on reading with a different status.
CompareOptions options_of(const TraceCase& c) {
  CompareOptions options;
  options.ref_wav = "no_such_ref.wav";
  options.cut_wav = "no_such_cut.wav";
  if (c.tsm) options.tsm_trace = "cut.tsm";
  if (c.ref_jbm) options.ref_jbm_trace = "ref.jbm";
  if (c.cut_jbm) options.cut_jbm_trace = "cut.jbm";
  if (c.epf) options.cut_jbm_trace_epf = "cut.epf";
  return options;
}

// Built once in a static, so the returned reference stays valid for every test.
const std::vector<TraceCase>& trace_cases() {
  // The row with tsm and epf but no cut_jbm passes the conflict pass, since the EPF trace
  // conflicts with nothing, and then fails on its companion.
  static const std::vector<TraceCase> cases = {
      {false, false, false, false, ""},
      {true, false, false, false, ""},
      {false, false, true, false, ""},
      {false, true, true, false, ""},
      {false, true, true, true, ""},
      {false, false, true, true, ""},
      {true, false, true, false, "tsm_trace cannot be used with ref_jbm_trace or cut_jbm_trace"},
      // A conflict is named before a missing companion.
      {true, true, false, false, "tsm_trace cannot be used with ref_jbm_trace or cut_jbm_trace"},
      {true, true, true, true, "tsm_trace cannot be used with ref_jbm_trace or cut_jbm_trace"},
      {true, false, false, true, "cut_jbm_trace_epf needs cut_jbm_trace"},
      {false, true, false, false, "ref_jbm_trace needs cut_jbm_trace"},
      {false, true, false, true, "ref_jbm_trace needs cut_jbm_trace"},
      {false, false, false, true, "cut_jbm_trace_epf needs cut_jbm_trace"},
  };
  return cases;
}

std::string describe(const TraceCase& c) {
  return std::string("tsm=") + (c.tsm ? "1" : "0") + " ref_jbm=" + (c.ref_jbm ? "1" : "0") +
         " cut_jbm=" + (c.cut_jbm ? "1" : "0") + " epf=" + (c.epf ? "1" : "0");
}

TEST(OptionRulesTest, EveryTraceCombinationIsValidOrAReportedError) {
  for (const TraceCase& c : trace_cases()) {
    const Status status = validate_compare_options(options_of(c));
    // Valid rows must come back ok; the status message is printed to explain a failure.
    if (c.error.empty()) {
      EXPECT_TRUE(status.ok()) << describe(c) << ": " << status.message();
    } else {
      EXPECT_EQ(status, Status::reported_error(c.error)) << describe(c);
    }
  }
}

// An embedder's invalid combination comes back from the comparison itself,
// before any file is read: never ignored, never an invariant failure.
TEST(OptionRulesTest, ComparisonsRefuseInvalidCombinationsBeforeReading) {
  for (const TraceCase& c : trace_cases()) {
    // Valid rows are skipped because they would go on to read the absent files.
    if (c.error.empty()) continue;
    const Result<Comparison> from_files = compare_files(options_of(c));
    EXPECT_EQ(from_files.status(), Status::reported_error(c.error)) << describe(c);
    // 960 zero samples serve as both inputs, so the error status can come only from the option
    // rules.
    AudioBuffer silence;
    silence.samples.assign(960, 0.0f);
    const Result<Comparison> from_samples = compare_samples(silence, silence, options_of(c));
    EXPECT_EQ(from_samples.status(), Status::reported_error(c.error)) << describe(c);
  }
}

TEST(OptionRulesTest, RulesAreSymmetricAndNameTheFields) {
  for (TraceOption option : {TraceOption::kTsmTrace, TraceOption::kRefJbmTrace,
                             TraceOption::kCutJbmTrace, TraceOption::kCutJbmTraceEpf}) {
    // For each listed conflict, the other option must list this one back.
    for (TraceOption other : conflicting_options(option)) {
      bool back = false;
      for (TraceOption o : conflicting_options(other)) back = back || o == option;
      EXPECT_TRUE(back) << option_name(option) << " / " << option_name(other);
    }
  }
  EXPECT_EQ(required_option(TraceOption::kRefJbmTrace), TraceOption::kCutJbmTrace);
  EXPECT_EQ(required_option(TraceOption::kCutJbmTraceEpf), TraceOption::kCutJbmTrace);
  EXPECT_EQ(required_option(TraceOption::kTsmTrace), std::nullopt);
  EXPECT_EQ(option_name(TraceOption::kCutJbmTraceEpf), "cut_jbm_trace_epf");
}

TEST(OptionRulesTest, NoThreadsIsAReportedError) {
  CompareOptions options;
  options.jobs = 0;
  EXPECT_EQ(validate_compare_options(options), Status::reported_error("jobs must be at least 1"));
  // With jobs still zero, adding a conflict changes the message, showing that the thread-count
  // check runs last.
  options.tsm_trace = "cut.tsm";
  options.ref_jbm_trace = "ref.jbm";
  EXPECT_EQ(validate_compare_options(options).message(),
            "tsm_trace cannot be used with ref_jbm_trace or cut_jbm_trace");
}

}  // namespace
}  // namespace sonivex
