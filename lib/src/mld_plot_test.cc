#include "sonivex/mld_plot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "lib/src/tsm/mapping.h"
#include "support/xml_tree.h"

namespace sonivex {
namespace {

using testing::XmlElement;
using SegmentMld = std::vector<std::optional<float>>;

XmlElement parsed(const std::string& svg) {
  std::string error;
  std::optional<XmlElement> root = testing::parse_xml(svg, &error);
  if (!root) ADD_FAILURE() << "not well-formed: " << error;
  return root.value_or(XmlElement{});
}

const XmlElement* channel_group(const XmlElement& root, size_t channel) {
  for (const XmlElement* g : root.find_all("g", "channel")) {
    if (g->attribute("id") == "channel-" + std::to_string(channel)) return g;
  }
  ADD_FAILURE() << "no panel for channel " << channel;
  return &root;
}

struct Point {
  double x;
  double y;
};

// The points of each "mld" polyline of a panel.
std::vector<std::vector<Point>> series(const XmlElement& group) {
  std::vector<std::vector<Point>> lines;
  for (const XmlElement* line : group.find_all("polyline", "mld")) {
    std::istringstream points(line->attribute("points"));
    std::vector<Point> parsed_points;
    Point p{};
    char comma = 0;
    while (points >> p.x >> comma >> p.y) parsed_points.push_back(p);
    lines.push_back(parsed_points);
  }
  return lines;
}

size_t point_count(const XmlElement& group) {
  size_t count = 0;
  for (const auto& line : series(group)) count += line.size();
  return count;
}

std::string text_of(const XmlElement& root, std::string_view css_class) {
  const auto found = root.find_all("text", css_class);
  return found.empty() ? "<none>" : found.front()->text;
}

// The plot input refers to its lists: those made from the tests' vectors
// live as long as the test program.
const SegmentMldList& kept(const SegmentMld& list) {
  static std::deque<SegmentMldList> lists;
  return lists.emplace_back(list);
}

MldPlotInput input_for(const std::vector<SegmentMld>& lists) {
  MldPlotInput input;
  input.ref_name = "ref.wav";
  input.cut_name = "cut.wav";
  for (const SegmentMld& list : lists) input.segment_mld.emplace_back(kept(list));
  uint64_t segments = lists.empty() ? 0 : lists.front().size();
  input.cut_len = segments * 96;
  return input;
}

TEST(MldPlotTest, OnePanelPerChannelWithOneStepPerSegment) {
  const std::vector<SegmentMld> lists = {{0.5f, 1.0f, 0.25f, 2.0f}, {0.0f, 0.0f, 0.0f, 0.0f}};
  const XmlElement root = parsed(render_mld_plot(input_for(lists)));
  EXPECT_EQ(root.name, "svg");
  EXPECT_EQ(root.attribute("xmlns"), "http://www.w3.org/2000/svg");
  ASSERT_EQ(root.find_all("g", "channel").size(), 2u);
  for (size_t channel = 0; channel < 2; ++channel) {
    const XmlElement& group = *channel_group(root, channel);
    EXPECT_EQ(series(group).size(), 1u);
    EXPECT_EQ(point_count(group), 8u) << "two points per segment";
    EXPECT_EQ(text_of(group, "channel-label"), "channel " + std::to_string(channel));
  }
  EXPECT_EQ(text_of(*channel_group(root, 0), "max-value"), "max 2.0");
  EXPECT_EQ(text_of(*channel_group(root, 0), "max-label"), "max 2.0 at 0.006 s");
  EXPECT_EQ(text_of(*channel_group(root, 1), "max-label"), "max 0.0 at 0.000 s");
  EXPECT_TRUE(root.find_all("line", "threshold").empty());
  EXPECT_TRUE(root.find_all("rect", "ignored").empty());
  EXPECT_EQ(root.find_all("title").at(0)->text, "MLD per segment: ref.wav vs cut.wav");
}

TEST(MldPlotTest, SkippedSegmentsAreGapsAndTheFirstLargestValueIsMarked) {
  const std::vector<SegmentMld> lists = {
      {1.0f, std::nullopt, std::nullopt, 3.0f, 3.0f, std::nullopt, 0.5f}};
  const XmlElement root = parsed(render_mld_plot(input_for(lists)));
  const auto lines = series(*channel_group(root, 0));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].size(), 2u);
  EXPECT_EQ(lines[1].size(), 4u);
  EXPECT_EQ(lines[2].size(), 2u);
  EXPECT_EQ(text_of(root, "max-label"), "max 3.0 at 0.006 s");
  const XmlElement* marker = root.find_all("circle", "max-marker").at(0);
  // Centre of segment 3, the first of the two maxima.
  EXPECT_NEAR(std::stod(marker->attribute("cx")), (lines[1][0].x + lines[1][1].x) / 2, 0.11);
}

