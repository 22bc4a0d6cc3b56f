// End-to-end tests of sonivex-suite: rows with sonivex-cli's semantics, one
// row's failure among good ones, manifest order under parallelism, manifest
// faults, standard output that cannot be written, the JUnit file against a
// schema, the HTML report, shards merged against one run, folder pairing,
// and the progress bar.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/json_value.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "support/xml_tree.h"
#include "sonivex_support/quote.h"

namespace sonivex::testing {
namespace {

namespace fs = std::filesystem;

std::string fixture(const std::string& name) {
  return std::string(SONIVEX_FIXTURES_DIR) + "/e2e/" + name;
}

// Started like sonivex-cli: under the cross build's emulator when there is one.
ProgramOutput run_suite(const std::vector<std::string>& args,
                        StderrTarget err_target = StderrTarget::kPipe,
                        StdoutTarget target = StdoutTarget::kPipe) {
  std::vector<std::string> command = cli_command();
  command.back() = SONIVEX_SUITE_PATH;
  std::vector<std::string> all(command.begin() + 1, command.end());
  all.insert(all.end(), args.begin(), args.end());
  return run_program(command.front(), all, target, err_target);
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> fields_of(const std::string& line) {
  std::vector<std::string> fields;
  std::string field;
  std::istringstream in(line);
  while (std::getline(in, field, '\t')) fields.push_back(field);
  return fields;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Outputs with their timings blanked: every number written with exactly
// three decimals (the seconds of rows and totals, the wall time, the JUnit
// times) becomes "T".
// ISO 8601 times (2026-12-13T10:00:00Z) become "TS" too, and the run's
// local id (local-<time>-<hex>) "local-ID".
bool is_timestamp_at(const std::string& text, size_t i) {
  static constexpr std::string_view kForm = "dddd-dd-ddTdd:dd:ddZ";
  if (text.size() - i < kForm.size()) return false;
  for (size_t k = 0; k < kForm.size(); ++k) {
    if (kForm[k] == 'd' ? !is_digit(text[i + k]) : text[i + k] != kForm[k]) return false;
  }
  return true;
}

std::string without_timings(const std::string& text) {
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    if (is_timestamp_at(text, i)) {
      out += "TS";
      i += 20;
      continue;
    }
    if (!is_digit(text[i]) || (i > 0 && (is_digit(text[i - 1]) || text[i - 1] == '.'))) {
      out += text[i++];
      continue;
    }
    size_t j = i;
    while (j < text.size() && is_digit(text[j])) ++j;
    const bool three_decimals = j + 4 <= text.size() && text[j] == '.' && is_digit(text[j + 1]) &&
                                is_digit(text[j + 2]) && is_digit(text[j + 3]) &&
                                (j + 4 == text.size() || !is_digit(text[j + 4]));
    if (three_decimals) {
      out += "T";
      i = j + 4;
    } else {
      out.append(text, i, j - i);
      i = j;
    }
  }
  return out;
}

std::string replace_all(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// A manifest in `dir` with the given rows (cells joined by tabs).
std::string write_manifest(const TempDir& dir, const std::string& name,
                           const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return dir.write(name, text);
}

// The rows of a JSON Lines file; its last line, the end record, is checked
// to be one and left out.
std::vector<JsonValue> read_jsonl(const std::string& path) {
  std::vector<JsonValue> values;
  std::vector<std::string> lines = lines_of(read_file(path));
  if (lines.empty() || !lines.back().starts_with("{\"end\": ")) {
    ADD_FAILURE() << path << ": no end record";
  } else {
    lines.pop_back();
  }
  for (const std::string& line : lines) {
    std::string error;
    std::optional<JsonValue> value = parse_json(line, &error);
    if (!value) ADD_FAILURE() << path << ": " << error;
    values.push_back(value.value_or(JsonValue{}));
  }
  return values;
}

// A package of good and failing rows: the fixture pairs, a missing file, a
// file that is no WAV file, and a pair of another sample rate.
struct Package {
  TempDir dir;
  std::string manifest;

  Package() {
    dir.write("garbage.wav", "RIFF\x04\x00\x00\x00WAVEjunk");
    manifest = write_manifest(
        dir, "m.tsv",
        {"id\tref\tcut\tmld_max\tno_fail",
         "speech\t" + fixture("speech_ref.wav") + "\t" + fixture("speech_cut.wav") + "\t\t",
         "missing\tnone.wav\t" + fixture("tone_ref.wav") + "\t\t",
         "stereo accepted\t" + fixture("stereo_ref.wav") + "\t" + fixture("stereo_cut.wav") +
             "\t10\t",
         "malformed\tgarbage.wav\t" + fixture("tone_ref.wav") + "\t\t",
         "tone\t" + fixture("tone_ref.wav") + "\t" + fixture("tone_ref.wav") + "\t\t",
         "rate\t" + fixture("tone_44k.wav") + "\t" + fixture("tone_ref.wav") + "\t\t1",
         "clipped\t" + fixture("tone_ref.wav") + "\t" + fixture("tone_clipped.wav") + "\t\t1"});
  }
  std::string path(const std::string& name) const { return (dir.path() / name).string(); }
  // A file named in the manifest relative to it, as the suite resolves it:
  // the manifest's folder, "/", the name (on Windows after a folder written
  // with backslashes).
  std::string resolved(const std::string& name) const {
    return fs::path(manifest).parent_path().string() + "/" + name;
  }
};

TEST(SuiteTest, AFailingRowDoesNotStopTheOthersAndEachRowIsWhatSonivexCliSays) {
  Package package;
  const std::string jsonl = package.path("out.jsonl");
  const ProgramOutput run = run_suite({"--jobs", "2", "--jsonl", jsonl, package.manifest});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "");
  const std::vector<std::string> lines = lines_of(run.out);
  ASSERT_EQ(lines.size(), 8u) << run.out;
  const std::vector<std::vector<std::string>> expected = {
      {"row", "speech", "differ", "5.344802", "-"},
      {"row", "missing", "fatal", "-", "-"},
      {"row", "stereo accepted", "accepted", "5.344802", "10"},
      {"row", "malformed", "fatal", "-", "-"},
      {"row", "tone", "bit_exact", "0", "-"},
      {"row", "rate", "error", "-", "-"},
  };
  // A row that could not be compared goes on with the side and the path of
  // the file at fault, or "pair" and both paths.
  const std::vector<std::vector<std::string>> faults = {
      {},
      {"ref", package.resolved("none.wav")},
      {},
      {"ref", package.resolved("garbage.wav")},
      {},
      {"ref", fixture("tone_44k.wav")},
  };
  for (size_t i = 0; i < expected.size(); ++i) {
    std::vector<std::string> fields = fields_of(lines[i]);
    ASSERT_EQ(fields.size(), 6u + faults[i].size()) << lines[i];
    EXPECT_EQ(std::vector<std::string>(fields.begin() + 6, fields.end()), faults[i]);
    fields.resize(5);  // without the seconds
    EXPECT_EQ(fields, expected[i]);
  }
  EXPECT_EQ(fields_of(lines[6])[2], "accepted");  // no_fail
  EXPECT_EQ(without_timings(lines[7]),
            "totals\tpairs=7\tbit_exact=1\taccepted=2\tfailed=1\terrors=3\twall=T");

  // Each row against sonivex-cli run on the same pair with the same options.
  const std::vector<JsonValue> rows = read_jsonl(jsonl);
  ASSERT_EQ(rows.size(), 7u);
  const std::vector<std::vector<std::string>> cli_args = {
      {fixture("speech_ref.wav"), fixture("speech_cut.wav")},
      {package.resolved("none.wav"), fixture("tone_ref.wav")},
      {fixture("stereo_ref.wav"), fixture("stereo_cut.wav"), "--mld-max", "10"},
      {package.resolved("garbage.wav"), fixture("tone_ref.wav")},
      {fixture("tone_ref.wav"), fixture("tone_ref.wav")},
      {fixture("tone_44k.wav"), fixture("tone_ref.wav"), "--no-fail"},
      {fixture("tone_ref.wav"), fixture("tone_clipped.wav"), "--no-fail"},
  };
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(fields_of(lines[i])[1]);
    const ProgramOutput cli = run_cli(cli_args[i]);
    EXPECT_EQ(rows[i]["verdict"]["exit_status"].as_u64(), static_cast<uint64_t>(cli.status));
    EXPECT_EQ(rows[i]["suite"]["row"].as_u64(), i + 1);
    EXPECT_EQ(rows[i]["suite"]["rows"].as_u64(), 7u);
    const std::string& text = rows[i]["suite"]["text_report"].as_string();
    // The suite names the files as the manifest resolves them (relative to
    // its folder), which are the names given to sonivex-cli here.
    EXPECT_EQ(text, cli.status == 101 ? cli.err : cli.out);
  }
}

TEST(SuiteTest, RowsComeOutInManifestOrderWhateverOrderTheyFinishIn) {
  TempDir dir;
  // Slow pairs (the loudness model runs) before fast bit-exact ones, so
  // that with several jobs later rows finish first.
  std::vector<std::string> lines = {"id\tref\tcut"};
  for (int i = 0; i < 12; ++i) {
    const bool slow = i % 3 == 0;
    const std::string ref = fixture(slow ? "stereo_ref.wav" : "tone_ref.wav");
    const std::string cut = fixture(slow ? "stereo_cut.wav" : "tone_ref.wav");
    lines.push_back("pair" + std::to_string(11 - i) + "\t" + ref + "\t" + cut);
  }
  const std::string manifest = write_manifest(dir, "m.tsv", lines);
  const std::string one_jsonl = (dir.path() / "one.jsonl").string();
  const std::string four_jsonl = (dir.path() / "four.jsonl").string();
  const ProgramOutput one = run_suite({"-j", "1", "--run-id", "r", "--jsonl", one_jsonl, manifest});
  const ProgramOutput four = run_suite({"-j", "4", "--run-id", "r", "--jsonl", four_jsonl, manifest});
  EXPECT_EQ(one.status, 1);
  EXPECT_EQ(four.status, 1);
  const std::vector<std::string> out = lines_of(four.out);
  ASSERT_EQ(out.size(), 13u);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(fields_of(out[i])[1], "pair" + std::to_string(11 - i));
  EXPECT_EQ(without_timings(four.out), without_timings(one.out));
  EXPECT_EQ(without_timings(read_file(four_jsonl)), without_timings(read_file(one_jsonl)));
}

TEST(SuiteTest, ManifestFaultIsAUsageErrorThatNamesTheLineAndRunsNothing) {
  TempDir dir;
  const std::string manifest = write_manifest(
      dir, "m.tsv",
      {"id\tref\tcut", "a\t" + fixture("tone_ref.wav") + "\t" + fixture("tone_ref.wav"),
       "a\t" + fixture("tone_ref.wav") + "\t" + fixture("tone_ref.wav")});
  const std::string jsonl = dir.write("kept.jsonl", "earlier run\n");
  const std::string html = (dir.path() / "html").string();
  const ProgramOutput run = run_suite({"--jsonl", jsonl, "--html", html, manifest});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "sonivex-suite: error: " + manifest +
                         ":3: duplicate id \"a\" (first on line 2)\n");
  EXPECT_EQ(read_file(jsonl), "earlier run\n");
  EXPECT_FALSE(fs::exists(html));

