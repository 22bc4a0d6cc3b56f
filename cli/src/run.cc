#include "run.h"

#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "cli_options.h"
#include "fatal_stop.h"
#include "output.h"
#include "output_paths.h"
#include "report_file.h"
#include "sonivex/compare.h"
#include "sonivex/comparison_detail.h"
#include "sonivex/ctest_measurement.h"
#include "sonivex/json_report.h"
#include "sonivex/mld_plot.h"
#include "sonivex/per_segment_table.h"
#include "sonivex/text_report.h"
#include "sonivex_support/platform/file_io.h"
#include "sonivex_support/progress_line.h"

namespace sonivex {

namespace {

constexpr int kExitAccepted = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// The files asked for with --plot and --json, opened before anything is
// read so that a path that cannot be written stops the run early.
struct ReportFiles {
  std::optional<ReportFile> plot;
  std::optional<ReportFile> json;
  std::optional<ReportFile> excerpt_ref;
  std::optional<ReportFile> excerpt_cut;
};

constexpr const char* kJsonWhat = "JSON report";

void open_report_files(const CliOptions& options, ReportFiles& files) {
  if (options.plot) files.plot.emplace("plot", *options.plot);
  if (options.json && !json_to_stdout(options)) files.json.emplace(kJsonWhat, *options.json);
  if (options.excerpt) {
    files.excerpt_ref.emplace("excerpt", file_in_directory(*options.excerpt, kRefExcerptFileName));
    files.excerpt_cut.emplace("excerpt", file_in_directory(*options.excerpt, kCutExcerptFileName));
  }
}

CompareOptions compare_options(const CliOptions& cli) {
  CompareOptions options;
  options.ref_wav = cli.ref_wav_filename;
  options.cut_wav = cli.cut_wav_filename;
  options.frame_size_ms = cli.frame_size_ms;
  options.playback_level = cli.playback_level;
  options.mld_max = cli.mld_max;
  options.no_fail = cli.no_fail;
  options.ignore_scaled = cli.ignore_scaled;
  options.ref_jbm_trace = cli.ref_jbm_trace;
  options.cut_jbm_trace = cli.cut_jbm_trace;
  options.cut_jbm_trace_epf = cli.cut_jbm_trace_epf;
  options.tsm_trace = cli.tsm_trace;
  // The loudness model runs for bit-exact files only when per-segment
  // values are asked for: the table or the plot.
  options.evaluate_bit_exact = cli.print_per_segment_mld || cli.plot.has_value();
  // Each segment's MLD is kept only for the JSON document, which lists them
  // per channel after the report; the table and the plot take them as they
  // come (SegmentOutputs).
  options.keep_segment_mld = cli.json.has_value();
  // Where in frequency the difference lies: in the JSON document and the
  // plot's band view; nothing else pays for it.
  options.band_figures = cli.json.has_value() || cli.plot.has_value();
  options.excerpts = cli.excerpt.has_value();
  options.jobs = cli.jobs;
  return options;
}

// The comparison with a progress line on a terminal, wiped once the loudness
// model is done.
Result<Comparison> compare_with_progress(CompareOptions options,
                                         CompareFunction compare_function) {
  ProgressLine progress(stderr, ProgressLine::stderr_is_terminal());
  options.progress = progress.callback();
  return compare_function(options);
}

// The JSON document of the run's outcome where --json asks for it: into its
// file, or onto standard output for "--json -". `fresh_file` opens the file
// anew (a stop may come before it was opened, or from its own write).
void write_json(const CliOptions& cli, const CompareOptions& options, ReportFiles& files,
                const Result<Comparison>& outcome, bool fresh_file = false) {
  if (!cli.json) return;
  // Written in pieces as it is made: the per-segment lists of long files
  // make a large document. Write failures are fatal stops from the sink.
  if (json_to_stdout(cli)) {
    const Status written =
        write_json_document(options, outcome, JsonLayout::kIndented, [](std::string_view piece) {
          write_stdout(piece);
          return Status();
        });
    if (!written.ok()) fatal_stop(written.message());
    finish_stdout();
    return;
  }
  if (fresh_file || !files.json) files.json.emplace(kJsonWhat, *cli.json);
  // A failure to write the document itself leaves the file as it was: there
  // is nothing left to tell it with.
  set_fatal_stop_hook(nullptr);
  ReportFile& file = *files.json;
  const Status written =
      write_json_document(options, outcome, JsonLayout::kIndented, [&file](std::string_view piece) {
        file.write(piece);
        return Status();
      });
  if (!written.ok()) fatal_stop(written.message());
  file.close();
}

// While it lives, a fatal stop leaves a JSON document with its message and
// the verdict "fatal", so that the file always describes the latest run that
// got past the command line.
class JsonOnFatalStop {
 public:
  JsonOnFatalStop(const CliOptions& cli, const CompareOptions& options, ReportFiles& files) {
    if (!cli.json) return;
    set_fatal_stop_hook([&cli, &options, &files](std::string_view message) {
      write_json(cli, options, files, Result<Comparison>(Status::fatal(std::string(message))),
                 /*fresh_file=*/true);
    });
  }
  ~JsonOnFatalStop() { set_fatal_stop_hook(nullptr); }
  JsonOnFatalStop(const JsonOnFatalStop&) = delete;
  JsonOnFatalStop& operator=(const JsonOnFatalStop&) = delete;
};

int report_error(const CliOptions& cli, const CompareOptions& options, ReportFiles& files,
                 const Result<Comparison>& outcome) {
  if (!json_to_stdout(cli)) {
    write_stdout("Error: " + outcome.status().message() + "\n");
    finish_stdout();
  }
  write_json(cli, options, files, outcome);
  return kExitFailed;
}

// What takes each segment's MLD as the comparison tells it: the table,
// printed row by row, and the plot's pixel columns.
class SegmentOutputs : public SegmentObserver {
 public:
  explicit SegmentOutputs(const CliOptions& cli)
      : table_(cli.print_per_segment_mld),
        plot_(cli.plot.has_value()),
        printer_([](std::string_view text) {
          write_stdout(text);
          return Status();
        }),
        plot_series_(/*with_bands=*/cli.plot.has_value()) {}

