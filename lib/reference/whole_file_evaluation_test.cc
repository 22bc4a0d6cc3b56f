/*
 * Tests the whole-file evaluate() on silent files built by hand and on real speech fixtures.
 * Helpers make 48 kHz silent WavData, wrap checked TsmMappings in shared pointers, and build
 * ComparisonSetups with no starting regions. Each test moves both files into evaluate and checks
 * the per-channel MLD, the per-channel statistics and the final ignored regions. Progress
 * callbacks are turned into "channel/channels side" strings, so the order of loudness steps can be
 * compared across job counts. The real-speech test runs each pair on one thread and on several,
 * and compares every float by its bit pattern.
 */
#include "lib/reference/whole_file_evaluation.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "lib/src/tsm/jbm_trace.h"
#include "lib/reference/whole_file_setup.h"
#include "support/status_testing.h"

namespace sonivex {
namespace {

// Silent signals only, apart from the real speech below: their loudness is
// zero in every band at any playback level, so these tests do not depend on
// the loudness model's values.

using Ranges = std::vector<SampleRange>;
using SegmentMld = SegmentMldList;
using testing::value_or_failure;

// All samples are zero and interleaved, so the buffer holds samples_per_channel × channels values.
// The rate is 48000 because the loudness engine refuses any other rate, as
// LoudnessFailureIsReturned shows.
WavData silence(uint16_t channels, uint64_t samples_per_channel) {
  WavData wav;
  wav.sample_rate = 48000;
  wav.channels = channels;
  wav.samples.assign(samples_per_channel * channels, 0.0f);
  return wav;
}

// On a rejected frame list the failure is recorded and nullptr is returned, so the test goes on
// with a side that has no mapping.
SharedTsmMapping shared(std::vector<TsmFrame> frames) {
  Result<TsmMapping> mapping = TsmMapping::create(std::move(frames));
  EXPECT_OK(mapping);
  if (!mapping.ok()) return nullptr;
  return std::make_shared<const TsmMapping>(std::move(mapping).value());
}

// A set-up by hand: `channels` channels, the sides' mappings, and the
// regions each side starts with.
ComparisonSetup setup_of(uint16_t channels, bool ignore_scaled, SharedTsmMapping ref_mapping,
                         SharedTsmMapping cut_mapping) {
  // The ignored regions start empty; tests that need starting regions add them to the returned
  // set-up.
  ComparisonSetup setup;
  setup.config.channels = channels;
  setup.config.ignore_scaled = ignore_scaled;
  setup.ref_mapping = std::move(ref_mapping);
  setup.cut_mapping = std::move(cut_mapping);
  return setup;
}

// For example, channel 1 of 2 on the side under test gives "1/2 cut".
std::string step_text(const LoudnessStep& step) {
  return std::to_string(step.channel) + "/" + std::to_string(step.channels) +
         (step.side == LoudnessSide::kRef ? " ref" : " cut");
}

TEST(EvaluationTest, EvaluatesEveryChannelInOrder) {
  // Channel 1 of the reference differs at sample 1 (one channel from each
  // side, taken at its index); the other channel is bit-exact.
  WavData ref = silence(2, 200);
  // Interleaved index: sample 1 × 2 channels + channel 1 = 3.
  ref.samples[3] = 0.5f;  // channel 1, sample 1
  WavData cut = silence(2, 200);
  ComparisonSetup setup = setup_of(2, false, nullptr, nullptr);
  setup.ignored_cut.add(150, 200);

  ASSERT_OK_AND_ASSIGN(const Evaluation evaluation,
                       evaluate(setup, std::move(ref), std::move(cut), EvaluationOptions{}));
  ASSERT_EQ(evaluation.channels.size(), 2u);
  for (const ChannelEvaluation& channel : evaluation.channels) {
    // Without a mapping the frame method runs, and 200 samples give ⌈200 ÷ 96⌉ = 3 loudness
    // frames, each one segment.
    EXPECT_EQ(channel.mld.segment_mld.size(), 3u);
  }
  EXPECT_EQ(evaluation.channels[0].mld.segment_mld, (SegmentMld{0.0f, 0.0f, 0.0f}));
  EXPECT_TRUE(evaluation.channels[0].statistics.is_bit_exact);
  EXPECT_FALSE(evaluation.channels[1].statistics.is_bit_exact);
  // first_diff counts samples within the channel, not interleaved positions.
  EXPECT_EQ(evaluation.channels[1].statistics.first_diff, 1u);
  EXPECT_FALSE(evaluation.channels[1].statistics.ref_zero_only);
  EXPECT_TRUE(evaluation.channels[1].statistics.cut_zero_only);
  // The set-up's regions come through.
  EXPECT_TRUE(evaluation.ignored_ref.ranges().empty());
  EXPECT_EQ(evaluation.ignored_cut.ranges(), (Ranges{{150, 200}}));
}

// The statistics see the final ignored regions: a difference inside a
// region the set-up ignores does not count.
TEST(EvaluationTest, StatisticsSkipIgnoredRegions) {
  WavData ref = silence(1, 200);
  // Sample 160 falls inside [150, 200), which the set-up ignores, so the pair must still count as
  // bit-exact with no first difference.
  ref.samples[160] = 0.5f;
  ComparisonSetup setup = setup_of(1, false, nullptr, nullptr);
  setup.ignored_cut.add(150, 200);
  ASSERT_OK_AND_ASSIGN(const Evaluation evaluation,
                       evaluate(setup, std::move(ref), silence(1, 200), EvaluationOptions{}));
  ASSERT_EQ(evaluation.channels.size(), 1u);
  EXPECT_TRUE(evaluation.channels[0].statistics.is_bit_exact);
  EXPECT_FALSE(evaluation.channels[0].statistics.first_diff.has_value());
}

TEST(EvaluationTest, ProgressIsToldBeforeEachSideOfEachChannel) {
  // Both job counts must report the same steps in the same order.
  for (uint32_t jobs : {1u, 3u}) {
    SCOPED_TRACE(jobs);
    std::vector<std::string> steps;
    EvaluationOptions options;
    options.jobs = jobs;
    options.progress = [&steps](const LoudnessStep& step) { steps.push_back(step_text(step)); };
    ASSERT_OK(evaluate(setup_of(2, false, nullptr, nullptr), silence(2, 200), silence(2, 200),
                       options));
    EXPECT_EQ(steps, (std::vector<std::string>{"0/2 ref", "0/2 cut", "1/2 ref", "1/2 cut"}));
  }
}

TEST(EvaluationTest, ChannelsOfASideAddToOneList) {
  // Unscaled [0, 96) plays unchanged; unscaled [96, 192) plays as [96, 288), stretched to twice
  // its length. This is why the cut file holds 288 samples and the reference 192.
  const SharedTsmMapping cut_mapping = shared({{0, 96, 0, 96}, {96, 192, 96, 288}});
  ASSERT_OK_AND_ASSIGN(const Evaluation evaluation,
                       evaluate(setup_of(2, true, nullptr, cut_mapping), silence(2, 192),
                                silence(2, 288), EvaluationOptions{}));
  ASSERT_EQ(evaluation.channels.size(), 2u);
  for (const ChannelEvaluation& channel : evaluation.channels) {
    // With ignore_scaled, segment 1 lies in the stretched stretch and is skipped, so it has no
    // value; segment 0 compares silence with silence.
    EXPECT_EQ(channel.mld.segment_mld, (SegmentMld{0.0f, std::nullopt}));
    EXPECT_FALSE(channel.statistics.non_be_frames.has_value());
  }
  // Both channels mark the same stretch, yet each side's list is expected to hold it once.
  EXPECT_EQ(evaluation.ignored_ref.ranges(), (Ranges{{96, 192}}));
  EXPECT_EQ(evaluation.ignored_cut.ranges(), (Ranges{{96, 288}}));
}

TEST(EvaluationTest, TailBeyondTheLastSegmentIsIgnored) {
  // An unscaled mapping over 250 samples: the evaluation uses min(300, 250) = 250 samples, which
  // gives 3 segments.
  const SharedTsmMapping cut_mapping = shared({{0, 250, 0, 250}});
  ASSERT_OK_AND_ASSIGN(const Evaluation evaluation,
                       evaluate(setup_of(1, false, nullptr, cut_mapping), silence(1, 300),
                                silence(1, 250), EvaluationOptions{}));
  ASSERT_EQ(evaluation.channels.size(), 1u);
  EXPECT_EQ(evaluation.channels[0].mld.segment_mld.size(), 3u);
  // The three segments reach ⌈250 ÷ 96⌉ × 96 = 288, so the reference tail [288, 300) is left
  // uncovered. The cut's 250 samples all lie within the covered span.
  EXPECT_EQ(evaluation.ignored_ref.ranges(), (Ranges{{288, 300}}));
  EXPECT_TRUE(evaluation.ignored_cut.ranges().empty());
}

// Inputs that the set-up would have refused are invariant failures of the
// evaluation, with the failed condition.
TEST(EvaluationTest, InconsistentSetups) {
  // Each case is a set-up that disagrees with its files. The channel count exceeds the files'
  // channels, the mapping plays 20 samples of a 10-sample file, the lengths differ by at least a
  // frame, or only the reference has a mapping. Each must fail with the given message.
  struct Case {
    const char* name;
    ComparisonSetup setup;
    WavData ref;
    WavData cut;
    std::string message;
  };
  Case cases[] = {
      {"more channels than the files hold", setup_of(2, false, nullptr, nullptr), silence(1, 10),
       silence(1, 10), "assertion failed: i < channels"},
      {"mapping longer than the file", setup_of(1, false, nullptr, shared({{0, 20, 0, 20}})),
       silence(1, 10), silence(1, 10),
       "assertion `left == right` failed: The length of post-scaled audio must be consistent\n"
       "  left: 20\n right: 10"},
      {"lengths a frame apart", setup_of(1, false, nullptr, nullptr), silence(1, 2000),
       silence(1, 10),
       "assertion failed: ref_channel.len_pre_tsm().abs_diff(cut_channel.len_pre_tsm()) <\n"
       "    config.frame_size"},
      {"mapping on the reference alone", setup_of(1, false, shared({{0, 96, 0, 96}}), nullptr),
       silence(1, 96), silence(1, 96), "not implemented"},
  };
  // The loop takes each case by non-const reference because ref and cut are moved out of it.
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_STATUS(evaluate(c.setup, std::move(c.ref), std::move(c.cut), EvaluationOptions{}),
                  kInvariant, c.message);
  }
}

// A failing loudness step fails the evaluation with its status, on one
// thread and on several.
TEST(EvaluationTest, LoudnessFailureIsReturned) {
  // The cut side at 44100 Hz fails its loudness step. The status must be the same whether one
  // thread or three compute the matrices.
  for (uint32_t jobs : {1u, 3u}) {
    SCOPED_TRACE(jobs);
    WavData cut = silence(2, 200);
    cut.sample_rate = 44100;
    EvaluationOptions options;
    options.jobs = jobs;
    EXPECT_STATUS(evaluate(setup_of(2, false, nullptr, nullptr), silence(2, 200), std::move(cut),
                           options),
                  kInvariant,
                  "assertion `left == right` failed: the loudness engine requires a 48 kHz "
                  "sample rate\n  left: 44100\n right: 48000");
  }
}

// Real speech, evaluated on one thread and on several: every MLD result,
// statistic and ignored region must be the same to the bit, and progress
// names the same steps in the same order.
struct RealPair {
  std::string ref_wav;
  std::string cut_wav;
  // An empty trace name makes jbm_mapping return nullptr, leaving that side unscaled.
  std::string ref_trace;  // JBM traces; empty: none
  std::string cut_trace;
  bool ignore_scaled = false;
};

std::string fixture(const std::string& name) {
  // SONIVEX_FIXTURES_DIR is a string literal, so it joins "/" at compile time.
  return std::string(SONIVEX_FIXTURES_DIR "/") + name;
}

// Reads the trace and converts it against the file's rate and length. Only a TsmMapping
// alternative is accepted; any other alternative or a failed result records a test failure and
// gives no mapping.
SharedTsmMapping jbm_mapping(const std::string& trace, const WavData& wav) {
  if (trace.empty()) return nullptr;
  const auto entries = value_or_failure(read_jbm_trace(fixture(trace)));
  auto mapping = jbm_trace_to_mapping(entries, wav.sample_rate, 20, wav.len());
  EXPECT_OK(mapping);
  if (!mapping.ok() || !std::holds_alternative<TsmMapping>(*mapping)) {
    ADD_FAILURE() << "no mapping from " << trace;
    return nullptr;
  }
  return std::make_shared<const TsmMapping>(std::get<TsmMapping>(std::move(mapping).value()));
}

struct Evaluated {
  Evaluation evaluation;
  std::vector<std::string> steps;
};

// Builds the set-up through WavDiff::create from the fixtures and their mappings. Then evaluates
// the set-up and both files moved out of the diff, with the given job count. Each progress step is
// appended to the result.
Evaluated evaluate_pair(const RealPair& pair, uint32_t jobs) {
  WavData ref = value_or_failure(WavData::read(fixture(pair.ref_wav)));
  WavData cut = value_or_failure(WavData::read(fixture(pair.cut_wav)));
  WavDiffOptions wav_diff_options;
  wav_diff_options.ref_mapping = jbm_mapping(pair.ref_trace, ref);
  wav_diff_options.cut_mapping = jbm_mapping(pair.cut_trace, cut);
  wav_diff_options.ignore_scaled = pair.ignore_scaled;
  WavDiff diff = value_or_failure(WavDiff::create(std::move(ref), std::move(cut), wav_diff_options));
  Evaluated result;
  EvaluationOptions options;
  options.jobs = jobs;
  options.progress = [&result](const LoudnessStep& step) { result.steps.push_back(step_text(step)); };
  result.evaluation = value_or_failure(
      evaluate(diff.setup, std::move(diff.ref), std::move(diff.cut), options));
  return result;
}

// A bit comparison demands identical floats: it tells 0.0 from -0.0, which operator== treats as
// equal.
uint32_t bits(float value) { return std::bit_cast<uint32_t>(value); }

// Compares the statistics one field at a time, so a failure names the field that differs.
void expect_same_statistics(const ChannelStatistics& a, const ChannelStatistics& b) {
  EXPECT_EQ(a.is_bit_exact, b.is_bit_exact);
  EXPECT_EQ(a.first_diff, b.first_diff);
  EXPECT_EQ(a.ref_zero_only, b.ref_zero_only);
  EXPECT_EQ(a.cut_zero_only, b.cut_zero_only);
  EXPECT_EQ(a.non_be_frames, b.non_be_frames);
  EXPECT_EQ(a.clippings_ref, b.clippings_ref);
  EXPECT_EQ(a.clippings_cut, b.clippings_cut);
  EXPECT_EQ(a.wrap_arounds_ref, b.wrap_arounds_ref);
  EXPECT_EQ(a.wrap_arounds_cut, b.wrap_arounds_cut);
  EXPECT_EQ(a.distortions_against_ref, b.distortions_against_ref);
}

TEST(EvaluationTest, SameResultsForAnyNumberOfJobs) {
  // An unscaled stereo pair, then a JBM pair scaled on the cut side with and without
  // ignore_scaled, then one scaled on both sides.
  const RealPair pairs[] = {
      {"e2e/stereo_ref.wav", "e2e/stereo_cut.wav", "", "", false},
      {"e2e/jbm_ref.wav", "e2e/jbm_cut.wav", "", "traces/cut_jbm_trace.txt", false},
      {"e2e/jbm_ref.wav", "e2e/jbm_cut.wav", "", "traces/cut_jbm_trace.txt", true},
      {"e2e/jbm_ref.wav", "e2e/jbm_cut.wav", "traces/ref_jbm_trace.txt",
       "traces/cut_jbm_trace.txt", true},
  };
  for (const RealPair& pair : pairs) {
    SCOPED_TRACE(pair.ref_wav + " " + pair.ref_trace + " " + pair.cut_trace +
                 (pair.ignore_scaled ? " ignore" : ""));
    // The one-thread run is the baseline that the 3- and 4-job runs must match.
    const Evaluated one = evaluate_pair(pair, 1);
    ASSERT_FALSE(one.evaluation.channels.empty());
    for (uint32_t jobs : {3u, 4u}) {
      SCOPED_TRACE(jobs);
      const Evaluated many = evaluate_pair(pair, jobs);
      ASSERT_EQ(one.evaluation.channels.size(), many.evaluation.channels.size());
      for (size_t i = 0; i < one.evaluation.channels.size(); ++i) {
        const SegmentedMld& a = one.evaluation.channels[i].mld;
        const SegmentedMld& b = many.evaluation.channels[i].mld;
        EXPECT_FALSE(a.segment_mld.empty());
        ASSERT_EQ(a.segment_mld.size(), b.segment_mld.size());
        for (size_t k = 0; k < a.segment_mld.size(); ++k) {
          // Streaming k names the segment that differs.
          ASSERT_EQ(a.segment_mld[k].has_value(), b.segment_mld[k].has_value()) << k;
          if (a.segment_mld[k]) {
            EXPECT_EQ(bits(*a.segment_mld[k]), bits(*b.segment_mld[k])) << k;
          }
        }
        EXPECT_EQ(bits(a.max), bits(b.max));
        EXPECT_EQ(bits(a.avg), bits(b.avg));
        EXPECT_EQ(a.max_range_ref, b.max_range_ref);
        EXPECT_EQ(a.max_range_cut, b.max_range_cut);
        EXPECT_EQ(a.louder, b.louder);
        EXPECT_EQ(a.quieter, b.quieter);
        expect_same_statistics(one.evaluation.channels[i].statistics,
                               many.evaluation.channels[i].statistics);
      }
      EXPECT_EQ(one.evaluation.ignored_ref.ranges(), many.evaluation.ignored_ref.ranges());
      EXPECT_EQ(one.evaluation.ignored_cut.ranges(), many.evaluation.ignored_cut.ranges());
      EXPECT_EQ(one.steps, many.steps);
    }
    // Each channel reports one step per side.
    EXPECT_EQ(one.steps.size(), one.evaluation.channels.size() * 2);
  }
}

TEST(EvaluationTest, IgnoredRegionsOfTheRealJbmPairAreFound) {
  // Guards the comparison above against comparing two empty lists.
  const Evaluated three = evaluate_pair(
      {"e2e/jbm_ref.wav", "e2e/jbm_cut.wav", "", "traces/cut_jbm_trace.txt", true}, 3);
  // A non-empty list here shows that the equality check on ignored regions above compares real
  // ranges.
  EXPECT_FALSE(three.evaluation.ignored_cut.ranges().empty());
}

}  // namespace
}  // namespace sonivex