  const ProgramOutput usage = run_suite({manifest, "--jobs", "none"});
  EXPECT_EQ(usage.status, 2);
  EXPECT_EQ(usage.err,
            "sonivex-suite: error: bad --jobs \"none\": a whole number of at least 1 expected\n"
            "Try 'sonivex-suite --help' for more information.\n");

  const ProgramOutput unwritable =
      run_suite({"--junit", (dir.path() / "no/such/dir/j.xml").string(), manifest});
  EXPECT_EQ(unwritable.status, 2);
}

// Standard output that cannot be written ends the run with status 2 once
// the rows are through; the JSON Lines file still gets every row and nothing
// else (with standard output closed, the file must not take its descriptor
// and receive the rows printed there).
TEST(SuiteTest, StandardOutputThatCannotBeWrittenIsAUsageFailure) {
  SONIVEX_SKIP_UNLESS_TARGETS(StdoutTarget::kClosed);
  SONIVEX_SKIP_UNLESS_TARGETS(StdoutTarget::kDevFull);
  struct Case {
    const char* name;
    StdoutTarget target;
  };
  const Case cases[] = {{"closed", StdoutTarget::kClosed}, {"disk full", StdoutTarget::kDevFull}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Package package;
    const std::string jsonl = package.path("out.jsonl");
    const ProgramOutput run =
        run_suite({"--jsonl", jsonl, package.manifest}, StderrTarget::kPipe, c.target);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "sonivex-suite: error: cannot write to standard output\n");
    const std::vector<JsonValue> rows = read_jsonl(jsonl);
    ASSERT_EQ(rows.size(), 7u);
    for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i]["suite"]["row"].as_u64(), i + 1);
  }
}