TEST(MldPlotTest, AChannelWithoutEvaluatedSegmentHasNoCurveAndNoMarker) {
  const std::vector<SegmentMld> lists = {{std::nullopt, std::nullopt}};
  const XmlElement root = parsed(render_mld_plot(input_for(lists)));
  EXPECT_TRUE(series(root).empty());
  EXPECT_TRUE(root.find_all("circle", "max-marker").empty());
  EXPECT_EQ(text_of(root, "max-label"), "no evaluated segment");
}

TEST(MldPlotTest, LongFilesKeepEveryPeakAndStayWithinOnePointPairPerPixel) {
  // Ten minutes: 300000 segments of 2 ms, one narrow peak per channel.
  const size_t segments = 300000;
  std::vector<SegmentMld> lists(16, SegmentMld(segments, 0.25f));
  for (size_t c = 0; c < lists.size(); ++c) lists[c][1000 + c * 17000] = 4.0f + c;
  const XmlElement root = parsed(render_mld_plot(input_for(lists)));
  for (size_t c = 0; c < lists.size(); ++c) {
    const XmlElement& group = *channel_group(root, c);
    const auto lines = series(group);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_LE(lines[0].size(), 2u * 1100u);
    // The peak survives the reduction to pixel columns: the highest point of
    // the curve is at the level of the marked maximum.
    double highest = std::numeric_limits<double>::max();
    for (const Point& p : lines[0]) highest = std::min(highest, p.y);
    const XmlElement* marker = group.find_all("circle", "max-marker").at(0);
    EXPECT_NEAR(highest, std::stod(marker->attribute("cy")), 0.06) << c;
    EXPECT_EQ(text_of(group, "max-value"), "max " + std::to_string(4 + c) + ".0");
    EXPECT_EQ(text_of(group, "max-label"),
              "max " + std::to_string(4 + c) + ".0 at " + std::to_string(2 + 34 * c) + ".000 s");
  }
}

TEST(MldPlotTest, ThresholdLineOnlyWithAFiniteNonNegativeThresholdOnTheScale) {
  const std::vector<SegmentMld> lists = {{0.5f, 1.0f}, {0.5f, 0.5f}};
  MldPlotInput input = input_for(lists);
  input.mld_max = 0.75f;
  XmlElement root = parsed(render_mld_plot(input));
  EXPECT_EQ(root.find_all("line", "threshold").size(), 2u);
  EXPECT_EQ(text_of(root, "threshold-label"), "--mld-max 0.75");
  input.mld_max = 2.0f;  // twice channel 0's largest value: still on its scale
  root = parsed(render_mld_plot(input));
  EXPECT_EQ(channel_group(root, 0)->find_all("line", "threshold").size(), 1u);
  input.mld_max = 2.5f;
  root = parsed(render_mld_plot(input));
  EXPECT_TRUE(root.find_all("line", "threshold").empty());
  EXPECT_EQ(text_of(root, "threshold-label"), "--mld-max 2.5");
  // Channel 0 reaches 1.0, channel 1 only 0.5: each is far below 2.5.
  EXPECT_EQ(root.find_all("text", "threshold-note").size(), 2u);
  EXPECT_EQ(text_of(*channel_group(root, 1), "threshold-note"),
            "every segment far below --mld-max 2.5");
  input.mld_max = 1.5f;  // on channel 0's scale, far above channel 1
  root = parsed(render_mld_plot(input));
  EXPECT_EQ(channel_group(root, 0)->find_all("line", "threshold").size(), 1u);
  EXPECT_TRUE(channel_group(root, 0)->find_all("text", "threshold-note").empty());
  EXPECT_TRUE(channel_group(root, 1)->find_all("line", "threshold").empty());
  EXPECT_EQ(channel_group(root, 1)->find_all("text", "threshold-note").size(), 1u);
  for (float odd :
       {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -1.0f}) {
    input.mld_max = odd;
    root = parsed(render_mld_plot(input));
    EXPECT_TRUE(root.find_all("line", "threshold").empty()) << odd;
  }
}

