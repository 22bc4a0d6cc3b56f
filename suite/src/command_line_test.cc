/*
 * Two tests check parse_command_line. One reads valid runs, merges, help and version and checks
 * the fields they set. The other compares each bad argument list's UsageFault message exactly, so
 * rewording a parser message means updating its case here.
 */
#include "suite/src/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sonivex::suite {
namespace {

// The vector converts to the span that parse_command_line takes, and the returned Command holds
// its own strings.
Command parse(std::vector<std::string> args) { return parse_command_line(args); }

TEST(CommandLineTest, ReadsRunsAndMerges) {
  // Mixes both value forms: --jobs=3 and --junit=j.xml are inline, the others take the next
  // argument; shard 2/5 gives index 2, count 5.
  const Command run = parse({"--jobs=3", "--shard", "2/5", "--mld-max", "4.5", "--jsonl", "o.jsonl",
                             "--junit=j.xml", "--html", "h", "m.tsv"});
  ASSERT_TRUE(std::holds_alternative<RunCommand>(run));
  const RunCommand& r = std::get<RunCommand>(run);
  EXPECT_EQ(r.manifest, "m.tsv");
  EXPECT_EQ(r.jobs, 3u);
  EXPECT_EQ(r.shard.index, 2u);
  EXPECT_EQ(r.shard.count, 5u);
  EXPECT_EQ(r.mld_max, 4.5f);
  EXPECT_EQ(r.outputs.jsonl, "o.jsonl");
  EXPECT_EQ(r.outputs.junit, "j.xml");
  EXPECT_EQ(r.outputs.html, "h");
  EXPECT_FALSE(r.excerpts);
  EXPECT_TRUE(r.keeps_excerpts());  // for the page's players

  // -j1 is the glued short form, and it may sit between the two folder options.
  const Command dirs = parse({"--ref-dir", "R", "-j1", "--cut-dir", "C"});
  ASSERT_TRUE(std::holds_alternative<RunCommand>(dirs));
  EXPECT_EQ(std::get<RunCommand>(dirs).ref_dir, "R");
  EXPECT_EQ(std::get<RunCommand>(dirs).cut_dir, "C");
  EXPECT_FALSE(std::get<RunCommand>(dirs).manifest.has_value());
  EXPECT_EQ(std::get<RunCommand>(dirs).jobs, 1u);

  const Command named = parse({"--run-id", "nightly-7", "--suite-name=EVS", "--jsonl-detail", "full",
                               "m.tsv"});
  ASSERT_TRUE(std::holds_alternative<RunCommand>(named));
  EXPECT_EQ(std::get<RunCommand>(named).run_id, "nightly-7");
  EXPECT_EQ(std::get<RunCommand>(named).suite_name, "EVS");
  EXPECT_EQ(std::get<RunCommand>(named).jsonl_detail, JsonlDetail::kFull);
  // With only a manifest, detail stays summary, and keeps_excerpts is false because neither
  // --excerpts nor --html was given.
  EXPECT_EQ(std::get<RunCommand>(parse({"m.tsv"})).jsonl_detail, JsonlDetail::kSummary);
  EXPECT_FALSE(std::get<RunCommand>(parse({"m.tsv"})).keeps_excerpts());
  // No --html here, so keeps_excerpts is true only through the --excerpts flag.
  const Command shard = parse({"--shard", "1/4", "--excerpts", "--jsonl", "s.jsonl", "m.tsv"});
  ASSERT_TRUE(std::holds_alternative<RunCommand>(shard));
  EXPECT_TRUE(std::get<RunCommand>(shard).excerpts);
  EXPECT_TRUE(std::get<RunCommand>(shard).keeps_excerpts());
  // Inputs keep their command-line order, and --html is read as in a run.
  const Command merge = parse({"merge", "--html", "h", "a.jsonl", "b.jsonl"});
  ASSERT_TRUE(std::holds_alternative<MergeCommand>(merge));
  EXPECT_EQ(std::get<MergeCommand>(merge).inputs, (std::vector<std::string>{"a.jsonl", "b.jsonl"}));
  EXPECT_EQ(std::get<MergeCommand>(merge).outputs.html, "h");

  EXPECT_TRUE(std::holds_alternative<HelpText>(parse({"--help"})));
  // rfind from position 0 returns 0 only when the text starts with the program name, so this is a
  // prefix check.
  EXPECT_EQ(std::get<HelpText>(parse({"-V"})).text.rfind("sonivex-suite ", 0), 0u);
}

TEST(CommandLineTest, UsageFaults) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  // Only the first fault of each list is reported, and several lists put options after the
  // manifest, such as m.tsv --jobs 0, which the parser accepts.
  const Case cases[] = {
      {{}, "a manifest, or --ref-dir and --cut-dir, is needed"},
      {{"a.tsv", "b.tsv"}, "one manifest only, found \"b.tsv\""},
      {{"--ref-dir", "R"}, "--ref-dir and --cut-dir go together"},
      {{"--ref-dir", "R", "--cut-dir", "C", "m.tsv"},
       "a manifest cannot be used with --ref-dir and --cut-dir"},
      {{"m.tsv", "--jobs", "0"}, "bad --jobs \"0\": a whole number of at least 1 expected"},
      {{"m.tsv", "--jobs"}, "option --jobs needs a value"},
      {{"m.tsv", "-j", "1", "-j2"}, "option --jobs given twice"},
      {{"m.tsv", "-jx"}, "bad --jobs \"x\": a whole number of at least 1 expected"},
      {{"m.tsv", "--shard", "3/2"}, "bad --shard \"3/2\": K/N with 1 <= K <= N expected"},
      {{"m.tsv", "--mld-max", "x"}, "bad --mld-max \"x\": invalid float literal"},
      {{"m.tsv", "--jsonl", "a", "--jsonl=b"}, "option --jsonl given twice"},
      {{"m.tsv", "--plot", "p.svg"}, "unknown option \"--plot\""},
      {{"merge"}, "merge needs the JSON Lines files of the shards"},
      {{"merge", "--shard", "1/2", "a.jsonl"}, "unknown option \"--shard\""},
      {{"merge", "a.jsonl", "--html"}, "option --html needs a value"},
      {{"m.tsv", "--jsonl-detail", "all"}, "bad --jsonl-detail \"all\": summary or full expected"},
      {{"m.tsv", "--jsonl-detail=full", "--jsonl-detail", "full"},
       "option --jsonl-detail given twice"},
      {{"m.tsv", "--run-id", "a", "--run-id=b"}, "option --run-id given twice"},
      {{"m.tsv", "--suite-name"}, "option --suite-name needs a value"},
      {{"merge", "--run-id", "a", "a.jsonl"}, "unknown option \"--run-id\""},
      {{"m.tsv", "--excerpts", "--excerpts"}, "option --excerpts given twice"},
      {{"m.tsv", "--excerpts=yes"}, "option --excerpts takes no value"},
      // A merge makes its players from the lines: it has nothing to keep.
      {{"merge", "--excerpts", "a.jsonl"}, "unknown option \"--excerpts\""},
  };
  for (const Case& c : cases) {
    const Command command = parse(c.args);
    // The streamed message names a failing case, and the ASSERT stops before std::get could throw
    // on a command that is not a fault.
    ASSERT_TRUE(std::holds_alternative<UsageFault>(command)) << c.message;
    EXPECT_EQ(std::get<UsageFault>(command).message, c.message);
  }
}

}  // namespace
}  // namespace sonivex::suite