std::string find_in_path(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    const fs::path candidate = fs::path(dir) / program;
    if (!dir.empty() && fs::exists(candidate)) return candidate.string();
  }
  return "";
}

TEST(SuiteTest, JunitFileIsValidAgainstTheSchemaCiServersRead) {
  Package package;
  const std::string junit = package.path("junit.xml");
  const std::string html = package.path("html");
  ASSERT_EQ(run_suite({"--junit", junit, "--html", html, package.manifest}).status, 1);

  std::string error;
  const std::optional<XmlElement> root = parse_xml(read_file(junit), &error);
  ASSERT_TRUE(root) << error;
  EXPECT_EQ(root->name, "testsuites");
  // Named by the manifest's file name, with the run's provenance.
  EXPECT_EQ(root->attribute("name"), "m.tsv");
  EXPECT_EQ(root->find_all("testsuite").at(0)->attribute("name"), "m.tsv");
  std::map<std::string, std::string> run;
  for (const XmlElement* p : root->find_all("testsuite").at(0)->find_all("property")) {
    run.emplace(p->attribute("name"), p->attribute("value"));
  }
  EXPECT_TRUE(run["run_id"].starts_with("local-")) << run["run_id"];
  EXPECT_TRUE(run["tool"].starts_with("sonivex-suite ")) << run["tool"];
  EXPECT_EQ(run["started"].size(), 20u) << run["started"];
  EXPECT_EQ(root->find_all("testsuite").at(0)->attribute("timestamp"), run["started"]);
  EXPECT_EQ(root->attribute("tests"), "7");
  EXPECT_EQ(root->attribute("failures"), "1");
  EXPECT_EQ(root->attribute("errors"), "3");
  const std::vector<const XmlElement*> cases = root->find_all("testcase");
  ASSERT_EQ(cases.size(), 7u);
  const char* problems[] = {"failure", "error", "", "error", "", "error", ""};
  for (size_t i = 0; i < cases.size(); ++i) {
    const XmlElement& c = *cases[i];
    SCOPED_TRACE(c.attribute("name"));
    EXPECT_EQ(c.attribute("classname"), "m.tsv");
    EXPECT_EQ(c.find_all("failure").size(), std::string(problems[i]) == "failure" ? 1u : 0u);
    EXPECT_EQ(c.find_all("error").size(), std::string(problems[i]) == "error" ? 1u : 0u);
    std::map<std::string, std::string> properties;
    for (const XmlElement* p : c.find_all("property")) {
      properties[p->attribute("name")] = p->attribute("value");
    }
    EXPECT_TRUE(properties.contains("mld"));
    EXPECT_TRUE(properties.contains("verdict"));
    EXPECT_EQ(properties.contains("mld_max"), i == 2);
  }
  const std::string out = cases[0]->find_all("system-out").at(0)->text;
  EXPECT_TRUE(out.starts_with("wav files differ\n")) << out;
  const size_t attachment = out.find("[[ATTACHMENT|");
  ASSERT_NE(attachment, std::string::npos) << out;
  const size_t path_start = attachment + std::string("[[ATTACHMENT|").size();
  const std::string path = out.substr(path_start, out.find("]]", path_start) - path_start);
  EXPECT_EQ(path, html + "/1-speech.svg");
  EXPECT_TRUE(fs::exists(path)) << path;
  EXPECT_EQ(cases[1]->find_all("error").at(0)->attribute("type"), "fatal");
  // The message once, with the file at fault; nothing else printed.
  EXPECT_EQ(cases[5]->find_all("error").at(0)->attribute("message"),
            "ref " + quote(fixture("tone_44k.wav")) +
                ": sample rate of 44100 is not supported; currently only 48 kHz is supported");
  EXPECT_TRUE(cases[5]->find_all("system-out").empty());
  EXPECT_EQ(cases[5]->find_all("error").at(0)->attribute("type"), "error");

  const std::string xmllint = find_in_path("xmllint");
  if (xmllint.empty()) GTEST_SKIP() << "xmllint is not installed (Debian: libxml2-utils): no schema check";
  const ProgramOutput check = run_program(
      xmllint, {"--noout", "--schema", std::string(SONIVEX_FIXTURES_DIR) + "/suite/junit.xsd", junit});
  EXPECT_EQ(check.status, 0) << check.err;
}