TEST(MldPlotTest, IgnoredRegionsOfTheCutAreShadedAndMergedPerPixel) {
  const std::vector<SegmentMld> lists = {SegmentMld(1000, 1.0f)};
  MldPlotInput input = input_for(lists);
  std::vector<SampleRange> ignored = {{0, 4800}, {48000, 48096}, {48100, 48200}, {90000, 96000}};
  input.ignored_cut = ignored;
  XmlElement root = parsed(render_mld_plot(input));
  // The two short regions 4 samples apart share a pixel.
  const auto shaded = root.find_all("rect", "ignored");
  ASSERT_EQ(shaded.size(), 3u);
  EXPECT_GE(std::stod(shaded[1]->attribute("width")), 1.0);
  const std::string legend = root.find_all("g", "legend").at(0)->find_all("text").at(1)->text;
  EXPECT_EQ(legend, "ignored regions of the cut file");
}

double number_attribute(const XmlElement& element, const std::string& name) {
  return std::stod(element.attribute(name));
}

// A time-scaled cut: its ignored regions are drawn through its mapping at
// unscaled time, where the curve has its gaps. The cut plays unscaled
// [960, 1920) stretched to twice the length at [960, 2880), then a frame of
// concealment without unscaled samples at [3840, 4800); the segments of
// unscaled [960, 1920) (10 to 19) are skipped.
TEST(MldPlotTest, IgnoredRegionsOfATimeScaledCutLineUpWithTheGaps) {
  const TsmMapping mapping = TsmMapping::create({{0, 960, 0, 960},
                                                {960, 1920, 960, 2880},
                                                {1920, 2880, 2880, 3840},
                                                {2880, 2880, 3840, 4800},
                                                {2880, 3840, 4800, 5760}})
                                .value();
  SegmentMld list(40, 1.0f);
  for (size_t k = 10; k < 20; ++k) list[k] = std::nullopt;
  const std::vector<SegmentMld> lists = {list};  // outlives the input's spans
  MldPlotInput input = input_for(lists);
  input.cut_len = mapping.len_post_tsm();
  input.cut_mapping = &mapping;
  const std::vector<SampleRange> ignored = {{960, 2880}, {3840, 4800}};
  input.ignored_cut = ignored;
  const XmlElement root = parsed(render_mld_plot(input));
  const auto lines = series(root);
  ASSERT_EQ(lines.size(), 2u);
  const auto shaded = root.find_all("rect", "ignored");
  ASSERT_EQ(shaded.size(), 2u);
  const double gap_start = lines[0].back().x;
  const double gap_end = lines[1].front().x;
  EXPECT_NEAR(number_attribute(*shaded[0], "x"), gap_start, 0.06);
  EXPECT_NEAR(number_attribute(*shaded[0], "x") + number_attribute(*shaded[0], "width"), gap_end,
              0.11);
  // The x axis ends with the unscaled length (40 segments), not the file's.
  const XmlElement* frame = root.find_all("rect", "frame").at(0);
  EXPECT_NEAR(lines[1].back().x, number_attribute(*frame, "x") + number_attribute(*frame, "width"),
              0.06);
  // The concealment has no unscaled extent: a one-pixel mark at unscaled 2880.
  const double x_2880 = lines[0].front().x + (gap_end - gap_start) * 3;
  EXPECT_NEAR(number_attribute(*shaded[1], "x"), x_2880, 0.2);
  EXPECT_NEAR(number_attribute(*shaded[1], "width"), 1.0, 0.06);
  EXPECT_EQ(root.find_all("g", "legend").at(0)->find_all("text").at(1)->text,
            "ignored regions of the cut file (mapped to unscaled time)");
}

