#include "suite/src/plot_data.h"

#include <gtest/gtest.h>

#include <string>

#include "suite/src/json_reader.h"

namespace sonivex::suite {
namespace {

// A plot member of one or two channels of five columns (of one segment
// each unless `widths` says), with the band view member `bands` (none when
// empty).
std::string plot_member(const std::string& bands, int channels = 1,
                        const std::string& widths = "1,1,1,1,1") {
  std::string json =
      "{\"x_max\": 0.01, \"verdict\": \"differ\", \"overall_mld\": 5, \"mld_max\": null, "
      "\"mapped\": false, \"ignored\": false, \"shade\": [], \"channels\": [";
  for (int c = 0; c < channels; ++c) {
    if (c > 0) json += ", ";
    json += "{\"first\": 0, \"widths\": [" + widths +
            "], \"max\": [1,2,3,4,5], \"max_segment\": 4, \"max_value\": 5}";
  }
  json += "]";
  if (!bands.empty()) json += ", \"bands\": " + bands;
  return json + "}";
}

std::string profile() {
  std::string list = "[";
  for (int b = 0; b < 40; ++b) {
    if (b > 0) list += ',';
    list += std::to_string(b);
    list += ".5";
  }
  return list + "]";
}

// One channel's band member: a map of five columns (200 cells) unless
// `map` is given.
std::string band_channel(const std::string& max_segment = "4", const std::string& ref = profile(),
                         const std::string& cut = profile(),
                         const std::string& map = std::string(120, 'A') + std::string(80, '/')) {
  return "{\"max_segment\": " + max_segment + ", \"ref_at_max\": " + ref +
         ", \"cut_at_max\": " + cut + ", \"map\": \"" + map + "\"}";
}

std::string bands_member(const std::string& channels, const std::string& scale_top = "2") {
  return "{\"scale_top\": " + scale_top + ", \"channels\": [" + channels + "]}";
}

Result<std::string> render(const std::string& member) {
  Result<JsonNode> node = parse_json_value(member);
  if (!node.ok()) return node.status();
  return render_plot_data(*node, "ref.wav", "cut.wav");
}

TEST(PlotDataTest, BandMemberDrawsTheViewAndItsAbsenceThePlotWithout) {
  const Result<std::string> with = render(plot_member(bands_member(band_channel())));
  ASSERT_TRUE(with.ok()) << with.status().message();
  EXPECT_NE(with->find("<g class=\"band-map\">"), std::string::npos);
  EXPECT_NE(with->find("<g class=\"band-profile\">"), std::string::npos);
  EXPECT_NE(with->find("class=\"band-scale-top\">2</text>"), std::string::npos);

  // A line without it (an earlier version's) is drawn as before: no view,
  // the whole width for the time axis.
  const Result<std::string> without = render(plot_member(""));
  ASSERT_TRUE(without.ok()) << without.status().message();
  EXPECT_EQ(without->find("band-"), std::string::npos);
  EXPECT_NE(without->find("width=\"1100.0\" height=\"200.0\" fill=\"none\""), std::string::npos);
}

// A band member not of the form the suite writes is refused with a message,
// never drawn and never sized by a number it claims.
TEST(PlotDataTest, MalformedBandMembersAreRefused) {
  const std::string cell_of_64 = std::string(199, 'A') + "=";
  struct Case {
    std::string member;
    std::string what;
  };
  const Case cases[] = {
      {plot_member("[]"), "bands"},
      {plot_member("null"), "bands"},
      {plot_member(bands_member(band_channel(), "0")), "bands.scale_top"},
      {plot_member(bands_member(band_channel(), "-2")), "bands.scale_top"},
      {plot_member(bands_member(band_channel(), "1e999")), "bands.scale_top"},
      {plot_member(bands_member(band_channel(), "\"inf\"")), "bands.scale_top"},
      {plot_member("{\"channels\": [" + band_channel() + "]}"), "bands.scale_top"},
      // Channel counts that do not match the curve's.
      {plot_member(bands_member(band_channel() + ", " + band_channel())), "bands.channels"},
      {plot_member(bands_member(band_channel()), 2), "bands.channels"},
      {plot_member(bands_member("")), "bands.channels"},
      {plot_member(bands_member("7")), "bands.channels"},
      // The maximum beyond the curve's segments, or not a segment.
      {plot_member(bands_member(band_channel("5"))), "bands.max_segment"},
      {plot_member(bands_member(band_channel("18446744073709551615"))), "bands.max_segment"},
      {plot_member(bands_member(band_channel("-1"))), "bands.max_segment"},
      {plot_member(bands_member(band_channel("\"4\""))), "bands.max_segment"},
      // Profiles of another length, or with a number that is not finite.
      {plot_member(bands_member(band_channel("4", "[1, 2]"))), "bands.ref_at_max or bands.cut_at_max"},
      {plot_member(bands_member(band_channel("4", profile(), "[]"))),
       "bands.ref_at_max or bands.cut_at_max"},
      {plot_member(bands_member(band_channel("null"))), "bands.ref_at_max or bands.cut_at_max"},
      {plot_member(bands_member(band_channel("4", "[1e999" + profile().substr(4)))),
       "bands.ref_at_max or bands.cut_at_max"},
      {plot_member(bands_member(band_channel("4", "[\"x\"" + profile().substr(4)))),
       "bands.ref_at_max or bands.cut_at_max"},
      // Maps of another length than 40 cells per column, or with characters
      // outside the alphabet.
      {plot_member(bands_member(band_channel("4", profile(), profile(), std::string(199, 'A')))),
       "bands.map"},
      {plot_member(bands_member(band_channel("4", profile(), profile(), std::string(240, 'A')))),
       "bands.map"},
      {plot_member(bands_member(band_channel("4", profile(), profile(), ""))), "bands.map"},
      {plot_member(bands_member(band_channel("4", profile(), profile(), cell_of_64))), "bands.map"},
      {plot_member(bands_member(band_channel("4", profile(), profile(),
                                             std::string(198, 'A') + "\\u00e9"))),
       "bands.map"},
      {plot_member(bands_member(band_channel("4", profile(), profile(),
                                             std::string(199, 'A') + "\\u0000"))),
       "bands.map"},
      {plot_member(bands_member("{\"max_segment\": 4, \"ref_at_max\": " + profile() +
                                ", \"cut_at_max\": " + profile() + ", \"map\": 12}")),
       "bands.map"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.member);
    const Result<std::string> drawn = render(c.member);
    ASSERT_FALSE(drawn.ok());
    EXPECT_EQ(drawn.status().message(),
              "suite.plot: " + c.what + " is not of a plot the suite writes");
  }
}

// Columns far beyond the time axis (a line may claim any width) are drawn
// clipped to the map, never turned into pixel numbers out of range.
TEST(PlotDataTest, ColumnsBeyondTheAxisAreClippedToTheMap) {
  for (const char* widths : {"1,1,1,1,999999999999999999", "999999999999999999,1,1,1,1"}) {
    SCOPED_TRACE(widths);
    const Result<std::string> drawn = render(plot_member(bands_member(band_channel()), 1, widths));
    ASSERT_TRUE(drawn.ok()) << drawn.status().message();
    EXPECT_NE(drawn->find("<g class=\"band-map\">"), std::string::npos);
  }
}

// The profile takes what the comparison may hold, as the rest of the member
// writes it: a value that is not a number is one of "NaN", "inf", "-inf";
// a channel with no evaluated segment has no maximum and empty profiles.
TEST(PlotDataTest, ProfileValuesAsTheMemberWritesThem) {
  const std::string odd = "[\"NaN\", \"inf\", \"-inf\"" + profile().substr(profile().find(',', 9));
  const std::string cases[] = {
      bands_member(band_channel("4", odd)),
      bands_member(band_channel("null", "[]", "[]")),
  };
  for (const std::string& bands : cases) {
    SCOPED_TRACE(bands);
    const Result<std::string> drawn = render(plot_member(bands));
    ASSERT_TRUE(drawn.ok()) << drawn.status().message();
    EXPECT_NE(drawn->find("<g class=\"band-map\">"), std::string::npos);
  }
}

}  // namespace
}  // namespace sonivex::suite