TEST(SuiteTest, HtmlReportIsSelfContainedWithAPlotPerPairThatIsNotBitExact) {
  Package package;
  const std::string html = package.path("html");
  ASSERT_EQ(run_suite({"--html", html, package.manifest}).status, 1);
  const std::string index = read_file(html + "/index.html");
  for (const char* network : {"http://", "https://", "<link", "//cdn", "@import", "autoplay"}) {
    EXPECT_EQ(index.find(network), std::string::npos) << network;
  }
  EXPECT_NE(index.find("<script>"), std::string::npos);
  std::vector<std::string> plots;
  std::vector<std::string> excerpts;
  for (const auto& entry : fs::directory_iterator(html)) {
    const std::string name = entry.path().filename().string();
    if (entry.path().extension() == ".svg") plots.push_back(name);
    if (entry.path().extension() == ".wav") excerpts.push_back(name);
  }
  std::sort(plots.begin(), plots.end());
  std::sort(excerpts.begin(), excerpts.end());
  EXPECT_EQ(plots, (std::vector<std::string>{"1-speech.svg", "3-stereo_accepted.svg",
                                             "7-clipped.svg"}));
  // Only the failing pair is listened to; what the page loads is those
  // files beside it and nothing else.
  EXPECT_EQ(excerpts, (std::vector<std::string>{"1-speech.cut.wav", "1-speech.ref.wav"}));
  std::vector<std::string> sources;
  const std::string src = " src=\"";
  for (size_t at = index.find(src); at != std::string::npos; at = index.find(src, at + 1)) {
    const size_t start = at + src.size();
    sources.push_back(index.substr(start, index.find('"', start) - start));
  }
  EXPECT_EQ(sources, (std::vector<std::string>{"1-speech.ref.wav", "1-speech.cut.wav"}));
  for (const std::string& plot : plots) {
    EXPECT_NE(index.find("href=\"" + plot + "\""), std::string::npos) << plot;
    std::string error;
    EXPECT_TRUE(parse_xml(read_file(html + "/" + plot), &error)) << plot << ": " << error;
  }
  std::vector<std::string> verdicts;
  const std::string row = "<tr class=\"";
  for (size_t at = index.find(row); at != std::string::npos; at = index.find(row, at + 1)) {
    const size_t start = at + row.size();
    verdicts.push_back(index.substr(start, index.find('"', start) - start));
  }
  EXPECT_EQ(verdicts, (std::vector<std::string>{"differ", "fatal", "accepted", "fatal", "bit_exact",
                                                "error", "accepted"}));

  // A second run into the folder removes the plots of the first that it does
  // not write itself, and nothing else; the page is headed by the suite name.
  fs::create_directories(html + "/keep.d");
  for (const char* other : {"9-old_pair.svg", "9-old_pair.ref.wav", "notes.txt", "logo.svg",
                            "notes.wav", "take.ref.wav"}) {
    package.dir.write("html/" + std::string(other), "x");
  }
  const std::string one_row = write_manifest(
      package.dir, "one.tsv",
      {"id\tref\tcut", "clipped\t" + fixture("tone_ref.wav") + "\t" + fixture("tone_clipped.wav")});
  ASSERT_EQ(run_suite({"--html", html, "--suite-name", "EVS <nightly>", one_row}).status, 1);
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(html)) left.push_back(entry.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"1-clipped.cut.wav", "1-clipped.ref.wav",
                                            "1-clipped.svg", "index.html", "keep.d", "logo.svg",
                                            "notes.txt", "notes.wav", "take.ref.wav"}));
  EXPECT_NE(read_file(html + "/index.html").find("<h1>EVS &lt;nightly&gt;</h1>"), std::string::npos);
}

