#include "cli/src/run.h"

#include <cstdio>
#include <string>
#include <variant>

#include "cli/src/cli_options.h"
#include "cli/src/ctest_measurement.h"
#include "cli/src/json_report.h"
#include "cli/src/mld_plot.h"
#include "cli/src/output.h"
#include "cli/src/output_paths.h"
#include "cli/src/per_segment_table.h"
#include "cli/src/progress_line.h"
#include "lib/src/report.h"
#include "cli/src/report_file.h"
#include "cli/src/text_report.h"
#include "cli/src/trace_inputs.h"
#include "lib/src/wav.h"
#include "lib/src/wav_diff.h"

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
};

void open_report_files(const CliOptions& options, ReportFiles& files) {
  if (options.plot) files.plot.emplace("plot", *options.plot);
  if (options.json) files.json.emplace("JSON report", *options.json);
}

int report_error(const CliOptions& options, ReportFiles& files, const Error& error) {
  write_stdout("Error: " + error.message + "\n");
  finish_stdout();
  if (files.json) {
    files.json->write_and_close(
        render_json_error(options.ref_wav_filename, options.cut_wav_filename, error.message));
  }
  return kExitFailed;
}

std::string per_segment_table(WavDiff& diff) {
  std::vector<std::vector<std::optional<float>>> lists;
  for (const ChannelDiff& pair : diff.channel_diffs()) lists.push_back(pair.mld.segment_mld);
  const ScaledSide ref{diff.ref_mapping().get(), diff.ref_wav().sample_rate};
  const ScaledSide cut{diff.cut_mapping().get(), diff.cut_wav().sample_rate};
  return render_per_segment_table(lists, ref, cut);
}

// Runs the loudness model over every channel pair, with a progress line on
// a terminal; later calls of channel_diffs() return the kept pairs.
void evaluate_channel_pairs(WavDiff& diff, uint32_t jobs) {
  ProgressLine progress(stderr, ProgressLine::stderr_is_terminal());
  diff.channel_diffs(progress.callback(), jobs);
}

std::vector<SegmentMldList> segment_lists(WavDiff& diff) {
  std::vector<SegmentMldList> lists;
  for (const ChannelDiff& pair : diff.channel_diffs()) lists.emplace_back(pair.mld.segment_mld);
  return lists;
}

// The exit status of files that differ: accepted by the threshold (a NaN
// never passes) or by --no-fail, else failed.
JsonVerdict verdict(const CliOptions& options, float overall_mld) {
  if (options.mld_max && overall_mld <= *options.mld_max) return {"mld_max", kExitAccepted};
  if (options.no_fail) return {"no_fail", kExitAccepted};
  return {"", kExitFailed};
}

PlotVerdict plot_verdict(bool bit_exact, const JsonVerdict& verdict) {
  if (bit_exact) return PlotVerdict::kBitExact;
  if (verdict.accepted_by == "mld_max") return PlotVerdict::kAcceptedByMldMax;
  if (verdict.accepted_by == "no_fail") return PlotVerdict::kAcceptedByNoFail;
  return PlotVerdict::kDiffer;
}

// The plot first and the JSON last: the JSON states the exit status, and
// once it is written nothing else can fail.
void write_report_files(const CliOptions& options, ReportFiles& files, WavDiff& diff,
                        const Report& report, bool pairs_evaluated, const JsonVerdict& verdict) {
  if (files.plot) {
    MldPlotInput plot;
    plot.ref_name = options.ref_wav_filename;
    plot.cut_name = options.cut_wav_filename;
    plot.segment_mld = segment_lists(diff);
    plot.ignored_cut = diff.ignored_cut().ranges();
    plot.cut_len = diff.cut_len();
    plot.sample_rate = diff.cut_wav().sample_rate;
    plot.cut_mapping = diff.cut_mapping().get();
    plot.mld_max = options.mld_max;
    plot.verdict = plot_verdict(report.bit_exact, verdict);
    plot.overall_mld = report.overall_mld();
    files.plot->write_and_close(render_mld_plot(plot));
  }
  if (files.json) {
    JsonReportInput json;
    json.ref_name = options.ref_wav_filename;
    json.cut_name = options.cut_wav_filename;
    json.frame_size_ms = options.frame_size_ms;
    json.mld_max = options.mld_max;
    json.report = &report;
    if (pairs_evaluated) json.segment_mld = segment_lists(diff);
    json.verdict = verdict;
    files.json->write_and_close(render_json_report(json));
  }
}

int compare(const CliOptions& options) {
  ReportFiles files;
  open_report_files(options, files);

  WavData ref = WavData::read(options.ref_wav_filename);
  WavData cut = WavData::read(options.cut_wav_filename);

  Result<TraceMappings> mappings = obtain_mappings(options, ref, cut);
  if (!mappings.ok()) return report_error(options, files, mappings.error());

  Result<WavDiff> created =
      WavDiff::create(std::move(ref), std::move(cut), mappings.value().ref, mappings.value().cut,
                      options.frame_size_ms, options.peaq_playback_level, options.ignore_scaled);
  if (!created.ok()) return report_error(options, files, created.error());
  WavDiff& diff = created.value();

  if (diff.bit_exact()) {
    // The loudness model runs for bit-exact files only when per-segment
    // values are asked for: the table or the plot.
    const bool evaluate = options.print_per_segment_mld || options.plot.has_value();
    if (evaluate) evaluate_channel_pairs(diff, options.jobs);
    if (options.print_per_segment_mld) write_stdout(per_segment_table(diff));
    if (options.print_ctest_measurement) write_stdout(ctest_measurement_bit_exact());
    finish_stdout();
    write_report_files(options, files, diff, build_bit_exact_report(diff), evaluate,
                       JsonVerdict{"", kExitAccepted});
    return kExitAccepted;
  }

  evaluate_channel_pairs(diff, options.jobs);
  const Report report = build_report(diff);
  if (options.print_per_segment_mld) {
    write_stdout(per_segment_table(diff));
  } else {
    write_stdout(render_text_report(report, options.ref_wav_filename, options.cut_wav_filename));
  }
  const float overall_mld = report.overall_mld();
  if (options.print_ctest_measurement) write_stdout(ctest_measurement(overall_mld));
  finish_stdout();
  const JsonVerdict outcome = verdict(options, overall_mld);
  write_report_files(options, files, diff, report, true, outcome);
  return outcome.exit_status;
}

}  // namespace

int run(int argc, char** argv) {
  guard_standard_streams();
  const CliParseOutcome outcome = parse_cli(argc, argv);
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
  return compare(options);
}

}  // namespace sonivex
