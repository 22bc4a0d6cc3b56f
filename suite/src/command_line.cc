/*
 * Turns the argument list of sonivex-suite, without the program name, into one Command: a run, a
 * merge, help or version text, or a UsageFault. A Parser walks the arguments once with a cursor.
 * It splits each argument into an option name and an inline value, and takes the following
 * argument when no value is inline. The first argument alone chooses merge or run, and a run's
 * manifest and folders are checked together after all arguments are read. Each fault ends parsing
 * at once, so only the first is reported.
 */
#include "command_line.h"

#include "sonivex/version.h"
#include "sonivex_support/number_parse.h"
#include "sonivex_support/quote.h"

namespace sonivex::suite {

namespace {

// The text printed for -h or --help by both the run and the merge command, so a merge shows the
// same help as a run.
constexpr std::string_view kUsage =
    R"(sonivex-suite compares many pairs of a reference WAV file and a decoder's output,
each exactly as sonivex-cli would, in parallel, and reports them together.

Usage:
  sonivex-suite [OPTIONS] MANIFEST.tsv
  sonivex-suite [OPTIONS] --ref-dir DIR --cut-dir DIR
  sonivex-suite merge [--jsonl FILE] [--junit FILE] [--html DIR] [--suite-name NAME]
                      SHARD.jsonl...

The manifest is tab-separated; its first line names the columns: id, ref, cut
(required), mld_max, frame_size_ms, playback_level, ref_jbm_trace,
cut_jbm_trace, tsm_trace, ignore_scaled (0/1), no_fail (0/1). An empty cell
takes the default. Relative paths are relative to the manifest's folder.

Options:
  --ref-dir DIR      pair the .wav files below DIR ...
  --cut-dir DIR      ... with those below this folder, by relative path
  -j, --jobs N       compare N pairs at once [default: one per hardware thread]
  --shard K/N        compare only rows K, K+N, K+2N, ... (1 <= K <= N)
  --mld-max X        MLD threshold of the rows that give none
  --run-id ID        the run's id, the same for all its shards [default: the
                     scheduler's CI_PIPELINE_ID, SLURM_ARRAY_JOB_ID or
                     GITHUB_RUN_ID; a sharded run needs one]
  --suite-name NAME  names the JUnit suite and heads the HTML page [default:
                     the manifest's file name, or the --cut-dir folder's name]
  --jsonl-detail L   summary (the plot's pixel columns) or full (also every
                     segment's MLD) [default: summary]
  --jsonl FILE       one JSON document per row (JSON Lines); merge reads these
  --junit FILE       JUnit XML for CI servers
  --html DIR         index.html, an SVG plot per pair that is not bit-exact, and
                     an A/B player (two short WAV files) per failing pair
  --excerpts         keep each failing pair's excerpts in its JSON Lines line
                     (as --html does), so that a merge's --html plays them
  -h, --help         print this help
  -V, --version      print the version

Standard output: one line per row, then the totals (tab-separated):
  row ID VERDICT MLD THRESHOLD SECONDS
  totals pairs=P bit_exact=B accepted=A failed=F errors=E wall=SECONDS
A row that could not be compared (error, fatal) goes on with the file at
fault: SIDE PATH (SIDE ref or cut), or pair REF_PATH CUT_PATH.

Exit status: 0 every row bit-exact or accepted; 1 a row differs or could not
be compared; 2 usage error, bad manifest or shard file, or an output that
cannot be written.
)";

// Reads a span it does not own with a cursor, so the argument strings must outlive the parser and
// the views that name_of returns.
class Parser {
 public:
  explicit Parser(std::span<const std::string> args) : args_(args) {}

  // Only a first argument of exactly merge selects the merge command; merge anywhere later is
  // taken as a run's manifest path.
  Command parse() {
    if (!args_.empty() && args_[0] == "merge") return parse_merge();
    return parse_run();
  }

 private:
  // Splits "--name=value" and "-jN"; returns the option name.
  std::string_view name_of(const std::string& arg, std::optional<std::string>& inline_value) {
    // Only a long option is split at its first equals sign, so -x=1 keeps its whole text as the
    // name, and --jsonl= gives an empty inline value.
    const size_t equals = arg.find('=');
    if (arg.starts_with("--") && equals != std::string::npos) {
      inline_value = arg.substr(equals + 1);
      return std::string_view(arg).substr(0, equals);
    }
    inline_value.reset();
    // A bare -j has size 2 and is returned as is, so its value comes from the next argument; -jx
    // splits and later fails as a bad number.
    if (arg.size() > 2 && arg.starts_with("-j")) {  // -j4, as sonivex-cli takes it
      inline_value = arg.substr(2);
      return std::string_view(arg).substr(0, 2);
    }
    return arg;
  }