// In a real browser: one click on MLD (here the address "#sort=MLD", which
// clicks it) puts the rows that could not be compared first, then the
// largest MLD; the heads are buttons.
TEST(SuiteTest, HtmlSortsTheWorstFirstInABrowser) {
  const std::string chromium = find_in_path("chromium");
  if (chromium.empty()) GTEST_SKIP() << "chromium is not installed: the page's script is not run";
  Package package;
  const std::string html = package.path("html");
  ASSERT_EQ(run_suite({"--html", html, package.manifest}).status, 1);
  const std::string index = read_file(html + "/index.html");
  EXPECT_NE(index.find("<th data-type=\"num\" data-first=\"desc\" data-empty=\"worst\">"
                       "<button type=\"button\">MLD</button></th>"),
            std::string::npos);
  const std::string profile = package.path("chromium-profile");
  const ProgramOutput dom = run_program(
      chromium, {"--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync",
                 "--user-data-dir=" + profile, "--dump-dom", "file://" + html + "/index.html#sort=MLD"});
  ASSERT_EQ(dom.status, 0) << dom.err;
  std::vector<std::string> order;
  const std::string row = "<tr class=\"";
  for (size_t at = dom.out.find(row); at != std::string::npos; at = dom.out.find(row, at + 1)) {
    const size_t start = at + row.size();
    order.push_back(dom.out.substr(start, dom.out.find('"', start) - start));
  }
  // Rows 2, 4, 6 could not be compared; then the clipped pair (the largest
  // MLD), MLD 5.344802 (rows 1 and 3, in manifest order), the bit-exact one.
  EXPECT_EQ(order, (std::vector<std::string>{"fatal", "fatal", "error", "accepted", "differ",
                                             "accepted", "bit_exact"}));
  EXPECT_NE(dom.out.find("aria-sort=\"descending\""), std::string::npos);
}

// Failing pairs, one of them time-scaled, an accepted pair and a bit-exact one.
struct ListeningPackage {
  TempDir dir;
  std::string manifest;
  std::string html;
  ListeningPackage() {
    manifest = write_manifest(
        dir, "m.tsv",
        {"id\tref\tcut\tmld_max\ttsm_trace",
         "speech\t" + fixture("speech_ref.wav") + "\t" + fixture("speech_cut.wav") + "\t\t",
         "scaled <a&b>\t" + fixture("tsm_ref.wav") + "\t" + fixture("tsm_cut.wav") + "\t\t" +
             std::string(SONIVEX_FIXTURES_DIR) + "/traces/tsm_trace.txt",
         "stereo\t" + fixture("stereo_ref.wav") + "\t" + fixture("stereo_cut.wav") + "\t10\t",
         "same\t" + fixture("tone_ref.wav") + "\t" + fixture("tone_ref.wav") + "\t\t"});
    html = (dir.path() / "html").string();
  }
};