  void begin(uint64_t segments, uint16_t channels, const ComparisonDetail& detail) override {
    if (table_) printer_.begin(segments, channels, detail);
    if (plot_) plot_series_.begin(segments, channels, detail);
  }
  void segment(uint64_t k, std::span<const std::optional<float>> mld) override {
    if (table_) printer_.segment(k, mld);
    if (plot_) plot_series_.segment(k, mld);
  }

  bool wanted() const { return table_ || plot_; }

  // The table's header when no segment was told (nothing else prints).
  void finish_table(const Comparison& comparison) {
    if (!table_ || printer_.begun()) return;
    write_stdout(render_per_segment_header(comparison.report.channels.size(), *comparison.detail));
  }

  // A row the table could not print (a broken invariant) ends the run.
  void stop_on_table_failure() const {
    if (!printer_.status().ok()) fatal_stop(printer_.status().message());
  }

  const MldPlotSeries* plot_series() const { return plot_series_.series(); }

 private:
  bool table_;
  bool plot_;
  PerSegmentTablePrinter printer_;
  MldPlotSeriesBuilder plot_series_;
};

// The plot first, then the excerpts (files that differ only; otherwise the
// directory is left as it was), and the JSON last: the JSON states the exit
// status, and once it is written nothing else can fail.
void write_report_files(const CliOptions& cli, const CompareOptions& options,
                        ReportFiles& files, const Result<Comparison>& outcome,
                        const SegmentOutputs& segment_outputs) {
  if (files.plot) {
    files.plot->write_and_close(
        render_comparison_plot(options, *outcome, segment_outputs.plot_series()));
  }
  if (files.excerpt_ref && outcome->excerpts) {
    const Excerpts& excerpts = *outcome->excerpts;
    files.excerpt_ref->write_and_close(excerpt_wav(excerpts.ref, excerpts.ref_sample_rate));
    files.excerpt_cut->write_and_close(excerpt_wav(excerpts.cut, excerpts.cut_sample_rate));
  }
  write_json(cli, options, files, outcome);
}

int compare(const CliOptions& cli, CompareFunction compare_function) {
  ReportFiles files;
  SegmentOutputs segment_outputs(cli);
  CompareOptions options = compare_options(cli);
  if (segment_outputs.wanted()) options.segment_observer = &segment_outputs;
  const JsonOnFatalStop json_on_fatal_stop(cli, options, files);
  open_report_files(cli, files);

  const Result<Comparison> outcome = compare_with_progress(options, compare_function);
  segment_outputs.stop_on_table_failure();
  if (!outcome.ok()) {
    if (outcome.status().kind() == StatusKind::kReportedError) {
      return report_error(cli, options, files, outcome);
    }
    if (cli.json) {
      // The document of the failure itself, which names the file at fault.
      set_fatal_stop_hook([&cli, &options, &files, &outcome](std::string_view) {
        write_json(cli, options, files, outcome, /*fresh_file=*/true);
      });
    }
    fatal_stop(outcome.status().message());
  }
  const Comparison& comparison = *outcome;

  if (json_to_stdout(cli)) {
    // The document takes the place of the text report.
  } else if (comparison.report.bit_exact) {
    segment_outputs.finish_table(comparison);
    if (cli.print_ctest_measurement) write_stdout(ctest_measurement_bit_exact());
  } else {
    if (cli.print_per_segment_mld) {
      segment_outputs.finish_table(comparison);
    } else {
      const Result<std::string> text =
          render_text_report(comparison.report, cli.ref_wav_filename, cli.cut_wav_filename);
      if (!text.ok()) fatal_stop(text.status().message());
      write_stdout(*text);
    }
    if (cli.print_ctest_measurement) write_stdout(ctest_measurement(comparison.overall_mld));
  }
  finish_stdout();
  write_report_files(cli, options, files, outcome, segment_outputs);
  return comparison.exit_status;
}

}  // namespace

int run(int argc, char** argv) { return run_with(argc, argv, compare_files); }

int run_with(int argc, char** argv, CompareFunction compare_function) {
  guard_standard_streams();
  // UTF-8 on every system: file names reach the library as UTF-8.
  const std::vector<std::string> arguments = platform::utf8_arguments(argc, argv);
  std::vector<const char*> argument_texts;
  for (const std::string& argument : arguments) argument_texts.push_back(argument.c_str());
  const CliParseOutcome outcome =
      parse_cli(static_cast<int>(argument_texts.size()), argument_texts.data());
  if (const auto* help = std::get_if<HelpRequest>(&outcome)) {
    write_stdout(help->text);
    finish_stdout();
    return kExitAccepted;
  }
  if (const auto* version = std::get_if<VersionRequest>(&outcome)) {
    write_stdout(version->text);
    finish_stdout();
    return kExitAccepted;
  }
  if (const auto* usage = std::get_if<UsageError>(&outcome)) {
    std::fputs(usage->text.c_str(), stderr);
    return kExitUsage;
  }
  const CliOptions& options = std::get<CliOptions>(outcome);
  if (const std::optional<UsageError> usage = find_output_overwriting_a_file(options)) {
    std::fputs(usage->text.c_str(), stderr);
    return kExitUsage;
  }
  return compare(options, compare_function);
}

}  // namespace sonivex