// The threshold line and the maximum stay below the panel's top edge by the
// room the maximum's label needs; the label stays inside the panel, above the
// curve, the marker and the line, clear of the frame.
TEST(MldPlotTest, HeadroomKeepsTheThresholdOffTheFrameAndTheLabelOffTheCurve) {
  struct Case {
    SegmentMld list;
    float threshold;
    size_t channels;
  };
  const Case cases[] = {
      {{1.0f, 4.0f, 2.0f}, 4.0f, 1},     // threshold at the maximum, a whole step
      {{1.0f, 3.9f, 2.0f}, 4.0f, 2},     // threshold just above it
      {{0.5f, 2.0f, 0.1f}, 3.0f, 16},    // threshold above it, small panels
      {{0.5f, 10.0f, 0.1f}, 5.0f, 4},    // maximum above the threshold, at a step
      {{0.5f, 0.0f, 0.1f}, 0.5f, 1},     // first segment is the maximum, at the left edge
      {{0.1f, 0.2f, 0.25f}, 0.25f, 9},   // last segment is the maximum, at the right edge
  };
  for (const Case& c : cases) {
    const std::vector<SegmentMld> lists(c.channels, c.list);
    MldPlotInput input = input_for(lists);
    input.mld_max = c.threshold;
    const XmlElement root = parsed(render_mld_plot(input));
    for (size_t channel = 0; channel < c.channels; ++channel) {
      SCOPED_TRACE(std::to_string(c.threshold) + " channel " + std::to_string(channel));
      const XmlElement& group = *channel_group(root, channel);
      const XmlElement* frame = group.find_all("rect", "frame").at(0);
      const double top = number_attribute(*frame, "y");
      const double left = number_attribute(*frame, "x");
      const double right = left + number_attribute(*frame, "width");
      const double line_y = number_attribute(*group.find_all("line", "threshold").at(0), "y1");
      double highest = std::numeric_limits<double>::max();
      for (const auto& line : series(group)) {
        for (const Point& p : line) highest = std::min(highest, p.y);
      }
      const XmlElement* marker = group.find_all("circle", "max-marker").at(0);
      const double marker_top = number_attribute(*marker, "cy") - number_attribute(*marker, "r");
      EXPECT_GE(line_y, top + 20);
      EXPECT_GE(highest, top + 20);
      // A 12 px label: from 10 px above its baseline to 3 px below, and a
      // halo of 1.5 px around it.
      const XmlElement* label = group.find_all("text", "max-value").at(0);
      const double baseline = number_attribute(*label, "y");
      EXPECT_GE(baseline - 10 - 1.5, top + 1);
      EXPECT_LT(baseline + 3 + 1.5, std::min({line_y, highest, marker_top}));
      const double x = number_attribute(*label, "x");
      EXPECT_GE(x, left + 4);
      EXPECT_LE(x, right - 4);
      const bool starts_at_x = label->attribute("text-anchor") == "start";
      EXPECT_EQ(starts_at_x, x < (left + right) / 2) << "the text runs towards the middle";
    }
  }
}