// The player of each failing row plays what sonivex-cli --excerpt writes for
// the pair (the time-scaled cut's excerpt through its mapping), from files
// beside the page; nothing is fetched before it is played, nothing plays by
// itself, and the button says which side it switches to.
TEST(SuiteTest, HtmlPlayerOfAFailingPairPlaysTheExcerptsSonivexCliWrites) {
  ListeningPackage package;
  ASSERT_EQ(run_suite({"--html", package.html, package.manifest}).status, 1);
  const std::string index = read_file(package.html + "/index.html");
  struct Row {
    std::string name;
    std::vector<std::string> cli_args;
  };
  const Row rows[] = {
      {"1-speech", {fixture("speech_ref.wav"), fixture("speech_cut.wav")}},
      {"2-scaled__a_b_",
       {fixture("tsm_ref.wav"), fixture("tsm_cut.wav"), "--tsm-trace",
        std::string(SONIVEX_FIXTURES_DIR) + "/traces/tsm_trace.txt"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TempDir cli_dir;
    std::vector<std::string> args = row.cli_args;
    args.insert(args.end(), {"--excerpt", cli_dir.path().string()});
    ASSERT_EQ(run_cli(args).status, 1);
    EXPECT_EQ(read_file(package.html + "/" + row.name + ".ref.wav"),
              read_file((cli_dir.path() / "excerpt_ref.wav").string()));
    EXPECT_EQ(read_file(package.html + "/" + row.name + ".cut.wav"),
              read_file((cli_dir.path() / "excerpt_cut.wav").string()));
  }
  EXPECT_FALSE(fs::exists(package.html + "/3-stereo.ref.wav"));
  EXPECT_FALSE(fs::exists(package.html + "/4-same.ref.wav"));
  // The speech pair's player, in its row's unfolded report.
  EXPECT_NE(index.find(
                "<details><summary>listen, show</summary><div class=\"listen\" role=\"group\" "
                "aria-label=\"listen to row 1\"><span>channel 0, 0.000 s to 0.600 s:</span> "
                "<b class=\"side\" aria-live=\"polite\">ref</b>"
                "<audio preload=\"none\" controls src=\"1-speech.ref.wav\" data-side=\"ref\" "
                "data-seconds=\"0.6\" aria-label=\"reference excerpt of row 1\"></audio>"
                "<audio preload=\"none\" controls hidden src=\"1-speech.cut.wav\" "
                "data-side=\"cut\" data-seconds=\"0.6\" aria-label=\"cut excerpt of row 1\">"
                "</audio><button type=\"button\">switch to cut</button></div><pre>wav files differ\n"),
            std::string::npos)
      << index;
  size_t audio = 0;
  for (size_t at = index.find("<audio "); at != std::string::npos; at = index.find("<audio ", at + 1)) {
    EXPECT_EQ(index.compare(at, 22, "<audio preload=\"none\" "), 0) << index.substr(at, 60);
    ++audio;
  }
  EXPECT_EQ(audio, 4u);
  EXPECT_EQ(index.find("autoplay"), std::string::npos);
}

// In a real browser: the switch shows the other side at the same place and
// keeps it paused, or playing when it was. The page is opened in a frame of
// a page beside it that clicks and writes down what it sees.
TEST(SuiteTest, HtmlPlayerSwitchesSidesAtTheSamePlaceInABrowser) {
  const std::string chromium = find_in_path("chromium");
  if (chromium.empty()) GTEST_SKIP() << "chromium is not installed: the page's script is not run";
  ListeningPackage package;
  ASSERT_EQ(run_suite({"--html", package.html, package.manifest}).status, 1);
  package.dir.write("html/check.html", R"(<!DOCTYPE html><html><body><pre id="seen"></pre>
<iframe id="page" src="index.html"></iframe><script>
var frame = document.getElementById('page');
var seen = document.getElementById('seen');
frame.addEventListener('load', function () {
  var player = frame.contentDocument.querySelector('.listen');
  var sides = player.querySelectorAll('audio');
  var button = player.querySelector('button');
  function note(what) {
    seen.textContent += what + ': ' + [0, 1].map(function (i) {
      return sides[i].dataset.side + (sides[i].hidden ? ' hidden' : ' shown') +
             (sides[i].paused ? ' paused ' : ' playing ') + sides[i].currentTime.toFixed(3);
    }).join(', ') + ', ' + player.querySelector('.side').textContent + ', ' +
      button.textContent + '\n';
  }
  note('opened');
  sides[0].currentTime = 0.25;
  button.click();
  note('switched');
  sides[1].play();
  button.click();
  note('switched playing');
  sides[0].pause();
});
</script></body></html>)");
  const ProgramOutput dom = run_program(
      chromium, {"--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync",
                 "--allow-file-access-from-files", "--autoplay-policy=no-user-gesture-required",
                 "--mute-audio", "--virtual-time-budget=3000",
                 "--user-data-dir=" + (package.dir.path() / "chromium-profile").string(),
                 "--dump-dom", "file://" + package.html + "/check.html"});
  ASSERT_EQ(dom.status, 0) << dom.err;
  const std::string_view open = "<pre id=\"seen\">";
  const size_t start = dom.out.find(open);
  ASSERT_NE(start, std::string::npos) << dom.out;
  const size_t text = start + open.size();
  const std::string seen = dom.out.substr(text, dom.out.find("</pre>", text) - text);
  EXPECT_EQ(seen,
            "opened: ref shown paused 0.000, cut hidden paused 0.000, ref, switch to cut\n"
            "switched: ref hidden paused 0.250, cut shown paused 0.250, cut, switch to ref\n"
            "switched playing: ref shown playing 0.250, cut hidden paused 0.250, ref, switch to cut\n");
}

TEST(SuiteTest, ShardsMergedMakeTheOutputsOfOneRun) {
  Package package;
  const std::string one = package.path("one");
  const std::string merged = package.path("merged");
  fs::create_directories(one);
  fs::create_directories(merged);
  const ProgramOutput whole =
      run_suite({"--run-id", "R1", "--jsonl", one + "/all.jsonl", "--junit", one + "/junit.xml",
                 "--html", one + "/html", package.manifest});
  std::vector<std::string> shard_files;
  std::string shard_rows;
  for (int k = 3; k >= 1; --k) {
    const std::string file = package.path("shard" + std::to_string(k) + ".jsonl");
    const ProgramOutput shard =
        run_suite({"--shard", std::to_string(k) + "/3", "--run-id", "R1", "--excerpts", "--jsonl",
                   file, package.manifest});
    EXPECT_EQ(shard.status, 1);
    shard_files.push_back(file);
    for (const std::string& line : lines_of(shard.out)) {
      if (line.starts_with("row\t")) shard_rows += fields_of(line)[1] + ",";
    }
  }
  // Shard 3 takes rows 3 and 6, shard 2 rows 2, 5, shard 1 rows 1, 4, 7.
  EXPECT_EQ(shard_rows, "stereo accepted,rate,missing,tone,speech,malformed,clipped,");

  std::vector<std::string> merge_args = {"merge", "--jsonl", merged + "/all.jsonl", "--junit",
                                         merged + "/junit.xml", "--html", merged + "/html"};
  merge_args.insert(merge_args.end(), shard_files.begin(), shard_files.end());
  const ProgramOutput merge = run_suite(merge_args);
  EXPECT_EQ(merge.status, whole.status);
  EXPECT_EQ(merge.err, "");
  EXPECT_EQ(without_timings(merge.out), without_timings(whole.out));
  EXPECT_EQ(without_timings(read_file(merged + "/all.jsonl")),
            without_timings(read_file(one + "/all.jsonl")));
  std::string junit = read_file(merged + "/junit.xml");
  junit = replace_all(junit, merged, one);
  EXPECT_EQ(without_timings(junit), without_timings(read_file(one + "/junit.xml")));
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(one + "/html")) {
    const std::string name = entry.path().filename().string();
    names.push_back(name);
    const std::string merged_file = merged + "/html/" + name;
    ASSERT_TRUE(fs::exists(merged_file)) << name;
    EXPECT_EQ(without_timings(read_file(merged_file)), without_timings(read_file(entry.path().string())))
        << name;
  }
  // index.html, three plots and the failing pair's two excerpts.
  EXPECT_EQ(names.size(), 6u);
  EXPECT_EQ(std::distance(fs::directory_iterator(merged + "/html"), fs::directory_iterator()), 6);
  EXPECT_TRUE(fs::exists(merged + "/html/1-speech.ref.wav"));
  // Each plot, the run's and the merge's (the JUnit file attaches them), is
  // the one sonivex-cli --plot draws for the pair with the row's options,
  // band view included, to the byte.
  const std::vector<std::pair<std::string, std::vector<std::string>>> plots = {
      {"1-speech.svg", {fixture("speech_ref.wav"), fixture("speech_cut.wav")}},
      {"3-stereo_accepted.svg",
       {fixture("stereo_ref.wav"), fixture("stereo_cut.wav"), "--mld-max", "10"}},
      {"7-clipped.svg", {fixture("tone_ref.wav"), fixture("tone_clipped.wav"), "--no-fail"}},
  };
  for (const auto& [name, pair] : plots) {
    SCOPED_TRACE(name);
    std::vector<std::string> args = pair;
    const std::string cli_plot = package.path("cli-" + name);
    args.insert(args.end(), {"--plot", cli_plot});
    run_cli(args);
    const std::string expected = read_file(cli_plot);
    EXPECT_NE(expected.find("<g class=\"band-map\">"), std::string::npos);
    EXPECT_TRUE(read_file(one + "/html/" + name) == expected);
    EXPECT_TRUE(read_file(merged + "/html/" + name) == expected);
  }

  // Shards that kept no excerpts merge to a page without players.
  const std::string plain_shard = package.path("plain.jsonl");
  run_suite({"--run-id", "R2", "--jsonl", plain_shard, package.manifest});
  ASSERT_EQ(run_suite({"merge", "--html", merged + "/plain", plain_shard}).status, 1);
  EXPECT_EQ(read_file(merged + "/plain/index.html").find("<audio"), std::string::npos);
  EXPECT_FALSE(fs::exists(merged + "/plain/1-speech.ref.wav"));

  // A missing shard or a shard given twice is refused, naming the row.
  const ProgramOutput missing =
      run_suite({"merge", "--jsonl", merged + "/x.jsonl", shard_files[0], shard_files[1]});
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.err,
            "sonivex-suite: error: row 1 of 7 is in none of the files (is a shard missing?)\n");
  EXPECT_FALSE(fs::exists(merged + "/x.jsonl"));
  const ProgramOutput twice = run_suite({"merge", shard_files[0], shard_files[0]});
  EXPECT_EQ(twice.status, 2);
  EXPECT_EQ(twice.err, "sonivex-suite: error: " + shard_files[0] + ":1: row 3 again (first at " +
                           shard_files[0] + ":1)\n");
  const std::string bad = package.dir.write("bad.jsonl", "{\"id\": 1}\n");
  const ProgramOutput not_ours = run_suite({"merge", bad});
  EXPECT_EQ(not_ours.status, 2);
  EXPECT_TRUE(not_ours.err.starts_with("sonivex-suite: error: " + bad + ":1: not a line of"))
      << not_ours.err;
}

