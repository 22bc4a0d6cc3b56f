/*
 * Tests for the comparison set-up, run through WavDiff::create on small in-memory WAV files and
 * through check_length_tolerance directly. They pin the order in which set-up failures are
 * reported, the length checks between wav files and their mappings, the configuration derived from
 * the options, the bit-exact verdict with and without mappings, and how files of unequal length
 * are aligned. One test hands a set-up to evaluate() to show that each channel is read from its
 * own interleaved samples. The mappings here take frames whose first pair is the unscaled range
 * and whose second is the played range, as the expected lengths show.
 */
#include "lib/src/wav_diff.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "lib/reference/whole_file_evaluation.h"
#include "lib/reference/whole_file_setup.h"
#include "support/status_testing.h"

namespace sonivex {
namespace {

// Leaves bits and format at 16-bit integer unless a case varies them, so two default wavs differ
// only in rate, channels and samples.
WavData make_wav(uint32_t rate, uint16_t channels, std::vector<float> samples,
                 uint16_t bits = 16, SampleFormat format = SampleFormat::kInt) {
  WavData w;
  w.samples = std::move(samples);
  w.sample_rate = rate;
  w.channels = channels;
  w.bits_per_sample = bits;
  w.sample_format = format;
  return w;
}

// 48 kHz zeros, per_channel frames of all channels, so the rate check always passes and equal
// lengths compare bit-exactly.
WavData silence(uint64_t per_channel, uint16_t channels = 1) {
  return make_wav(48000, channels, std::vector<float>(per_channel * channels, 0.0f));
}

SharedTsmMapping mapping(std::vector<TsmFrame> frames) {
  // A mapping that fails to build flags the test, and nullptr then lets the case run as if
  // unmapped.
  Result<TsmMapping> created = TsmMapping::create(std::move(frames));
  EXPECT_OK(created);
  if (!created.ok()) return nullptr;
  return std::make_shared<const TsmMapping>(std::move(created).value());
}

Result<WavDiff> diff_of(WavData ref, WavData cut, SharedTsmMapping ref_map = nullptr,
                        SharedTsmMapping cut_map = nullptr, uint32_t frame_ms = 20) {
  // 92.0 and false are a fixed playback level and ignore_scaled; frame_ms defaults to 20, a
  // 960-sample frame at 48 kHz.
  return WavDiff::create(std::move(ref), std::move(cut),
                         WavDiffOptions{std::move(ref_map), std::move(cut_map), frame_ms, 92.0,
                                        false});
}

// "<ok>", or the message of a reported error; any other failure names its
// kind.
std::string error_of(const Result<WavDiff>& r) {
  if (r.ok()) return "<ok>";
  // The kind is prefixed so that an invariant or other failure never passes for an expected
  // reported message.
  if (r.status().kind() != StatusKind::kReportedError) {
    return kind_name(r.status().kind()) + ": " + r.status().message();
  }
  return r.status().message();
}

TEST(WavDiffTest, SetupErrorsInTheirOrder) {
  struct Case {
    const char* name;
    WavData ref, cut;
    uint32_t frame_ms;
    const char* error;
  };
  // Each case also breaks later checks, so only the first failing check's message can match: both
  // rates are bad and the channels differ in the first case, and the channel case also has a 0 ms
  // frame.
  Case cases[] = {
      {"ref rate first", make_wav(44100, 1, {}), make_wav(16000, 2, {}), 20,
       "sample rate of 44100 is not supported; currently only 48 kHz is supported"},
      {"cut rate", make_wav(48000, 1, {}), make_wav(44100, 2, {}), 20,
       "sample rate of 44100 is not supported; currently only 48 kHz is supported"},
      {"channels", silence(10, 1), silence(10, 2), 0, "mismatched channel counts: ref has 1, cut has 2"},
      {"zero frame size", silence(10), silence(99999), 0, "frame size of 0 ms is not supported"},
      {"959 apart passes", silence(1000), silence(1959), 20, "<ok>"},
      {"960 apart, cut longer", silence(1000), silence(1960), 20,
       "cut wav is 20ms (960 samples) longer than ref wav"},
      {"960 apart, ref longer", silence(1960), silence(1000), 20,
       "ref wav is 20ms (960 samples) longer than cut wav"},
      {"just under a 1 s frame apart", silence(47999 + 96000), silence(96000), 1000, "<ok>"},
      {"tolerance follows frame size", silence(48000 + 96000), silence(96000), 10,
       "ref wav is 1s (48000 samples) longer than cut wav"},
  };
  // With 20 ms frames the tolerance is 960 - 1 = 959 samples; with 1000 ms it is 47999, and with
  // 10 ms it is 479, so a 48000-sample gap fails.
  for (Case& c : cases) {
    EXPECT_EQ(error_of(diff_of(std::move(c.ref), std::move(c.cut), nullptr, nullptr, c.frame_ms)),
              c.error)
        << c.name;
  }
}

// The wav-to-trace check has no tolerance: 961 against 960 is one sample (20µs), and a cut trace
// playing 960 against a 900-sample wav is 60 samples (1.25ms).
TEST(WavDiffTest, TraceLengthChecks) {
  // A reference one sample longer than its trace.
  EXPECT_EQ(error_of(diff_of(silence(961), silence(960), mapping({{0, 960, 0, 960}}),
                             mapping({{0, 960, 0, 960}}))),
            "ref wav is 20\u00b5s (1 samples) longer than ref trace");
  // Only the cut is mapped here, since a mapped reference alone is refused after the length checks
  // pass.
  EXPECT_EQ(error_of(diff_of(silence(960), silence(900), nullptr, mapping({{0, 960, 0, 960}}))),
            "cut trace is 1.25ms (60 samples) longer than cut wav");
  // The pre-scaling lengths are compared: the cut trace consumed 1920 samples.
  EXPECT_EQ(error_of(diff_of(silence(960), silence(960), nullptr,
                             mapping({{0, 1920, 0, 960}}))),
            "cut wav is 20ms (960 samples) longer than ref wav");
}

// A mapping may claim at most four times its played length plus a minute of
// unscaled time (2 880 000 samples); both sides are checked, the reference
// first.
TEST(WavDiffTest, UnscaledTimeFarBeyondThePlayedFileIsAnError) {
  // 4 × 960 + 2880000 = 2883840; one more sample, 2883841, is 60.08002s and over the limit.
  const uint64_t limit = 4 * 960 + 2880000;
  EXPECT_EQ(error_of(diff_of(silence(960), silence(960), mapping({{0, limit, 0, 960}}),
                             mapping({{0, limit, 0, 960}}))),
            "<ok>");
  // Both mappings claim the same unscaled length so the ref-to-cut tolerance passes and the
  // unscaled check is reached.
  EXPECT_EQ(error_of(diff_of(silence(960), silence(960), mapping({{0, limit + 1, 0, 960}}),
                             mapping({{0, limit + 1, 0, 960}}))),
            "ref trace - unscaled time of 60.08002s (2883841 samples) is far longer than the "
            "20ms (960 samples) of the ref wav can explain");
  // The cut mapping is also over the limit, through two frames, yet the reference's message comes
  // first.
  EXPECT_EQ(error_of(diff_of(silence(960), silence(960), mapping({{0, limit + 1, 0, 960}}),
                             mapping({{0, limit, 0, 480}, {limit, limit + 1, 480, 960}}))),
            "ref trace - unscaled time of 60.08002s (2883841 samples) is far longer than the "
            "20ms (960 samples) of the ref wav can explain");
  // The largest claim a mapping can make.
  const uint64_t huge = UINT64_MAX;
  // 960 × 4 plus the slack does not overflow, so UINT64_MAX is compared against the plain limit
  // and its duration still prints.
  EXPECT_EQ(error_of(diff_of(silence(960), silence(960), mapping({{0, huge, 0, 960}}),
                             mapping({{0, huge, 0, 960}}))),
            "ref trace - unscaled time of 15372286728091.292992s (18446744073709551615 samples) is "
            "far longer than the 20ms (960 samples) of the ref wav can explain");
}

TEST(WavDiffTest, Configuration) {
  // Lengths 1000 and 1001 differ by one sample, well within the 959-sample tolerance.
  Result<WavDiff> r = WavDiff::create(silence(1000, 2), silence(1001, 2),
                                      WavDiffOptions{nullptr, nullptr, 20, 80.5, true});
  ASSERT_OK(r);
  const Config& c = r->setup.config;
  EXPECT_EQ(c.frame_size, 960u);
  // 2002 samples ÷ 2 channels = 1001 frames of samples, 1001 ÷ 960 ≈ 1.04, rounded up to 2.
  EXPECT_EQ(c.frame_count, 2u);  // ⌈1001 ÷ 960⌉ from the longer file
  EXPECT_EQ(c.playback_level, 80.5);
  EXPECT_EQ(c.sample_rate, 48000u);
  EXPECT_EQ(c.channels, 2u);
  EXPECT_TRUE(c.ignore_scaled);
}

TEST(WavDiffTest, BitExactVerdict) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    WavData ref, cut;
    bool bit_exact;
  };
  // The bits, format and length cases fail before the samples are compared; the NaN and
  // signed-zero cases reach the comparison itself.
  Case cases[] = {
      {"identical", make_wav(48000, 1, {0.5f, -0.25f}), make_wav(48000, 1, {0.5f, -0.25f}), true},
      {"signed zeros are equal", make_wav(48000, 1, {0.0f}), make_wav(48000, 1, {-0.0f}), true},
      {"NaN never equals", make_wav(48000, 1, {nan}), make_wav(48000, 1, {nan}), false},
      {"one sample differs", make_wav(48000, 1, {0.5f, 0.25f}), make_wav(48000, 1, {0.5f, 0.5f}), false},
      {"bits differ", make_wav(48000, 1, {0.5f}, 16), make_wav(48000, 1, {0.5f}, 24), false},
      {"format differs", make_wav(48000, 1, {0.5f}, 32, SampleFormat::kInt),
       make_wav(48000, 1, {0.5f}, 32, SampleFormat::kFloat), false},
      {"lengths differ", make_wav(48000, 1, {0.5f}), make_wav(48000, 1, {0.5f, 0.0f}), false},
  };
  for (Case& c : cases) {
    Result<WavDiff> r = diff_of(std::move(c.ref), std::move(c.cut));
    ASSERT_OK(r) << c.name;
    EXPECT_EQ(r->setup.bit_exact, c.bit_exact) << c.name;
  }
}