  // An inline value wins; otherwise the next argument is consumed whatever it looks like, so
  // --jsonl --junit takes --junit as the file name.
  std::optional<std::string> value(std::string_view name, std::optional<std::string>& inline_value) {
    if (inline_value) return inline_value;
    if (next_ >= args_.size()) {
      fault_ = "option " + std::string(name) + " needs a value";
      return std::nullopt;
    }
    return args_[next_++];
  }

  // A null v means value() already stored its fault, so this only returns false; on a repeat the
  // value has already been consumed.
  bool set_once(std::optional<std::string>& field, std::string_view name, std::optional<std::string> v) {
    if (!v) return false;
    if (field) {
      fault_ = "option " + std::string(name) + " given twice";
      return false;
    }
    field = std::move(v);
    return true;
  }

  // The output options shared by both commands. 0: not an output option,
  // 1: taken, -1: fault.
  int output_option(std::string_view name, std::optional<std::string>& inline_value,
                    OutputPaths& outputs) {
    std::optional<std::string>* field = nullptr;
    if (name == "--jsonl") field = &outputs.jsonl;
    if (name == "--junit") field = &outputs.junit;
    if (name == "--html") field = &outputs.html;
    if (field == nullptr) return 0;
    return set_once(*field, name, value(name, inline_value)) ? 1 : -1;
  }

  // Returns the message that value() or set_once() last stored, so it is called only right after
  // one of them fails.
  Command fault() { return UsageFault{fault_}; }

  // Options and positionals may come in any order; each option is applied as it is read.
  Command parse_run() {
    RunCommand run;
    // These flags catch repeats of options whose fields start with a default and so cannot show
    // whether they were set.
    bool shard_given = false;
    bool jobs_given = false;
    bool detail_given = false;
    std::vector<std::string> positionals;
    while (next_ < args_.size()) {
      const std::string& arg = args_[next_++];
      std::optional<std::string> inline_value;
      const std::string_view name = name_of(arg, inline_value);
      // Help and version return at once, so arguments after them are never checked.
      if (name == "-h" || name == "--help") return HelpText{std::string(kUsage)};
      if (name == "-V" || name == "--version") {
        return HelpText{"sonivex-suite " + std::string(kProgramVersion) + "\n"};
      }
      if (const int taken = output_option(name, inline_value, run.outputs); taken != 0) {
        if (taken < 0) return fault();
        continue;
      }
      if (name == "--ref-dir" || name == "--cut-dir") {
        auto& field = name == "--ref-dir" ? run.ref_dir : run.cut_dir;
        if (!set_once(field, name, value(name, inline_value))) return fault();
      } else if (name == "-j" || name == "--jobs") {
        const std::optional<std::string> text = value(name, inline_value);
        if (!text) return fault();
        // The message names --jobs even when both uses were -j, as in -j 1 -j2.
        if (jobs_given) return UsageFault{"option --jobs given twice"};
        jobs_given = true;
        const Result<uint32_t> jobs = parse_u32(*text);
        if (!jobs.ok() || *jobs == 0) {
          return UsageFault{"bad --jobs " + quote(*text) + ": a whole number of at least 1 expected"};
        }
        run.jobs = *jobs;
      } else if (name == "--shard") {
        const std::optional<std::string> text = value(name, inline_value);
        if (!text) return fault();
        if (shard_given) return UsageFault{"option --shard given twice"};
        shard_given = true;
        // parse_shard rejects 0/N and K > N, such as 3/2, so Shard::takes never divides by zero.
        const std::optional<Shard> shard = parse_shard(*text);
        if (!shard) return UsageFault{"bad --shard " + quote(*text) + ": K/N with 1 <= K <= N expected"};
        run.shard = *shard;
      } else if (name == "--mld-max") {
        const std::optional<std::string> text = value(name, inline_value);
        if (!text) return fault();
        if (run.mld_max) return UsageFault{"option --mld-max given twice"};
        const Result<float> mld_max = parse_f32(*text);
        if (!mld_max.ok()) {
          return UsageFault{"bad --mld-max " + quote(*text) + ": " + mld_max.status().message()};
        }
        run.mld_max = *mld_max;
      } else if (name == "--excerpts") {
        // This flag never consumes a following argument, so in --excerpts m.tsv the m.tsv stays
        // the manifest.
        if (inline_value) return UsageFault{"option --excerpts takes no value"};
        if (run.excerpts) return UsageFault{"option --excerpts given twice"};
        run.excerpts = true;
      } else if (name == "--run-id") {
        if (!set_once(run.run_id, name, value(name, inline_value))) return fault();
      } else if (name == "--suite-name") {
        if (!set_once(run.suite_name, name, value(name, inline_value))) return fault();
      } else if (name == "--jsonl-detail") {
        const std::optional<std::string> text = value(name, inline_value);
        if (!text) return fault();
        if (detail_given) return UsageFault{"option --jsonl-detail given twice"};
        detail_given = true;
        if (*text == "summary") {
          run.jsonl_detail = JsonlDetail::kSummary;
        } else if (*text == "full") {
          run.jsonl_detail = JsonlDetail::kFull;
        } else {
          return UsageFault{"bad --jsonl-detail " + quote(*text) + ": summary or full expected"};
        }
      } else if (arg.size() > 1 && arg.front() == '-') {
        // The whole argument is quoted, so --plot=x is reported with its =x, and a lone - has size
        // 1 and becomes a positional.
        return UsageFault{"unknown option " + quote(arg)};
      } else {
        positionals.push_back(arg);
      }
    }
    // Checked in order: both folders or neither, then not folders and a manifest, then some
    // source, then at most one manifest; --ref-dir R alone fails the first.
    const bool dirs = run.ref_dir || run.cut_dir;
    if (dirs && !(run.ref_dir && run.cut_dir)) {
      return UsageFault{"--ref-dir and --cut-dir go together"};
    }
    if (dirs && !positionals.empty()) {
      return UsageFault{"a manifest cannot be used with --ref-dir and --cut-dir"};
    }
    if (!dirs && positionals.empty()) {
      return UsageFault{"a manifest, or --ref-dir and --cut-dir, is needed"};
    }
    if (positionals.size() > 1) return UsageFault{"one manifest only, found " + quote(positionals[1])};
    if (!positionals.empty()) run.manifest = positionals.front();
    return run;
  }