// A second run over changed cuts whose shard 3 did not run: the folder still
// holds shard 3's file of the first run. The merge refuses it, naming both
// runs; a shard file without its end record (a shard that stopped) and a
// sharded run without a run id are refused too.
TEST(SuiteTest, MergeRefusesAShardOfAnotherRunOrOneThatDidNotFinish) {
  Package package;
  std::vector<std::string> files;
  for (int k = 1; k <= 3; ++k) {
    const std::string file = package.path("shard-" + std::to_string(k) + ".jsonl");
    run_suite({"--shard", std::to_string(k) + "/3", "--run-id", "first", "--jsonl", file,
               package.manifest});
    files.push_back(file);
  }
  for (int k = 1; k <= 2; ++k) {
    run_suite({"--shard", std::to_string(k) + "/3", "--run-id", "gitlab-second", "--jsonl",
               files[k - 1], package.manifest});
  }
  const std::string merged = package.path("merged.jsonl");
  const ProgramOutput stale = run_suite({"merge", "--jsonl", merged, files[0], files[1], files[2]});
  EXPECT_EQ(stale.status, 2);
  EXPECT_EQ(stale.out, "");
  EXPECT_EQ(stale.err, "sonivex-suite: error: " + files[2] + ":1: a shard of run \"first\", but " +
                           files[0] + " is of run \"gitlab-second\" (shards of different runs "
                           "cannot be merged; is a file of an earlier run left in the folder?)\n");
  EXPECT_FALSE(fs::exists(merged));

  // The same shard without its end record.
  std::string text = read_file(files[0]);
  text.erase(text.rfind("{\"end\": "));
  const std::string unfinished = package.dir.write("unfinished.jsonl", text);
  const ProgramOutput cut_short = run_suite({"merge", unfinished, files[1]});
  EXPECT_EQ(cut_short.status, 2);
  EXPECT_EQ(cut_short.err, "sonivex-suite: error: " + unfinished +
                               ": the shard did not finish (no end record after its rows)\n");

  // Another manifest of the same run id.
  const std::string other = write_manifest(package.dir, "other.tsv",
                                           {"id\tref\tcut", "speech\t" + fixture("speech_ref.wav") +
                                                              "\t" + fixture("speech_cut.wav")});
  const std::string other_shard = package.path("other.jsonl");
  run_suite({"--shard", "3/3", "--run-id", "gitlab-second", "--jsonl", other_shard, other});
  const ProgramOutput mixed = run_suite({"merge", files[0], other_shard});
  EXPECT_EQ(mixed.status, 2);
  EXPECT_TRUE(mixed.err.starts_with("sonivex-suite: error: " + other_shard +
                                    ":1: a shard of the manifest with SHA-256 "))
      << mixed.err;
  EXPECT_NE(mixed.err.find("but " + files[0] + " of "), std::string::npos) << mixed.err;

  const ProgramOutput no_id = run_suite({"--shard", "1/3", package.manifest});
  EXPECT_EQ(no_id.status, 2);
  EXPECT_EQ(no_id.out, "");
  EXPECT_TRUE(no_id.err.starts_with("sonivex-suite: error: a sharded run needs a run id"))
      << no_id.err;
}