TEST(WavDiffTest, BitExactVerdictWithMappings) {
  // 480-sample frames whose unscaled and played ranges match; the scaled variants split the same
  // 960 unscaled samples unevenly over two 480-sample played frames.
  const std::vector<TsmFrame> unscaled = {{0, 480, 0, 480}, {480, 960, 480, 960}};
  const std::vector<TsmFrame> other_unscaled = {{0, 960, 0, 960}};
  const std::vector<TsmFrame> scaled = {{0, 400, 0, 480}, {400, 960, 480, 960}};
  const std::vector<TsmFrame> other_scaled = {{0, 500, 0, 480}, {500, 960, 480, 960}};
  struct Case {
    const char* name;
    std::vector<TsmFrame> ref, cut;  // empty: no mapping
    bool bit_exact;
  };
  // Two unscaled mappings allow bit-exactness even with different frames, scaled ones only when
  // equal, and a lone cut mapping only when unscaled.
  const Case cases[] = {
      {"cut unscaled", {}, unscaled, true},
      {"cut scaled", {}, scaled, false},
      {"both unscaled, different frames", unscaled, other_unscaled, true},
      {"both scaled, equal", scaled, scaled, true},
      {"both scaled, different", scaled, other_scaled, false},
      {"one scaled", unscaled, scaled, false},
  };
  for (const Case& c : cases) {
    Result<WavDiff> r = diff_of(silence(960), silence(960), c.ref.empty() ? nullptr : mapping(c.ref),
                                c.cut.empty() ? nullptr : mapping(c.cut));
    ASSERT_OK(r) << c.name;
    EXPECT_EQ(r->setup.bit_exact, c.bit_exact) << c.name;
  }
}

