#include "src/run.h"

#include <cstdio>
#include <string>
#include <variant>

#include "src/cli_options.h"
#include "src/ctest_measurement.h"
#include "src/output.h"
#include "src/per_segment_table.h"
#include "src/report.h"
#include "src/text_report.h"
#include "src/trace_inputs.h"
#include "src/wav.h"
#include "src/wav_diff.h"

namespace sonivex {

namespace {

constexpr int kExitAccepted = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

int report_error(const Error& error) {
  write_stdout("Error: " + error.message + "\n");
  finish_stdout();
  return kExitFailed;
}

std::string per_segment_table(WavDiff& diff) {
  std::vector<std::vector<std::optional<float>>> lists;
  for (const ChannelDiff& pair : diff.channel_diffs()) lists.push_back(pair.mld.segment_mld);
  const ScaledSide ref{diff.ref_mapping().get(), diff.ref_wav().sample_rate};
  const ScaledSide cut{diff.cut_mapping().get(), diff.cut_wav().sample_rate};
  return render_per_segment_table(lists, ref, cut);
}

// The exit status of files that differ: accepted by the threshold (a NaN
// never passes) or by --no-fail, else failed.
int verdict(const CliOptions& options, float overall_mld) {
  if (options.mld_max && overall_mld <= *options.mld_max) return kExitAccepted;
  return options.no_fail ? kExitAccepted : kExitFailed;
}

int compare(const CliOptions& options) {
  WavData ref = WavData::read(options.ref_wav_filename);
  WavData cut = WavData::read(options.cut_wav_filename);

  Result<TraceMappings> mappings = obtain_mappings(options, ref, cut);
  if (!mappings.ok()) return report_error(mappings.error());

  Result<WavDiff> created =
      WavDiff::create(std::move(ref), std::move(cut), mappings.value().ref, mappings.value().cut,
                      options.frame_size_ms, options.peaq_playback_level, options.ignore_scaled);
  if (!created.ok()) return report_error(created.error());
  WavDiff& diff = created.value();

  if (diff.bit_exact()) {
    if (options.print_per_segment_mld) write_stdout(per_segment_table(diff));
    if (options.print_ctest_measurement) write_stdout(ctest_measurement_bit_exact());
    finish_stdout();
    return kExitAccepted;
  }

  const Report report = build_report(diff);
  if (options.print_per_segment_mld) {
    write_stdout(per_segment_table(diff));
  } else {
    write_stdout(render_text_report(report, options.ref_wav_filename, options.cut_wav_filename));
  }
  const float overall_mld = report.overall_mld();
  if (options.print_ctest_measurement) write_stdout(ctest_measurement(overall_mld));
  finish_stdout();
  return verdict(options, overall_mld);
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
  return compare(std::get<CliOptions>(outcome));
}

}  // namespace sonivex
