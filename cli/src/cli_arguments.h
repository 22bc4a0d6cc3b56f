// The arguments sonivex-cli accepts besides its two positional file names:
// one table drives the parser, the names in usage errors and the help screen.
#ifndef SONIVEX_CLI_CLI_ARGUMENTS_H_
#define SONIVEX_CLI_CLI_ARGUMENTS_H_

#include <span>
#include <string>
#include <string_view>

namespace sonivex {

enum class ArgumentId {
  kFrameSizeMs,
  kRefJbmTrace,
  kCutJbmTrace,
  kCutJbmTraceEpf,
  kTsmTrace,
  kMldMax,
  kNoFail,
  kPrintCtestMeasurement,
  kIgnoreScaled,
  kPeaqPlaybackLevel,
  kPrintPerSegmentMld,
  kPlot,
  kJson,
  kExcerpt,
  kJobs,
  kHelp,
  kVersion,
};

struct ArgumentInfo {
  ArgumentId id;
  char short_name;                 // '\0': long form only
  std::string_view long_name;      // without the leading "--"
  std::string_view value_name;     // empty for a flag, which takes no value
  std::string_view help;
  std::string_view default_value;  // empty: no default shown

  bool takes_value() const { return !value_name.empty(); }
};

inline constexpr std::string_view kRefWavValueName = "REF_WAV_FILENAME";
inline constexpr std::string_view kCutWavValueName = "CUT_WAV_FILENAME";

/// Every option and flag, in the order of the help screen.
std::span<const ArgumentInfo> all_arguments();

const ArgumentInfo& argument_info(ArgumentId id);

/// nullptr when no argument has this long name.
const ArgumentInfo* find_long_argument(std::string_view long_name);

/// nullptr when no argument has this short name.
const ArgumentInfo* find_short_argument(char short_name);

/// The argument as usage errors name it: "--mld-max <MLD_MAX>", "--no-fail".
std::string display_name(const ArgumentInfo& info);

/// "<REF_WAV_FILENAME>".
std::string positional_display_name(std::string_view value_name);

/// The arguments that cannot be given together with `id`.
std::span<const ArgumentId> conflicting_arguments(ArgumentId id);

/// The argument that has to be given whenever `id` is, if any.
const ArgumentInfo* required_companion(ArgumentId id);

}  // namespace sonivex

#endif  // SONIVEX_CLI_CLI_ARGUMENTS_H_