TEST(WavDiffTest, UnequalLengthsIgnoreTheLongerTail) {
  // 1480 - 1000 = 480 frames apart, within the 959 tolerance, so the cut's tail [1000, 1480) is
  // ignored.
  Result<WavDiff> r = diff_of(silence(1000, 2), silence(1480, 2));
  ASSERT_OK(r);
  const WavDiff& d = r.value();
  EXPECT_FALSE(d.setup.bit_exact);
  EXPECT_EQ(d.setup.ref_len, 1000u);
  EXPECT_EQ(d.setup.cut_len, 1480u);
  EXPECT_TRUE(d.setup.ignored_ref.ranges().empty());
  EXPECT_EQ(d.setup.ignored_cut.ranges(), (std::vector<SampleRange>{{1000, 1480}}));
  // The test expects both sides' kept samples to be 1000 frames × 2 channels, while lengths()
  // still reports the lengths as read.
  EXPECT_EQ(d.cut.samples.size(), 2000u);
  EXPECT_EQ(d.ref.samples.size(), 2000u);
  ASSERT_TRUE(std::holds_alternative<PlainLengths>(d.setup.lengths()));
  EXPECT_EQ(std::get<PlainLengths>(d.setup.lengths()).ref, 1000u);
  EXPECT_EQ(std::get<PlainLengths>(d.setup.lengths()).cut, 1480u);
}

