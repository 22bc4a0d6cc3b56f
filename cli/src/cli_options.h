// The command line of sonivex-cli: what it means (`CliOptions`) and how it is
// read (`parse_cli`).
//
// Usage (the caller prints; parsing neither prints nor exits):
//
//   CliParseOutcome outcome = parse_cli(argc, argv);
//   if (auto* usage = std::get_if<UsageError>(&outcome)) {
//     std::fputs(usage->text.c_str(), stderr);   // exit status 2
//   } else if (auto* help = std::get_if<HelpRequest>(&outcome)) {
//     std::fputs(help->text.c_str(), stdout);    // exit status 0
//   } else if (auto* version = std::get_if<VersionRequest>(&outcome)) {
//     std::fputs(version->text.c_str(), stdout); // exit status 0
//   } else {
//     const CliOptions& options = std::get<CliOptions>(outcome);
//     ...
//   }
//
// Command-line rules:
// - Two positional file names and options in any order; "--" ends the
//   options (everything after it is positional, "--help" too); a lone "-" is
//   a positional.
// - Long options take their value as the next argument or joined with "="
//   ("--mld-max=0.5", "--mld-max 0.5"); "-f" also as "-f 20", "-f20" and
//   "-f=20". Short flags can be bundled ("-sV"). A joined value may be empty
//   or start with "-"; a separate one may not start with "-", except a
//   negative number for a numeric option ("--mld-max -0.5"), so a forgotten
//   value is reported instead of swallowing the next option.
// - Each option and flag at most once.
// - Numbers: see number_parse.h. "--mld-max" and "--mld-playback-level"
//   accept "inf", "infinity" and "nan" in any case, with a sign; a NaN
//   threshold lets no MLD pass. "--jobs" takes a 32-bit unsigned integer
//   above zero.
//
// Which error is reported: arguments are read left to right, and the first
// unknown argument, surplus positional, repeated option, missing or rejected
// value ends the parse. "-h"/"--help" and "-V"/"--version" end it too, so
// they win over every problem that follows them or that only shows once all
// arguments are read. Those problems are checked afterwards, in this order:
// conflicting options ("--tsm-trace" with a JBM trace, "--per-segment" with
// "--print-ctest-measurement"), then missing arguments (the positional file
// names and "--cut-jbm-trace" when "--ref-jbm-trace" or
// "--cut-jbm-trace-epf" needs it), all listed in one message.
#ifndef SONIVEX_CLI_CLI_OPTIONS_H_
#define SONIVEX_CLI_CLI_OPTIONS_H_

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>

#include "sonivex/report.h"

namespace sonivex {

/// The parsed command line, one field per argument.
struct CliOptions {
  uint32_t frame_size_ms = kDefaultFrameSizeMs;  // -f, --frame-size-ms
  std::string ref_wav_filename;                  // 1st positional
  std::string cut_wav_filename;                  // 2nd positional
  std::optional<std::string> ref_jbm_trace;      // --ref-jbm-trace
  std::optional<std::string> cut_jbm_trace;      // --cut-jbm-trace
  std::optional<std::string> cut_jbm_trace_epf;  // --cut-jbm-trace-epf: error pattern file to write
  std::optional<std::string> tsm_trace;          // --tsm-trace
  std::optional<float> mld_max;                  // --mld-max: pass when overall MLD <= this
  bool no_fail = false;                          // --no-fail
  bool print_ctest_measurement = false;          // --print-ctest-measurement
  bool ignore_scaled = false;                    // --ignore-scaled
  double playback_level = kDefaultPlaybackLevel;  // --mld-playback-level, dB
  bool print_per_segment_mld = false;            // -s, --per-segment
  std::optional<std::string> plot;               // --plot: SVG file to write
  std::optional<std::string> json;               // --json: JSON file to write
  std::optional<std::string> excerpt;            // --excerpt: directory of the excerpt files
  uint32_t jobs = 1;                             // -j, --jobs: threads for the loudness model

  bool operator==(const CliOptions&) const = default;
};

/// "--help" or "-h": print `text` (the help screen) on standard output, exit 0.
struct HelpRequest {
  std::string text;
};

/// "--version" or "-V": print `text` ("sonivex-cli 0.4.0+ivas\n") on standard
/// output, exit 0.
struct VersionRequest {
  std::string text;
};

/// A command line that cannot be run: print `text` as it is on standard error
/// ("error: ...", usage, hint; it ends with a newline), exit 2.
struct UsageError {
  std::string text;
};

using CliParseOutcome = std::variant<CliOptions, HelpRequest, VersionRequest, UsageError>;

/// "--json -": the JSON document goes to standard output in place of the
/// text report.
inline bool json_to_stdout(const CliOptions& options) {
  return options.json && *options.json == "-";
}

/// Reads the arguments that follow the program name.
CliParseOutcome parse_cli(std::span<const std::string> args);

/// Reads argv[1] to argv[argc - 1]; argv[0] is the program name.
CliParseOutcome parse_cli(int argc, const char* const* argv);

}  // namespace sonivex

#endif  // SONIVEX_CLI_CLI_OPTIONS_H_