  Command parse_merge() {
    MergeCommand merge;
    next_ = 1;
    while (next_ < args_.size()) {
      const std::string& arg = args_[next_++];
      std::optional<std::string> inline_value;
      const std::string_view name = name_of(arg, inline_value);
      // Only help, the three outputs and --suite-name are known here, so -V, --run-id, --shard and
      // --excerpts are unknown options in a merge.
      if (name == "-h" || name == "--help") return HelpText{std::string(kUsage)};
      if (const int taken = output_option(name, inline_value, merge.outputs); taken != 0) {
        if (taken < 0) return fault();
        continue;
      }
      if (name == "--suite-name") {
        if (!set_once(merge.suite_name, name, value(name, inline_value))) return fault();
        continue;
      }
      if (arg.size() > 1 && arg.front() == '-') return UsageFault{"unknown option " + quote(arg)};
      merge.inputs.push_back(arg);
    }
    if (merge.inputs.empty()) return UsageFault{"merge needs the JSON Lines files of the shards"};
    return merge;
  }

  std::span<const std::string> args_;
  // Index of the next argument to read; value() advances it when it consumes an option's value.
  size_t next_ = 0;
  // Message of the last value() or set_once() failure, returned by fault().
  std::string fault_;
};

}  // namespace

// Splits at the first slash, and both numbers must satisfy 1 <= K <= N, which also keeps N at
// least 1; 2/5 takes rows 2, 7, 12, while 0/4, 3/2 and 4 fail.
std::optional<Shard> parse_shard(std::string_view text) {
  const size_t slash = text.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const Result<uint32_t> index = parse_u32(text.substr(0, slash));
  const Result<uint32_t> count = parse_u32(text.substr(slash + 1));
  if (!index.ok() || !count.ok() || *index < 1 || *index > *count) return std::nullopt;
  return Shard{*index, *count};
}

Command parse_command_line(std::span<const std::string> args) { return Parser(args).parse(); }

}  // namespace sonivex::suite