TEST(WavDiffTest, NoAlignmentWithAMapping) {
  // The cut mapping plays 1200 samples, matching the cut wav, from 1000 unscaled, matching the
  // reference, so both length checks pass with no gap left to ignore.
  Result<WavDiff> r = diff_of(silence(1000), silence(1200), nullptr,
                              mapping({{0, 1000, 0, 1200}}));
  ASSERT_OK(r);
  EXPECT_TRUE(r->setup.ignored_cut.ranges().empty());
  EXPECT_EQ(r->cut.samples.size(), 1200u);
  EXPECT_EQ(r->setup.cut_mapping->len_post_tsm(), 1200u);
  EXPECT_EQ(r->setup.ref_mapping, nullptr);
  ASSERT_TRUE(std::holds_alternative<CutMappedLengths>(r->setup.lengths()));
  const CutMappedLengths lengths = std::get<CutMappedLengths>(r->setup.lengths());
  EXPECT_EQ(lengths.ref, 1000u);
  EXPECT_EQ(lengths.cut, 1200u);
  EXPECT_EQ(lengths.cut_pre_tsm, 1000u);
  EXPECT_EQ(lengths.cut_post_tsm, 1200u);
}

// The set-up keeps both files whole for the evaluation, which takes each
// channel's own samples in order: channel 0 first differs at sample 1,
// channel 1 at sample 0.
TEST(WavDiffTest, EvaluationTakesEachChannelsOwnSamples) {
  std::vector<float> ref(2 * 4800), cut(2 * 4800);
  for (size_t i = 0; i < ref.size(); ++i) {
    // Even indices (channel 0) get i and odd ones (channel 1) get -i, scaled down by 16384; the
    // cut is half of each.
    ref[i] = static_cast<float>(i % 2 == 0 ? i : -static_cast<double>(i)) / 16384.0f;
    cut[i] = ref[i] * 0.5f;
  }
  Result<WavDiff> r = diff_of(make_wav(48000, 2, ref), make_wav(48000, 2, cut));
  ASSERT_OK(r);
  WavDiff& d = r.value();
  EXPECT_EQ(d.ref.samples, ref);
  EXPECT_EQ(d.cut.samples, cut);
  EXPECT_EQ(d.ref.sample_rate, 48000u);
  EXPECT_EQ(d.cut.channels, 2);
  ASSERT_OK_AND_ASSIGN(const Evaluation evaluation,
                       evaluate(d.setup, std::move(d.ref), std::move(d.cut), EvaluationOptions{}));
  ASSERT_EQ(evaluation.channels.size(), 2u);
  // Channel 0's first sample is 0 in both files, so it first differs at frame 1; channel 1 starts
  // at -1/16384 against half of it and differs at frame 0.
  EXPECT_EQ(evaluation.channels[0].statistics.first_diff, 1u);
  EXPECT_EQ(evaluation.channels[1].statistics.first_diff, 0u);
  EXPECT_GT(evaluation.channels[0].mld.max, 0.0f);
}

TEST(WavDiffTest, ReferenceMappingAloneIsNotImplemented) {
  // The lengths all match, so the set-up gets past its length checks before refusing a mapped
  // reference with an unmapped cut.
  EXPECT_STATUS(diff_of(silence(960), silence(960), mapping({{0, 960, 0, 960}})), kInvariant,
                "not implemented");
}

// The length check: nothing within the tolerance, else a reported error
// naming the longer side.
TEST(WavDiffTest, LengthTolerance) {
  // A gap of 1959 - 1000 = 959 equals the tolerance and passes in either argument order.
  EXPECT_FALSE(check_length_tolerance(1000, "ref wav", 1959, "cut wav", 959).has_value());
  EXPECT_FALSE(check_length_tolerance(1959, "ref wav", 1000, "cut wav", 959).has_value());
  const std::optional<Status> cut_longer = check_length_tolerance(1000, "ref wav", 1960, "cut wav", 959);
  ASSERT_TRUE(cut_longer.has_value());
  EXPECT_STATUS(*cut_longer, kReportedError, "cut wav is 20ms (960 samples) longer than ref wav");
  const std::optional<Status> ref_longer = check_length_tolerance(1001, "ref wav", 1000, "ref trace", 0);
  ASSERT_TRUE(ref_longer.has_value());
  EXPECT_STATUS(*ref_longer, kReportedError,
                "ref wav is 20\u00b5s (1 samples) longer than ref trace");
}

}  // namespace
}  // namespace sonivex
