// End-to-end tests of the diagnosis files (--json, --plot) and of the
// progress line: the files agree with the text report and the per-segment
// table of the same run, and nothing on standard output, standard error or
// in the exit status changes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/e2e_files.h"
#include "lib/src/fixed_notation.h"
#include "support/json_value.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "support/xml_tree.h"

namespace sonivex::testing {
namespace {

// Test input paths, joined onto directories the build passes in as macros.
std::string fixture(const std::string& name) {
  return std::string(SONIVEX_FIXTURES_DIR) + "/e2e/" + name;
}
std::string trace(const std::string& name) {
  return std::string(SONIVEX_FIXTURES_DIR) + "/traces/" + name;
}
std::string example(const std::string& name) {
  return std::string(SONIVEX_EXAMPLES_DIR) + "/" + name;
}

// Takes the first list by value, so callers can extend a base argument list without changing it.
std::vector<std::string> concat(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A parse failure is recorded as a non-fatal test failure and an empty JsonValue is returned, so
// the test goes on and its later checks fail too instead of the test aborting.
JsonValue read_json(const std::string& path) {
  const std::string text = read_file(path);
  std::string error;
  std::optional<JsonValue> value = parse_json(text, &error);
  if (!value) ADD_FAILURE() << path << ": " << error;
  return value.value_or(JsonValue{});
}

// Same pattern for the SVG: malformed XML records a failure and yields an empty element.
XmlElement read_svg(const std::string& path) {
  std::string error;
  std::optional<XmlElement> root = parse_xml(read_file(path), &error);
  if (!root) ADD_FAILURE() << path << " is not well-formed: " << error;
  return root.value_or(XmlElement{});
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// getline drops a trailing empty field but keeps inner ones: "a;;b" gives three fields, "a;" gives
// one.
std::vector<std::string> split(const std::string& line, char separator) {
  std::vector<std::string> fields;
  std::string field;
  std::istringstream in(line);
  while (std::getline(in, field, separator)) fields.push_back(field);
  return fields;
}

// Formats JSON values the way the report prints them; fixed() goes through single precision and
// the library's format_fixed so the digits can match.
std::string u64(const JsonValue& v) { return std::to_string(v.as_u64()); }
std::string fixed(const JsonValue& v, int decimals) { return format_fixed(v.as_f32(), decimals); }
// Treats every file as 48 kHz: 4896 samples give 0.102 s.
std::string seconds3(uint64_t samples) {
  return format_fixed(static_cast<float>(samples) / 48000.0f, 3);
}

// Subtracts the smaller from the larger so the unsigned difference cannot wrap; equal lengths
// print no line. With a = 12000 and b = 12480 the line reads "a is 480 samples shorter than b".
std::string length_line(uint64_t a, const std::string& a_label, uint64_t b,
                        const std::string& b_label) {
  if (a == b) return "";
  if (a < b)
    return a_label + " is " + std::to_string(b - a) + " samples shorter than " + b_label + "\n";
  return a_label + " is " + std::to_string(a - b) + " samples longer than " + b_label + "\n";
}

// No ranges print "--"; a single range ending at the duration is an ignored tail and reads "last
// N". The share is n * 100 / duration in two decimals: 480 of 12000 samples give "0.010s = 4.00%
// of duration".
std::string side_line(const std::string& label, const JsonValue& side, uint64_t duration) {
  const JsonValue& ranges = side["ranges"];
  if (ranges.size() == 0) return "  " + label + ": --\n";
  const uint64_t n = side["total"].as_u64();
  const std::string tail =
      " samples = " + seconds3(n) +
      "s = " + format_fixed(static_cast<float>(n) * 100.0f / static_cast<float>(duration), 2) +
      "% of duration\n";
  if (ranges.size() == 1 && ranges[0]["end"].as_u64() == duration) {
    return "  " + label + ": last " + std::to_string(n) + tail;
  }
  return "  " + label + ": " + std::to_string(ranges.size()) + " ranges, total of " +
         std::to_string(n) + tail;
}

// name prefixes the JSON keys, so "clippings" reads clippings_ref, clippings_cut and, inside
// wrt_ref, clippings_additional and clippings_missing; the bracketed comparison appears only when
// wrt_ref is not null.
std::string counts_line(const JsonValue& ch, const std::string& name, const std::string& label) {
  std::string line = "    " + label + ": " + u64(ch[name + "_ref"]) + " in ref, " +
                     u64(ch[name + "_cut"]) + " in cut";
  if (!ch["wrt_ref"].is_null()) {
    line += " (" + u64(ch["wrt_ref"][name + "_additional"]) + " additional and " +
            u64(ch["wrt_ref"][name + "_missing"]) + " missing wrt ref)";
  }
  return line + "\n";
}

// Rebuilds one channel's block from its JSON object: a bit-exact channel is a single line;
// otherwise the zero-signal flags, frame count, first difference and distortions are added only
// when set, and the MLD lines always follow.
std::string channel_block(const JsonValue& ch, uint64_t frame_size, bool plain) {
  const std::string index = u64(ch["index"]);
  if (ch["is_bit_exact"].as_bool()) return "channel " + index + " is bit-exact.\n";
  std::string out = "channel " + index + " is different:\n";
  if (ch["ref_zero_only"].as_bool()) out += "  ref contains only zero samples!\n";
  if (ch["cut_zero_only"].as_bool()) out += "  cut contains only zero samples!\n";
  if (!ch["non_be_frames"].is_null()) {
    const uint64_t count = ch["non_be_frames"]["count"].as_u64();
    const uint64_t total = ch["non_be_frames"]["total"].as_u64();
    // A frame total of zero prints 0.0% instead of dividing by zero.
    const float pct =
        total == 0 ? 0.0f : static_cast<float>(count) * 100.0f / static_cast<float>(total);
    out += "  non BE frames: " + std::to_string(count) + " (" + format_fixed(pct, 1) + "%)\n";
  }
  if (!ch["first_diff"].is_null()) {
    const uint64_t idx = ch["first_diff"].as_u64();
    out += "  first diff at " + seconds3(idx) + "s = sample " + std::to_string(idx);
    // The frame and the sample within it are given only for unmapped files: idx 1000 with
    // frame_size 960 reads "0.021s = sample 1000 = frame 1, sample 40".
    if (plain) {
      out += " = frame " + std::to_string(idx / frame_size) + ", sample " +
             std::to_string(idx % frame_size);
    }
    out += "\n";
  }
  const bool clippings = ch["clippings_ref"].as_u64() + ch["clippings_cut"].as_u64() > 0;
  const bool wraps = ch["wrap_arounds_ref"].as_u64() + ch["wrap_arounds_cut"].as_u64() > 0;
  // One heading covers both kinds; each count line appears only if its ref plus cut total is
  // non-zero.
  if (clippings || wraps) out += "  distortions:\n";
  if (clippings) out += counts_line(ch, "clippings", "clippings");
  if (wraps) out += counts_line(ch, "wrap_arounds", "wrap-arounds");
  const JsonValue& mld = ch["mld"];
  out += "  MLD max: " + fixed(mld["max"], 1) + ", avg: " + fixed(mld["avg"], 1) +
         ", louder: " + fixed(mld["louder_pct"], 1) +
         "%, quieter: " + fixed(mld["quieter_pct"], 1) + "%\n";
  const JsonValue& ref = mld["max_range_ref"];
  const JsonValue& cut = mld["max_range_cut"];
  const auto at = [](const std::string& side, const JsonValue& range) {
    return "  MLD max at " + side + seconds3(range["start"].as_u64()) + "s = samples [" +
           u64(range["start"]) + " - " + u64(range["end"]) + "]\n";
  };
  // Equal ref and cut ranges print one unlabelled line; otherwise there is one line per side with
  // a "ref " or "cut " prefix.
  if (ref["start"].as_u64() == cut["start"].as_u64() &&
      ref["end"].as_u64() == cut["end"].as_u64()) {
    out += at("", ref);
  } else {
    out += at("ref ", ref) + at("cut ", cut);
  }
  return out;
}

// The text report as the JSON document describes it: if the two agree line
// for line, the JSON carries every value the report shows.
std::string text_report_from_json(const JsonValue& json) {
  std::string out = "wav files differ\n  ref: " + json["files"]["ref"].as_string() +
                    "\n  cut: " + json["files"]["cut"].as_string() + "\n";
  const JsonValue& l = json["lengths"];
  // Three length layouts: plain compares the two files, cut_mapped compares the cut trace with
  // both files, and any other variant compares both traces with their files and with each other.
  const std::string variant = l["variant"].as_string();
  uint64_t ref_duration = l["ref"].as_u64();
  uint64_t cut_duration = l["cut"].as_u64();
  if (variant == "plain") {
    out += length_line(l["ref"].as_u64(), "ref", l["cut"].as_u64(), "cut");
  } else if (variant == "cut_mapped") {
    out += length_line(l["cut_pre_tsm"].as_u64(), "tsm trace", l["ref"].as_u64(), "ref wav");
    out += length_line(l["cut_post_tsm"].as_u64(), "tsm trace", l["cut"].as_u64(), "cut wav");
    // With a mapping, the ignored-region percentages are taken of the post-TSM length, so the
    // durations later given to side_line are replaced here.
    cut_duration = l["cut_post_tsm"].as_u64();
  } else {
    out += length_line(l["ref_post_tsm"].as_u64(), "ref tsm trace", l["ref"].as_u64(), "ref wav");
    out += length_line(l["cut_post_tsm"].as_u64(), "cut tsm trace", l["cut"].as_u64(), "cut wav");
    out += length_line(l["ref_pre_tsm"].as_u64(), "ref tsm trace", l["cut_pre_tsm"].as_u64(),
                       "cut tsm trace");
    ref_duration = l["ref_post_tsm"].as_u64();
    cut_duration = l["cut_post_tsm"].as_u64();
  }
  const JsonValue& ignored = json["ignored_regions"];
  // The ignored-regions block appears only if either side has a range; then both sides print, an
  // empty one as "--".
  if (ignored["ref"]["ranges"].size() + ignored["cut"]["ranges"].size() > 0) {
    out += "ignored regions:\n" + side_line("ref", ignored["ref"], ref_duration) +
           side_line("cut", ignored["cut"], cut_duration);
  }
  const JsonValue& channels = json["channels"];
  for (size_t i = 0; i < channels.size(); ++i) {
    // plain is true only for the "plain" variant, the only one whose first-difference line gives
    // frame numbers.
    out += channel_block(channels[i], json["config"]["frame_size"].as_u64(), variant == "plain");
  }
  return out;
}

// Each channel's per-segment values as the table prints them.
void expect_segments_match_table(const JsonValue& json, const std::string& table) {
  // Row 0 of the table is its header, so segment k is row k + 1, and channel i is column 2 + i,
  // after the two region columns.
  const std::vector<std::string> rows = lines_of(table);
  ASSERT_FALSE(rows.empty());
  const JsonValue& channels = json["channels"];
  for (size_t i = 0; i < channels.size(); ++i) {
    const JsonValue& segments = channels[i]["segment_mld"];
    // The segment count must equal the table's data rows, or the cell lookups below would
    // misalign.
    ASSERT_EQ(segments.size(), rows.size() - 1) << "channel " << i;
    for (size_t k = 0; k < segments.size(); ++k) {
      const std::string cell = split(rows[k + 1], ';').at(2 + i);
      // The JSON number's raw text is compared, not its value, so the digits must match the
      // table's exactly; a null segment stands for "<ignored>".
      const std::string value = segments[k].is_null() ? "<ignored>" : segments[k].number;
      ASSERT_EQ(value, cell) << "channel " << i << ", segment " << k;
    }
  }
}

size_t point_count(const XmlElement& group) {
  size_t count = 0;
  for (const XmlElement* line : group.find_all("polyline", "mld")) {
    // Points are separated by spaces, so the field count is the point count, summed over all of
    // the group's mld polylines.
    count += split(line->attribute("points"), ' ').size();
  }
  return count;
}

// Standard output and status of a run, and that of the same run with extra
// report options, must be the same; stderr stays empty on a pipe.
ProgramOutput expect_same_output(const std::vector<std::string>& args,
                                 const std::vector<std::string>& extra) {
  // Returns the run with the extra options so that callers can also check the files it wrote.
  const ProgramOutput plain = run_cli(args);
  const ProgramOutput with_files = run_cli(concat(args, extra));
  EXPECT_EQ(with_files.out, plain.out);
  EXPECT_EQ(with_files.err, plain.err);
  EXPECT_EQ(with_files.status, plain.status);
  return with_files;
}

TEST(PlotJsonTest, ExamplesJsonRebuildsTheTextReportAndTheTable) {
  const TempDir dir;
  const std::string json_path = (dir.path() / "diagnosis.json").string();
  const std::string svg_path = (dir.path() / "mld.svg").string();
  const std::vector<std::string> args = {example("ref.wav"), example("cut.wav")};
  const ProgramOutput run = expect_same_output(args, {"--json", json_path, "--plot", svg_path});
  // The example files differ, so the status is 1, and with no --mld-max the config must have no
  // mld_max key at all.
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "");
  const JsonValue json = read_json(json_path);
  // The report rebuilt from the JSON alone must equal the program's stdout character for
  // character.
  EXPECT_EQ(text_report_from_json(json), run.out);
  EXPECT_EQ(json["files"]["ref"].as_string(), example("ref.wav"));
  EXPECT_EQ(json["verdict"]["result"].as_string(), "differ");
  EXPECT_EQ(json["verdict"]["exit_status"].as_u64(), 1u);
  EXPECT_EQ(json["config"]["channels"].as_u64(), 2u);
  EXPECT_FALSE(json["config"].has("mld_max"));

  // The overall MLD in the same digits as the CTest line.
  const ProgramOutput ctest = run_cli(concat(args, {"--print-ctest-measurement"}));
  // The raw number text must appear verbatim before </CTestMeasurement>, so both outputs print the
  // same digits.
  EXPECT_NE(ctest.out.find(">" + json["overall_mld"].number + "</CTestMeasurement>\n"),
            std::string::npos)
      << json["overall_mld"].number;

  // The per-segment values in the same digits as the table.
  const ProgramOutput table = run_cli(concat(args, {"-s"}));
  expect_segments_match_table(json, table.out);

  // Where in frequency: the bands at each channel's maximum add up, in band
  // order and single precision, to its MLD maximum exactly.
  ASSERT_EQ(json["band_centre_hz"].size(), 40u);
  EXPECT_EQ(json["band_centre_hz"][0].number, "50");
  for (size_t i = 0; i < 2; ++i) {
    const JsonValue& bands = json["channels"][i]["bands"];
    ASSERT_EQ(bands["diff_at_max"].size(), 40u);
    float total = 0.0f;
    // The test sums the 40 bands in band order in single precision, since another order could
    // round differently, and must hit the maximum exactly; the segment named by max_segment must
    // hold the same value.
    for (size_t b = 0; b < 40; ++b) total += bands["diff_at_max"][b].as_f32();
    EXPECT_EQ(total, json["channels"][i]["mld"]["max"].as_f32()) << "channel " << i;
    EXPECT_EQ(json["channels"][i]["segment_mld"][bands["max_segment"].as_u64()].as_f32(), total);
    EXPECT_EQ(bands["mean_diff"].size(), 40u);
  }

  const XmlElement svg = read_svg(svg_path);
  const auto panels = svg.find_all("g", "channel");
  ASSERT_EQ(panels.size(), 2u);
  for (size_t i = 0; i < panels.size(); ++i) {
    const size_t count = point_count(*panels[i]);
    EXPECT_GT(count, 0u);
    // Each step draws two points, so 1100 pixel columns allow at most 2200.
    EXPECT_LE(count, 2u * 1100u);  // at most one step per pixel column
    EXPECT_EQ(panels[i]->find_all("text", "max-value").at(0)->text,
              "max " + fixed(json["channels"][i]["mld"]["max"], 1));
  }
  // No --mld-max was given, so no threshold line is drawn.
  EXPECT_TRUE(svg.find_all("line", "threshold").empty());
  EXPECT_EQ(svg.find_all("text", "file-ref").at(0)->text, "ref: " + example("ref.wav"));
}

TEST(PlotJsonTest, DistortionsLengthsAndIgnoredTailsAgreeWithTheReport) {
  const std::vector<std::vector<std::string>> pairs = {
      {fixture("tone_ref.wav"), fixture("tone_clipped.wav")},
      {fixture("tone_ref.wav"), fixture("square_cut.wav")},
      {fixture("tone_ref.wav"), fixture("tone_longer.wav")},
      {fixture("tone_longer.wav"), fixture("tone_ref.wav")},
      {fixture("stereo_ref.wav"), fixture("stereo_cut.wav")},
      {fixture("zero_right_ref.wav"), fixture("zero_right_cut.wav")},
  };
  for (const auto& args : pairs) {
    const TempDir dir;
    const std::string json_path = (dir.path() / "d.json").string();
    // Uses the --json=FILE spelling; each pair gets its own directory, and failures name the cut
    // file.
    const ProgramOutput run = expect_same_output(args, {"--json=" + json_path});
    EXPECT_EQ(text_report_from_json(read_json(json_path)), run.out) << args[1];
  }
}

TEST(PlotJsonTest, TimeScaledCutWithSkippedSegments) {
  const TempDir dir;
  const std::string json_path = (dir.path() / "tsm.json").string();
  const std::string svg_path = (dir.path() / "tsm.svg").string();
  const std::vector<std::string> args = {fixture("tsm_ref.wav"), fixture("tsm_cut.wav"),
                                         "--tsm-trace", trace("tsm_trace.txt"), "--ignore-scaled"};
  const ProgramOutput run = expect_same_output(args, {"--json", json_path, "--plot", svg_path});
  const JsonValue json = read_json(json_path);
  EXPECT_EQ(text_report_from_json(json), run.out);
  EXPECT_EQ(json["lengths"]["variant"].as_string(), "cut_mapped");
  EXPECT_TRUE(json["config"]["ignore_scaled"].as_bool());
  expect_segments_match_table(json, run_cli(concat(args, {"-s"})).out);

  size_t skipped = 0;
  const JsonValue& segments = json["channels"][0]["segment_mld"];
  // is_null() converts to 0 or 1, so this counts the skipped segments; at least one must exist, or
  // the checks below would not exercise skipping.
  for (size_t k = 0; k < segments.size(); ++k) skipped += segments[k].is_null();
  ASSERT_GT(skipped, 0u);

  const XmlElement svg = read_svg(svg_path);
  // Runs of skipped segments split the curve; every evaluated segment is a
  // step of two points (the file is shorter than the plot is wide).
  EXPECT_GT(svg.find_all("polyline", "mld").size(), 1u);
  EXPECT_EQ(point_count(svg), 2 * (segments.size() - skipped));
  // One shaded rectangle for each ignored range of the cut.
  EXPECT_EQ(svg.find_all("rect", "ignored").size(),
            json["ignored_regions"]["cut"]["ranges"].size());
  EXPECT_EQ(svg.find_all("g", "legend").at(0)->find_all("text").at(1)->text,
            "ignored regions of the cut file (mapped to unscaled time)");
}

TEST(PlotJsonTest, BitExactFiles) {
  const TempDir dir;
  const std::string json_path = (dir.path() / "same.json").string();
  const std::vector<std::string> args = {fixture("stereo_ref.wav"), fixture("stereo_ref.wav")};
  const ProgramOutput run = expect_same_output(args, {"--json", json_path});
  // Identical files print nothing and exit 0; the JSON still describes the run.
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.status, 0);
  JsonValue json = read_json(json_path);
  EXPECT_TRUE(json["bit_exact"].as_bool());
  EXPECT_EQ(json["overall_mld"].number, "0");
  EXPECT_EQ(json["verdict"]["result"].as_string(), "bit_exact");
  EXPECT_EQ(json["verdict"]["exit_status"].as_u64(), 0u);
  // Without -s or --plot the loudness model does not run, so no per-segment values are included.
  EXPECT_FALSE(json["segment_mld_included"].as_bool());
  ASSERT_EQ(json["channels"].size(), 2u);
  // A bit-exact channel object holds just two members, one of them is_bit_exact.
  EXPECT_EQ(json["channels"][1].size(), 2u);
  EXPECT_TRUE(json["channels"][1]["is_bit_exact"].as_bool());
  EXPECT_EQ(json["ignored_regions"]["cut"]["total"].as_u64(), 0u);

  // With the table (or a plot) the loudness model runs anyway, and the JSON
  // then carries the per-segment values too.
  const std::vector<std::string> with_table = concat(args, {"-s"});
  const std::string svg_path = (dir.path() / "same.svg").string();
  // json_path is reused: the second run replaces the first document, and json is read again from
  // it.
  const ProgramOutput table = expect_same_output(with_table, {"--json", json_path});
  json = read_json(json_path);
  EXPECT_TRUE(json["segment_mld_included"].as_bool());
  expect_segments_match_table(json, table.out);

  const ProgramOutput plotted = expect_same_output(args, {"--plot", svg_path});
  EXPECT_EQ(plotted.out, "");
  const XmlElement svg = read_svg(svg_path);
  EXPECT_EQ(svg.find_all("text", "max-value").at(0)->text, "max 0.0");
  EXPECT_EQ(svg.find_all("tspan", "verdict").at(0)->text, "bit-exact");
  EXPECT_EQ(svg.find_all("text", "title").at(0)->text,
            ", overall MLD 0.0 \u2013 Maximum Loudness Difference per 2 ms segment");
}

TEST(PlotJsonTest, VerdictAndThresholdLine) {
  struct Case {
    std::vector<std::string> options;
    int status;
    std::string accepted_by;  // "" for null
  };
  // accepted_by names the option that turned a difference into a pass, and "" means the test
  // expects null; NaN as --mld-max accepts nothing and exits 1.
  const Case cases[] = {
      {{}, 1, ""},
      {{"--mld-max", "1000"}, 0, "mld_max"},
      {{"--mld-max", "0.5"}, 1, ""},
      {{"--mld-max", "0.5", "--no-fail"}, 0, "no_fail"},
      {{"--no-fail"}, 0, "no_fail"},
      {{"--mld-max", "NaN"}, 1, ""},
  };
  for (const Case& c : cases) {
    const TempDir dir;
    const std::string json_path = (dir.path() / "v.json").string();
    const std::string svg_path = (dir.path() / "v.svg").string();
    const std::vector<std::string> args =
        concat({fixture("speech_ref.wav"), fixture("speech_cut.wav")}, c.options);
    const ProgramOutput run = expect_same_output(args, {"--json", json_path, "--plot", svg_path});
    // args.back() labels failures with the case's last option, or with the cut file when there are
    // no options.
    EXPECT_EQ(run.status, c.status) << args.back();
    const JsonValue json = read_json(json_path);
    EXPECT_EQ(json["verdict"]["exit_status"].as_u64(), static_cast<uint64_t>(c.status));
    if (c.accepted_by.empty()) {
      EXPECT_TRUE(json["verdict"]["accepted_by"].is_null()) << args.back();
    } else {
      EXPECT_EQ(json["verdict"]["accepted_by"].as_string(), c.accepted_by);
    }
    // 1000 is far above the largest value: named, not drawn.
    const bool drawn = c.options.size() >= 2 && c.options[1] == "0.5";
    // Any case that gives a value after --mld-max, NaN included, records mld_max in the config;
    // --no-fail alone does not.
    EXPECT_EQ(json["config"].has("mld_max"), c.options.size() >= 2);
    const XmlElement svg = read_svg(svg_path);
    EXPECT_EQ(svg.find_all("line", "threshold").size(), drawn ? 1u : 0u) << args.back();
    std::string verdict = "files differ";
    // The verdict text follows accepted_by; the threshold case quotes the value as it was typed.
    if (c.accepted_by == "mld_max") verdict = "accepted by --mld-max " + c.options[1];
    if (c.accepted_by == "no_fail") verdict = "accepted by --no-fail";
    EXPECT_EQ(svg.find_all("tspan", "verdict").at(0)->text, verdict) << args.back();
    if (c.options.size() >= 2 && c.options[1] == "1000") {
      EXPECT_EQ(svg.find_all("text", "threshold-label").at(0)->text, "--mld-max 1000");
      EXPECT_EQ(svg.find_all("text", "threshold-note").at(0)->text,
                "every segment far below --mld-max 1000");
    }
  }
}

TEST(PlotJsonTest, ReportedErrorIsInTheJsonToo) {
  const TempDir dir;
  const std::string json_path = (dir.path() / "e.json").string();
  const ProgramOutput run = expect_same_output(
      {fixture("tone_44k.wav"), fixture("tone_ref.wav"), "--no-fail"}, {"--json", json_path});
  // --no-fail does not turn this error into a pass: the status stays 1.
  EXPECT_EQ(run.status, 1);
  const JsonValue json = read_json(json_path);
  // The text report is exactly "Error: " followed by the JSON error message and a newline.
  EXPECT_EQ("Error: " + json["error"].as_string() + "\n", run.out);
  EXPECT_EQ(json["verdict"]["result"].as_string(), "error");
  EXPECT_EQ(json["verdict"]["exit_status"].as_u64(), 1u);
}

// A failure of one input file names its side, kind and path in the JSON
// (the messages on the streams stay as they are); a failure of the pair
// (channel counts) names no file.
TEST(PlotJsonTest, FailureOfOneInputNamesItsSideAndPath) {
  const TempDir dir;
  // A malformed WAV used as the cut and a copy of a valid file cut to its first 60 bytes used as
  // the ref.
  const std::string garbage = dir.write("garbage.wav", "RIFF\x04\x00\x00\x00WAVEjunk");
  const std::string short_file = dir.write("short.wav", read_file(fixture("tone_ref.wav")).substr(0, 60));
  struct Case {
    std::vector<std::string> args;
    const char* side;  // "" for none
    const char* file;
    std::string path;
  };
  // tone_44k.wav is blamed on whichever side it stands; tone_ref.wav against stereo_cut.wav fails
  // on channel counts and names no file.
  const Case cases[] = {
      {{fixture("tone_44k.wav"), fixture("tone_ref.wav")}, "ref", "wav", fixture("tone_44k.wav")},
      {{fixture("tone_ref.wav"), fixture("tone_44k.wav")}, "cut", "wav", fixture("tone_44k.wav")},
      {{fixture("tone_ref.wav"), garbage}, "cut", "wav", garbage},
      {{short_file, fixture("tone_ref.wav")}, "ref", "wav", short_file},
      {{fixture("tone_ref.wav"), fixture("stereo_cut.wav")}, "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    const std::string json_path = (dir.path() / "f.json").string();
    expect_same_output(c.args, {"--json", json_path});
    const JsonValue json = read_json(json_path);
    ASSERT_TRUE(json.has("error"));
    // An empty side marks the pair case: there must be no fault object, and the field checks are
    // skipped.
    if (*c.side == '\0') {
      EXPECT_FALSE(json.has("fault"));
      continue;
    }
    ASSERT_TRUE(json.has("fault"));
    EXPECT_EQ(json["fault"]["side"].as_string(), c.side);
    EXPECT_EQ(json["fault"]["file"].as_string(), c.file);
    EXPECT_EQ(json["fault"]["path"].as_string(), c.path);
  }
}

TEST(PlotJsonTest, PathsThatCannotBeWrittenStopBeforeAnythingIsRead) {
  const TempDir dir;
  const std::string missing = (dir.path() / "no dir" / "d.json").string();
  // Neither input exists, yet the error names the JSON path: output paths are opened before any
  // input is read.
  ProgramOutput run = run_cli({"missing_ref.wav", "missing_cut.wav", "--json", missing});
  EXPECT_EQ(run.status, 101);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err,
            "failed to write JSON report \"" + missing + "\": No such file or directory\n");

  const std::string directory = dir.path().string();
  // A directory as the plot path fails with the EISDIR text, again with nothing on stdout.
  run = run_cli({example("ref.wav"), example("cut.wav"), "--plot", directory});
  EXPECT_EQ(run.status, 101);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "failed to write plot \"" + directory + "\": Is a directory\n");
}

// A fatal stop after the command line still tells its story: the JSON file
// of an earlier, passing run is replaced by the stop's short document, so a
// harness that reads it never mistakes the old pass for this run's.
TEST(PlotJsonTest, AFatalStopWritesItsOwnDocument) {
  const TempDir dir;
  const std::string json_path = dir.write("old.json", "{\"old\": true}\n");
  const std::string cut = example("cut.wav");
  const ProgramOutput run = run_cli({"missing_ref.wav", cut, "--json", json_path});
  // The stop's message goes to stderr only; stdout stays empty.
  expect_output(run, {"", "cannot open wav file \"missing_ref.wav\": No such file or directory\n",
                      101});
  // The old file is replaced byte for byte by this fixed document: no lengths or channels, only
  // the files, the error, the faulting side and a fatal verdict with exit status 101.
  EXPECT_EQ(read_file(json_path),
            "{\n"
            "  \"format_version\": 1,\n"
            "  \"tool\": {\"name\": \"sonivex-cli\", \"version\": \"0.4.0+ivas\"},\n"
            "  \"files\": {\n"
            "    \"ref\": \"missing_ref.wav\",\n"
            "    \"cut\": \"" + cut + "\"\n"
            "  },\n"
            "  \"error\": \"cannot open wav file \\\"missing_ref.wav\\\": No such file or directory\",\n"
            "  \"fault\": {\"side\": \"ref\", \"file\": \"wav\", \"path\": \"missing_ref.wav\"},\n"
            "  \"verdict\": {\n"
            "    \"result\": \"fatal\",\n"
            "    \"accepted_by\": null,\n"
            "    \"exit_status\": 101\n"
            "  }\n"
            "}\n");
  // A stop on the plot's own path, before anything is read, too.
  const std::string plot_path = (dir.path() / "no" / "plot.svg").string();
  const ProgramOutput plot_run =
      run_cli({example("ref.wav"), cut, "--plot", plot_path, "--json", json_path});
  EXPECT_EQ(plot_run.status, 101);
  EXPECT_NE(read_file(json_path).find("\"result\": \"fatal\""), std::string::npos);
}

// "--json -" puts the document on standard output in place of the text
// report, for every outcome; nothing else may print there.
TEST(PlotJsonTest, JsonOnStandardOutput) {
  const std::string ref = example("ref.wav");
  const std::string cut = example("cut.wav");
  const TempDir dir;
  const std::string json_path = (dir.path() / "d.json").string();
  const ProgramOutput to_file = run_cli({ref, cut, "--json", json_path});
  const ProgramOutput to_stdout = run_cli({ref, cut, "--json", "-"});
  // Stdout must equal, byte for byte, the file that a --json FILE run of the same pair wrote, with
  // stderr empty and status 1.
  expect_output(to_stdout, {read_file(json_path), "", 1});

  const ProgramOutput error = run_cli({ref, fixture("tone_44k.wav"), "--json", "-"});
  EXPECT_EQ(error.status, 1);
  EXPECT_EQ(error.err, "");
  EXPECT_NE(error.out.find("\"result\": \"error\""), std::string::npos);
  // A setup error is reported only inside the JSON, with no "Error: " text line.
  EXPECT_EQ(error.out.find("Error: "), std::string::npos);

  const ProgramOutput fatal = run_cli({"missing.wav", cut, "--json", "-"});
  EXPECT_EQ(fatal.status, 101);
  // A fatal stop still prints its message on stderr, and the JSON with a fatal result on stdout.
  EXPECT_EQ(fatal.err, "cannot open wav file \"missing.wav\": No such file or directory\n");
  EXPECT_NE(fatal.out.find("\"result\": \"fatal\""), std::string::npos);

  // Other stdout outputs cannot share it with the JSON: each combination is a usage error, exit 2,
  // with nothing on stdout.
  for (const char* other : {"-s", "--print-ctest-measurement"}) {
    const ProgramOutput usage = run_cli({ref, cut, "--json", "-", other});
    EXPECT_EQ(usage.status, 2);
    EXPECT_EQ(usage.out, "");
    EXPECT_NE(usage.err.find("The argument '--json -' (the JSON document on standard output) "
                             "cannot be used with"),
              std::string::npos)
        << usage.err;
  }
}

// Stdout goes to a pipe and stderr to a terminal, so the progress line, which appears only on a
// terminal, can show up.
ProgramOutput run_with_terminal_stderr(const std::vector<std::string>& args) {
  return run_cli(args, StdoutTarget::kPipe, StderrTarget::kTerminal);
}

TEST(PlotJsonTest, ProgressLineOnlyOnATerminal) {
  const std::vector<std::string> args = {fixture("stereo_ref.wav"), fixture("stereo_cut.wav")};
  const ProgramOutput on_pipe = run_cli(args);
  // Checked before the skip, so the pipe case runs on every system.
  EXPECT_EQ(on_pipe.err, "");
  SONIVEX_SKIP_UNLESS_TARGETS(StdoutTarget::kPipe, StderrTarget::kTerminal);
  const ProgramOutput on_terminal = run_with_terminal_stderr(args);
  EXPECT_EQ(on_terminal.out, on_pipe.out);
  EXPECT_EQ(on_terminal.status, on_pipe.status);
  // Each step starts with a carriage return and the ANSI erase-to-end-of-line sequence, so it
  // overwrites the previous one; the trailing pair clears the line. The model runs channel by
  // channel, ref then cut.
  EXPECT_EQ(on_terminal.err,
            "\r\x1b[Kloudness model: channel 1/2 ref"
            "\r\x1b[Kloudness model: channel 1/2 cut"
            "\r\x1b[Kloudness model: channel 2/2 ref"
            "\r\x1b[Kloudness model: channel 2/2 cut"
            "\r\x1b[K");
  // Bit-exact files without per-segment output never run the model.
  EXPECT_EQ(run_with_terminal_stderr({fixture("tone_ref.wav"), fixture("tone_ref.wav")}).err, "");
}

// The readers above must refuse what is not well-formed, or the checks that
// use them prove nothing.
TEST(PlotJsonTest, TestReadersRefuseMalformedDocuments) {
  for (const char* xml : {"<a><b></a>", "<a x=1/>", "<a>&</a>", "<a/><b/>", "<a>&nbsp;</a>",
                          "<a x=\"1\" x=\"2\"/>", "<a>\x01</a>", "<a>\xff</a>", "text", ""}) {
    EXPECT_FALSE(parse_xml(xml)) << xml;
  }
  // A document with a declaration, single quotes, an entity, a comment and a character reference
  // must pass, so the parser is not simply refusing everything.
  EXPECT_TRUE(parse_xml("<?xml version=\"1.0\"?>\n<a x='&lt;'><!-- c --><b/>&#x41;</a>\n"));
  for (const char* json : {"[1,]", "{\"a\": 1, \"a\": 2}", "NaN", "01", "[1 2]", "\"\x01\"",
                           "{\"a\" 1}", "-", "1.", "[", "{} {}", "\"\\ud800\""}) {
    EXPECT_FALSE(parse_json(json)) << json;
  }
  // Likewise a valid JSON document with negative zero, an exponent, escapes including a surrogate
  // pair, null and true must parse.
  EXPECT_TRUE(parse_json("{\"a\": [1, -0, 2.5e-3, \"\\u00e9\\ud83c\\udfb5\", null, true]}"));
}

}  // namespace
}  // namespace sonivex::testing