TEST(SuiteTest, FoldersArePairedByRelativePathAndAOneSidedFileIsAFailingRow) {
  TempDir dir;
  const fs::path ref = dir.path() / "ref";
  const fs::path cut = dir.path() / "cut";
  for (const fs::path& p : {ref / "sub", cut / "sub"}) fs::create_directories(p);
  fs::copy_file(fixture("speech_ref.wav"), ref / "a.wav");
  fs::copy_file(fixture("speech_cut.wav"), cut / "a.wav");
  fs::copy_file(fixture("tone_ref.wav"), ref / "only_ref.wav");
  fs::copy_file(fixture("tone_ref.wav"), cut / "only_cut.wav");
  fs::copy_file(fixture("tone_ref.wav"), ref / "sub/t.wav");
  fs::copy_file(fixture("tone_ref.wav"), cut / "sub/t.wav");
  const std::string jsonl = (dir.path() / "o.jsonl").string();
  const ProgramOutput run = run_suite({"--ref-dir", ref.string(), "--cut-dir", cut.string(),
                                       "--mld-max", "6", "--jsonl", jsonl});
  EXPECT_EQ(run.status, 1);
  std::vector<std::string> rows;
  for (const std::string& line : lines_of(run.out)) {
    std::vector<std::string> f = fields_of(line);
    if (f[0] == "row") rows.push_back(f[1] + " " + f[2] + " " + f[4]);
  }
  EXPECT_EQ(rows, (std::vector<std::string>{"a.wav accepted 6", "only_cut.wav error 6",
                                            "only_ref.wav error 6", "sub/t.wav bit_exact 6"}));
  const std::vector<JsonValue> lines = read_jsonl(jsonl);
  ASSERT_EQ(lines.size(), 4u);
  // The missing side named as the folder given, "/", the relative path.
  EXPECT_EQ(lines[1]["error"].as_string(),
            "no reference file " + quote(ref.string() + "/only_cut.wav") +
                ": the file is only in --cut-dir");
  EXPECT_EQ(lines[2]["error"].as_string(),
            "no file under test " + quote(cut.string() + "/only_ref.wav") +
                ": the file is only in --ref-dir");
  EXPECT_EQ(lines[2]["verdict"]["result"].as_string(), "error");
}

TEST(SuiteTest, ProgressBarOnlyWhenStandardErrorIsATerminal) {
  Package package;
  const ProgramOutput pipe = run_suite({package.manifest});
  EXPECT_EQ(pipe.err, "");
  SONIVEX_SKIP_UNLESS_TARGETS(StdoutTarget::kPipe, StderrTarget::kTerminal);
  const ProgramOutput terminal = run_suite({package.manifest}, StderrTarget::kTerminal);
  EXPECT_NE(terminal.err.find("7/7 pairs, ETA"), std::string::npos) << terminal.err;
  EXPECT_TRUE(terminal.err.ends_with("\r\x1b[K")) << terminal.err;
  EXPECT_EQ(without_timings(pipe.out), without_timings(terminal.out));
}

}  // namespace
}  // namespace sonivex::testing