TEST(MldPlotTest, TheTitleSaysTheVerdictAndTheOverallMld) {
  struct Case {
    PlotVerdict verdict;
    std::optional<float> mld_max;
    float overall;
    std::string verdict_text;
    std::string rest;
  };
  const Case cases[] = {
      {PlotVerdict::kBitExact, std::nullopt, 0.0f, "bit-exact", ", overall MLD 0.0"},
      {PlotVerdict::kDiffer, 4.0f, 5.73989f, "files differ", ", overall MLD 5.7"},
      {PlotVerdict::kAcceptedByMldMax, 4.0f, 3.96f, "accepted by --mld-max 4",
       ", overall MLD 4.0"},
      {PlotVerdict::kAcceptedByMldMax, 0.25f, 0.2f, "accepted by --mld-max 0.25",
       ", overall MLD 0.2"},
      {PlotVerdict::kAcceptedByNoFail, std::nullopt, 19.3f, "accepted by --no-fail",
       ", overall MLD 19.3"},
  };
  const std::vector<SegmentMld> lists = {{1.0f, 2.0f}};  // outlives the input's spans
  for (const Case& c : cases) {
    MldPlotInput input = input_for(lists);
    input.verdict = c.verdict;
    input.mld_max = c.mld_max;
    input.overall_mld = c.overall;
    const XmlElement root = parsed(render_mld_plot(input));
    const XmlElement* title = root.find_all("text", "title").at(0);
    EXPECT_EQ(title->find_all("tspan", "verdict").at(0)->text, c.verdict_text);
    // The text around the verdict's span.
    EXPECT_EQ(title->text, c.rest + " \u2013 Maximum Loudness Difference per 2 ms segment");
  }
}

TEST(MldPlotTest, FileNamesAreEscapedInTitleAndText) {
  const std::vector<SegmentMld> lists = {{1.0f}};
  MldPlotInput input = input_for(lists);
  input.ref_name = "a<b>&\"c\".wav";
  input.cut_name = "bad\x01\xFF.wav";
  const XmlElement root = parsed(render_mld_plot(input));
  EXPECT_EQ(text_of(root, "file-ref"), "ref: a<b>&\"c\".wav");
  EXPECT_EQ(text_of(root, "file-cut"), "cut: bad\xEF\xBF\xBD\xEF\xBF\xBD.wav");
}

TEST(MldPlotTest, NoSegmentsAtAllStillMakesAPicture) {
  const XmlElement root = parsed(render_mld_plot(input_for({SegmentMld{}})));
  EXPECT_TRUE(series(root).empty());
  EXPECT_EQ(root.find_all("g", "channel").size(), 1u);
}

}  // namespace
}  // namespace sonivex

namespace sonivex {
namespace {

// Ten minutes of two channels told segment by segment, all channels at a
// time, as the comparison tells them: the same picture as from the kept
// lists, from a series of no more columns than the plot has pixels.
TEST(MldPlotSeriesTest, SegmentsToldInOrderDrawTheSamePictureAsTheLists) {
  const uint64_t segments = 300000;
  // Channel 0: every seventh segment skipped, the maximum alone in its
  // column; channel 1: a NaN, and its last segment skipped.
  std::vector<std::vector<std::optional<float>>> values_of(2);
  for (uint64_t k = 0; k < segments; ++k) {
    values_of[0].push_back(k % 7 == 0 ? std::nullopt
                                      : std::optional<float>(static_cast<float>(k % 1013) / 100));
    values_of[1].push_back(k == 123457 ? std::numeric_limits<float>::quiet_NaN()
                                       : static_cast<float>(k % 17));
  }
  values_of[0][250000] = 11.5f;
  values_of[1][299999] = std::nullopt;
  const std::vector<SegmentMld>& lists = values_of;
  MldPlotInput input = input_for(lists);
  input.cut_len = segments * 96 + 50;  // a part of a segment after the last one
  input.mld_max = 4.0f;

  MldPlotSeries series(segments, 2,
                       cut_unscaled_seconds(nullptr, input.cut_len, input.sample_rate));
  std::vector<std::optional<float>> values(2);
  for (uint64_t k = 0; k < segments; ++k) {
    values = {lists[0][k], lists[1][k]};
    series.add(k, values);
  }
  for (const MldPlotSeries::Channel& channel : series.channels()) {
    EXPECT_LE(channel.columns.size(), 1101u);
  }
  EXPECT_EQ(series.channels()[0].max_segment, 250000u);
  EXPECT_EQ(series.channels()[0].max_value, 11.5f);

  const std::string from_lists = render_mld_plot(input);
  input.series = &series;
  input.segment_mld.clear();
  EXPECT_EQ(render_mld_plot(input), from_lists);
}

}  // namespace
}  // namespace sonivex
