/*
 * Collects the files the run reads (both WAV files, then each trace given) and the files it writes
 * (plot, JSON file, EPF trace), each under the argument name users typed. find_output_conflict
 * picks the first clash, which becomes a usage error naming both arguments and the quoted path.
 */
#include "output_paths.h"

#include <optional>
#include <string>
#include <vector>

#include "cli_arguments.h"
#include "usage.h"
#include "sonivex_support/output_conflict.h"
#include "sonivex_support/quote.h"

namespace sonivex {
namespace {

std::string option_name(ArgumentId id) { return display_name(argument_info(id)); }

}  // namespace

std::optional<UsageError> find_output_overwriting_a_file(const CliOptions& options) {
  std::vector<NamedFile> inputs = {
      {positional_display_name(kRefWavValueName), options.ref_wav_filename},
      {positional_display_name(kCutWavValueName), options.cut_wav_filename},
  };
  if (options.ref_jbm_trace) {
    inputs.push_back({option_name(ArgumentId::kRefJbmTrace), *options.ref_jbm_trace});
  }
  if (options.cut_jbm_trace) {
    inputs.push_back({option_name(ArgumentId::kCutJbmTrace), *options.cut_jbm_trace});
  }
  if (options.tsm_trace) inputs.push_back({option_name(ArgumentId::kTsmTrace), *options.tsm_trace});

  std::vector<NamedFile> outputs;
  // The order of this list is the order in which clashes are reported, since conflict->output and
  // conflict->earlier_output are indexes into it.
  if (options.plot) outputs.push_back({option_name(ArgumentId::kPlot), *options.plot});
  // "--json -" is standard output, not a file.
  if (options.json && !json_to_stdout(options)) {
    outputs.push_back({option_name(ArgumentId::kJson), *options.json});
  }
  if (options.cut_jbm_trace_epf) {
    outputs.push_back({option_name(ArgumentId::kCutJbmTraceEpf), *options.cut_jbm_trace_epf});
  }

  const std::optional<OutputConflict> conflict = find_output_conflict(inputs, outputs);
  if (!conflict) return std::nullopt;
  const NamedFile& output = outputs[conflict->output];
  // With an input set, the output hits a file the run reads. Otherwise earlier_output indexes an
  // output listed before it: --json naming the --plot file is reported against --plot.
  if (conflict->input) {
    return UsageError{usage_error_text("The argument '" + output.argument +
                                       "' would overwrite the input file of '" +
                                       inputs[*conflict->input].argument + "': " +
                                       quote(output.path))};
  }
  return UsageError{usage_error_text("The argument '" + output.argument +
                                     "' would write the same file as '" +
                                     outputs[*conflict->earlier_output].argument + "': " +
                                     quote(output.path))};
  return std::nullopt;
}

}  // namespace sonivex
