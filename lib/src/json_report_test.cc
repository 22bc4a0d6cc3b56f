/*
 * Tests the JSON report and the failure document by rendering hand-built inputs, parsing the text
 * back with a test JSON parser and checking it field by field. Most tests start from one
 * two-channel report of differing files, with every optional statistic set on channel 0 and
 * channel 1 bit-exact, and change what they need. They cover lengths variants, band figures,
 * bit-exact files, the one-line layout and writing through a sink.
 */
#include "lib/src/json_report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "support/json_value.h"
#include "support/status_testing.h"

namespace sonivex {
namespace {

using testing::JsonValue;
using SegmentMld = SegmentMldList;

// Turns a failed render or unparsable text into a test failure and returns an empty JsonValue, so
// the test goes on and its field checks fail too.
JsonValue parsed(const Result<std::string>& rendered) {
  if (!rendered.ok()) {
    ADD_FAILURE() << "rendering failed: " << rendered.status().message();
    return JsonValue{};
  }
  const std::string& text = rendered.value();
  std::string error;
  std::optional<JsonValue> value = testing::parse_json(text, &error);
  if (!value) ADD_FAILURE() << error << "\n" << text;
  return value.value_or(JsonValue{});
}

// Two channels of files that differ: channel 0 with every field, channel 1
// bit-exact.
Report differing_report() {
  Report report;
  // The cut is 480 samples longer, and the ignored cut ranges sum to 96 + 480 = 576 samples, the
  // total the tests check.
  report.lengths = PlainLengths{48000, 48480};
  report.ignored_cut = {{100, 196}, {48000, 48480}};
  report.config.frame_size = 960;
  report.config.frame_count = 51;
  report.config.playback_level = 92.5;
  report.config.channels = 2;
  ChannelReport ch0;
  ch0.statistics.is_bit_exact = false;
  ch0.statistics.ref_zero_only = ch0.statistics.cut_zero_only = false;
  ch0.statistics.non_be_frames = NonBeFrames{3, 51};
  ch0.statistics.first_diff = 1234;
  ch0.statistics.clippings_cut = 7;
  ch0.statistics.wrap_arounds_ref = 2;
  ch0.statistics.distortions_against_ref = DistortionsAgainstRef{0, 7, 2, 0};
  // quieter_pct is NaN to check that a non-finite float is written as the string NaN; max and avg
  // are 2.5 and 0.1.
  ch0.mld = MldSummary{2.5f,        0.1f,       10.0f, std::numeric_limits<float>::quiet_NaN(),
                       {960, 1056}, {960, 1056}};
  ChannelReport ch1;
  ch1.statistics.is_bit_exact = true;
  ch1.statistics.ref_zero_only = ch1.statistics.cut_zero_only = true;
  ch1.statistics.non_be_frames = NonBeFrames{0, 51};
  ch1.statistics.distortions_against_ref = DistortionsAgainstRef{};
  ch1.mld = MldSummary{};
  report.channels = {ch0, ch1};
  return report;
}

TEST(JsonReportTest, FilesThatDifferCarryEveryField) {
  const Report report = differing_report();
  const SegmentMld seg0 = {0.5f, std::nullopt, 2.5f};
  const SegmentMld seg1 = {0.0f, 0.0f, 0.0f};
  JsonReportInput input;
  // The ref name holds quotes to check that they are escaped and read back unchanged.
  input.ref_name = "ref \"1\".wav";
  input.cut_name = "cut.wav";
  input.frame_size_ms = 20;
  input.mld_max = 3.0f;
  input.report = &report;
  // segment_mld holds references to seg0 and seg1, which must live until rendering ends.
  input.segment_mld = {seg0, seg1};
  input.verdict = {"mld_max", 0};
  const JsonValue json = parsed(render_json_report(input));

  EXPECT_EQ(json["format_version"].as_u64(), 1u);
  EXPECT_EQ(json["tool"]["name"].as_string(), "sonivex-cli");
  EXPECT_EQ(json["files"]["ref"].as_string(), "ref \"1\".wav");
  EXPECT_FALSE(json["bit_exact"].as_bool());
  EXPECT_EQ(json["overall_mld"].as_f32(), 2.5f);
  EXPECT_EQ(json["verdict"]["result"].as_string(), "differ");
  EXPECT_EQ(json["verdict"]["accepted_by"].as_string(), "mld_max");
  EXPECT_EQ(json["verdict"]["exit_status"].as_u64(), 0u);
  EXPECT_EQ(json["lengths"]["variant"].as_string(), "plain");
  EXPECT_EQ(json["lengths"]["cut"].as_u64(), 48480u);
  EXPECT_FALSE(json["lengths"].has("cut_pre_tsm"));
  // The ref side has no ranges, yet its object still has total 0 and an empty ranges array.
  EXPECT_EQ(json["ignored_regions"]["ref"]["total"].as_u64(), 0u);
  EXPECT_EQ(json["ignored_regions"]["ref"]["ranges"].size(), 0u);
  EXPECT_EQ(json["ignored_regions"]["cut"]["total"].as_u64(), 576u);
  EXPECT_EQ(json["ignored_regions"]["cut"]["ranges"][1]["start"].as_u64(), 48000u);
  EXPECT_EQ(json["config"]["frame_size_ms"].as_u64(), 20u);
  EXPECT_EQ(json["config"]["frame_count"].as_u64(), 51u);
  EXPECT_EQ(json["config"]["playback_level"].as_f64(), 92.5);
  EXPECT_EQ(json["config"]["mld_max"].as_f32(), 3.0f);
  EXPECT_TRUE(json["segment_mld_included"].as_bool());

  const JsonValue& ch0 = json["channels"][0];
  EXPECT_EQ(ch0["index"].as_u64(), 0u);
  EXPECT_FALSE(ch0["is_bit_exact"].as_bool());
  EXPECT_EQ(ch0["non_be_frames"]["count"].as_u64(), 3u);
  EXPECT_EQ(ch0["first_diff"].as_u64(), 1234u);
  EXPECT_EQ(ch0["clippings_cut"].as_u64(), 7u);
  EXPECT_EQ(ch0["wrap_arounds_ref"].as_u64(), 2u);
  EXPECT_EQ(ch0["wrt_ref"]["clippings_additional"].as_u64(), 7u);
  EXPECT_EQ(ch0["wrt_ref"]["wrap_arounds_missing"].as_u64(), 2u);
  EXPECT_EQ(ch0["mld"]["max"].as_f32(), 2.5f);
  EXPECT_EQ(ch0["mld"]["avg"].as_f32(), 0.1f);
  EXPECT_EQ(ch0["mld"]["quieter_pct"].as_string(), "NaN");
  EXPECT_EQ(ch0["mld"]["max_range_cut"]["end"].as_u64(), 1056u);
  ASSERT_EQ(ch0["segment_mld"].size(), 3u);
  EXPECT_EQ(ch0["segment_mld"][0].as_f32(), 0.5f);
  // The nullopt second segment comes back as null at index 1.
  EXPECT_TRUE(ch0["segment_mld"][1].is_null());
  const JsonValue& ch1 = json["channels"][1];
  EXPECT_TRUE(ch1["is_bit_exact"].as_bool());
  // Channel 1's first_diff is unset, so it is null even though the files differ.
  EXPECT_TRUE(ch1["first_diff"].is_null());
  EXPECT_TRUE(ch1["ref_zero_only"].as_bool());
}

TEST(JsonReportTest, BandFiguresOnlyWhenGiven) {
  const Report report = differing_report();
  JsonReportInput input;
  input.report = &report;
  input.verdict = {"", 1};
  // Without input.bands, neither band_centre_hz nor any channel's bands key appears.
  const JsonValue plain = parsed(render_json_report(input));
  EXPECT_FALSE(plain.has("band_centre_hz"));
  EXPECT_FALSE(plain["channels"][0].has("bands"));

  BandFigures bands;
  bands.centre_hz = {50.0f, 116.19f, 18000.02f};
  ChannelBandFigures ch0;
  ch0.max_segment = 10;
  ch0.ref_at_max = {1.5f, 0.25f, 0.0f};
  ch0.cut_at_max = {1.0f, 0.5f, 0.0f};
  ch0.diff_at_max = {0.5f, 0.25f, 0.0f};
  ch0.mean_diff = {0.125f, 0.1f, 0.0f};
  bands.channels = {ch0, ChannelBandFigures{}};  // channel 1: no evaluated segment
  input.bands = &bands;
  const JsonValue json = parsed(render_json_report(input));
  ASSERT_EQ(json["band_centre_hz"].size(), 3u);
  // The centre frequencies are compared as written number text, so 116.19f and 18000.02f must
  // appear with exactly these digits.
  EXPECT_EQ(json["band_centre_hz"][1].number, "116.19");
  EXPECT_EQ(json["band_centre_hz"][2].number, "18000.02");
  const JsonValue& b0 = json["channels"][0]["bands"];
  EXPECT_EQ(b0["max_segment"].as_u64(), 10u);
  EXPECT_EQ(b0["ref_at_max"][0].as_f32(), 1.5f);
  EXPECT_EQ(b0["cut_at_max"][1].as_f32(), 0.5f);
  EXPECT_EQ(b0["diff_at_max"][1].as_f32(), 0.25f);
  EXPECT_EQ(b0["mean_diff"][1].as_f32(), 0.1f);
  // Channel 1's default figures have no max_segment, so its bands member is null.
  EXPECT_TRUE(json["channels"][1]["bands"].is_null());

  // Dropping channel 1's figures leaves one entry for two channels, which the band check in
  // write_json_report rejects.
  bands.channels.pop_back();
  EXPECT_FALSE(render_json_report(input).ok()) << "one channel without figures";
}

TEST(JsonReportTest, MappedLengthsHaveNoFrameCountsOrCountsWrtRef) {
  Report report = differing_report();
  // The six values are consistent with the order ref, cut, ref_pre_tsm, ref_post_tsm, cut_pre_tsm,
  // cut_post_tsm, as the checks of 12 and 15 show.
  report.lengths = BothMappedLengths{10, 11, 12, 13, 14, 15};
  report.channels.resize(1);
  // With no frame counts and no counts against ref, both keys are written as null, not left out.
  report.channels[0].statistics.non_be_frames.reset();
  report.channels[0].statistics.distortions_against_ref.reset();
  report.config.channels = 1;
  JsonReportInput input;
  input.report = &report;
  input.verdict = {"", 1};
  const JsonValue json = parsed(render_json_report(input));
  EXPECT_EQ(json["lengths"]["variant"].as_string(), "both_mapped");
  EXPECT_EQ(json["lengths"]["ref_pre_tsm"].as_u64(), 12u);
  EXPECT_EQ(json["lengths"]["cut_post_tsm"].as_u64(), 15u);
  EXPECT_TRUE(json["verdict"]["accepted_by"].is_null());
  EXPECT_FALSE(json["config"].has("mld_max"));
  EXPECT_TRUE(json["channels"][0]["non_be_frames"].is_null());
  EXPECT_TRUE(json["channels"][0]["wrt_ref"].is_null());
  EXPECT_FALSE(json["segment_mld_included"].as_bool());
  EXPECT_FALSE(json["channels"][0].has("segment_mld"));

  // Only the lengths change; the same input renders again from the modified report it points to.
  report.lengths = CutMappedLengths{10, 11, 12, 13};
  const JsonValue cut_mapped = parsed(render_json_report(input));
  EXPECT_EQ(cut_mapped["lengths"]["variant"].as_string(), "cut_mapped");
  EXPECT_EQ(cut_mapped["lengths"]["cut_pre_tsm"].as_u64(), 12u);
  EXPECT_FALSE(cut_mapped["lengths"].has("ref_pre_tsm"));
}

TEST(JsonReportTest, BitExactFilesHaveChannelsWithoutStatistics) {
  Report report;
  report.lengths = PlainLengths{96, 96};
  report.config.channels = 2;
  ChannelReport channel;
  channel.statistics.is_bit_exact = true;
  report.channels = {channel, channel};
  report.bit_exact = true;
  JsonReportInput input;
  input.report = &report;
  input.verdict = {"", 0};
  const JsonValue json = parsed(render_json_report(input));
  EXPECT_TRUE(json["bit_exact"].as_bool());
  EXPECT_EQ(json["overall_mld"].number, "0");
  EXPECT_EQ(json["verdict"]["result"].as_string(), "bit_exact");
  ASSERT_EQ(json["channels"].size(), 2u);
  const JsonValue& ch = json["channels"][1];
  EXPECT_EQ(ch.size(), 2u);  // index and is_bit_exact only
  EXPECT_TRUE(ch["is_bit_exact"].as_bool());

  // Segment lists still appear for bit-exact files when given, while mld stays out because
  // report.bit_exact skips the statistics.
  const SegmentMld zeros = {0.0f};
  input.segment_mld = {zeros, zeros};
  const JsonValue with_segments = parsed(render_json_report(input));
  EXPECT_EQ(with_segments["channels"][1]["segment_mld"][0].number, "0");
  EXPECT_FALSE(with_segments["channels"][1].has("mld"));
}

TEST(JsonReportTest, FailureDocuments) {
  struct Case {
    std::string message;
    std::string result;
    int exit_status;
  };
  // The two cases cover both verdicts of a failure: error with exit status 1 and fatal with 101.
  const Case cases[] = {
      {"sample rate of 44100 is not supported", "error", 1},
      {"no RIFF tag found", "fatal", 101},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result);
    const JsonValue json =
        parsed(render_json_failure("a.wav", "b.wav", c.message, c.result, c.exit_status));
    EXPECT_EQ(json["error"].as_string(), c.message);
    EXPECT_EQ(json["verdict"]["result"].as_string(), c.result);
    EXPECT_EQ(json["verdict"]["exit_status"].as_u64(), static_cast<uint64_t>(c.exit_status));
    EXPECT_EQ(json["files"]["ref"].as_string(), "a.wav");
    EXPECT_EQ(json["files"]["cut"].as_string(), "b.wav");
    // A failure document never has channels.
    EXPECT_FALSE(json.has("channels"));
  }
}

// The one-line layout gives the same document on a single line.
TEST(JsonReportTest, OneLineLayout) {
  const Report report = differing_report();
  JsonReportInput input;
  input.report = &report;
  input.verdict = {"", 1};
  // Both layouts are rendered from the same input so that their parsed values can be compared.
  const Result<std::string> indented = render_json_report(input);
  input.layout = JsonLayout::kOneLine;
  const Result<std::string> one_line = render_json_report(input);
  ASSERT_OK(indented);
  ASSERT_OK(one_line);
  // The only newline in a one-line document is its last character.
  EXPECT_EQ(one_line->find('\n'), one_line->size() - 1);
  const JsonValue a = parsed(indented);
  const JsonValue b = parsed(one_line);
  // Both layouts have the same number of top-level members, and sample fields agree.
  EXPECT_EQ(a.size(), b.size());
  EXPECT_EQ(b["lengths"]["cut"].as_u64(), 48480u);
  EXPECT_EQ(b["ignored_regions"]["cut"]["total"].as_u64(), 576u);
  EXPECT_EQ(b["channels"][0]["mld"]["max"].as_f32(), a["channels"][0]["mld"]["max"].as_f32());
  EXPECT_EQ(b["channels"][0]["wrt_ref"]["clippings_additional"].as_u64(), 7u);
  EXPECT_EQ(b["verdict"]["exit_status"].as_u64(), 1u);
  const Result<std::string> failure =
      render_json_failure("a.wav", "b.wav", "message", "error", 1, JsonLayout::kOneLine);
  ASSERT_OK(failure);
  EXPECT_EQ(failure->find('\n'), failure->size() - 1);
}

// The document of long lists handed out in pieces while it is written: the
// pieces make the same bytes as the whole string, none much larger than a
// piece, in both layouts; a sink that fails stops the writing and its
// failure is the result.
TEST(JsonReportTest, WrittenInPiecesAsTheWholeDocument) {
  const Report report = differing_report();
  std::vector<std::optional<float>> values;
  // 100000 values, a fifth of them null, make each channel's list long enough for the writer to
  // hand out many pieces.
  for (int k = 0; k < 100000; ++k) {
    values.push_back(k % 5 == 0 ? std::nullopt : std::optional<float>(static_cast<float>(k) / 7));
  }
  const SegmentMld list = values;
  JsonReportInput input;
  input.report = &report;
  input.segment_mld = {list, list};
  input.verdict = {"", 1};
  for (const JsonLayout layout : {JsonLayout::kIndented, JsonLayout::kOneLine}) {
    input.layout = layout;
    const Result<std::string> whole = render_json_report(input);
    ASSERT_OK(whole);
    std::string joined;
    size_t pieces = 0;
    size_t largest = 0;
    // The sink appends and counts each piece and returns an ok Status, so writing continues.
    ASSERT_OK(render_json_report(input, [&](std::string_view piece) {
      joined += piece;
      ++pieces;
      largest = std::max(largest, piece.size());
      return Status();
    }));
    EXPECT_EQ(joined, *whole);
    // More than 10 pieces shows the text was split, and the 66000-byte bound shows no piece grew
    // to the size of the whole document.
    EXPECT_GT(pieces, 10u);
    EXPECT_LT(largest, size_t{66000});
  }

  size_t calls = 0;
  const Status failed = render_json_report(input, [&calls](std::string_view) {
    ++calls;
    return Status::fatal("failed to write JSON report: No space left on device");
  });
  EXPECT_STATUS(failed, kFatal, "failed to write JSON report: No space left on device");
  EXPECT_EQ(calls, 1u);
}

}  // namespace
}  // namespace sonivex
