/*
 * Turns the option table into answers for the command-line parser: it looks up an argument by id,
 * long name or short letter, builds the names that usage errors show, and says which arguments
 * exclude each other and which argument another needs. The rules among the four trace options come
 * from the library's TraceOption rules and are turned into argument ids through trace_option_of
 * and argument_of. The two print flags exclude each other through fixed lists kept here. Every
 * lookup walks the table from the start, so the table's order matters only for the help screen.
 */
#include "cli_arguments.h"

#include <array>
#include <optional>
#include <vector>

#include "fatal_stop.h"
#include "sonivex/option_rules.h"

namespace sonivex {
namespace {

// Both JBM trace options use this text, so their help lines read the same.
constexpr std::string_view kJbmTraceHelp =
    "JBM trace file as written by EVS/IVAS decoder in VoIP mode (csv)";

// The order here is the help screen's order. A '\0' short name means there is no short form, and
// an empty value name makes the entry a flag. The last field is the default that help shows, for
// example "20" for --frame-size-ms.
constexpr std::array<ArgumentInfo, 16> kArguments = {{
    {ArgumentId::kFrameSizeMs, 'f', "frame-size-ms", "FRAME_SIZE_MS", "", "20"},
    {ArgumentId::kRefJbmTrace, '\0', "ref-jbm-trace", "REF_JBM_TRACE", kJbmTraceHelp, ""},
    {ArgumentId::kCutJbmTrace, '\0', "cut-jbm-trace", "CUT_JBM_TRACE", kJbmTraceHelp, ""},
    {ArgumentId::kCutJbmTraceEpf, '\0', "cut-jbm-trace-epf", "CUT_JBM_TRACE_EPF",
     "write error pattern file with similar PLC as cut-jbm-trace", ""},
    {ArgumentId::kTsmTrace, '\0', "tsm-trace", "TSM_TRACE",
     "time scale modification trace file as written by pcmdsp apa (csv)", ""},
    {ArgumentId::kMldMax, '\0', "mld-max", "MLD_MAX",
     "ignore differences and exit 0 if MLD is below this threshold", ""},
    {ArgumentId::kNoFail, '\0', "no-fail", "", "ignore differences and exit 0", ""},
    {ArgumentId::kPrintCtestMeasurement, '\0', "print-ctest-measurement", "",
     "print easy to parse MLD value", ""},
    {ArgumentId::kIgnoreScaled, '\0', "ignore-scaled", "",
     "ignore regions containing time-scale modification", ""},
    {ArgumentId::kPeaqPlaybackLevel, '\0', "mld-playback-level", "PEAQ_PLAYBACK_LEVEL",
     "playback level for the psychoacoustic model used in MLD calculations", "92"},
    {ArgumentId::kPrintPerSegmentMld, 's', "per-segment", "", "print per-segment MLD values", ""},
    {ArgumentId::kPlot, '\0', "plot", "FILE", "write an SVG plot of the per-segment MLD to FILE",
     ""},
    {ArgumentId::kJson, '\0', "json", "FILE", "write the whole diagnosis as JSON to FILE", ""},
    {ArgumentId::kJobs, 'j', "jobs", "JOBS",
     "compute the loudness of several channels at once on N threads (default 1)", ""},
    {ArgumentId::kHelp, 'h', "help", "", "Print help information", ""},
    {ArgumentId::kVersion, 'V', "version", "", "Print version information", ""},
}};

// A measurement line would break the machine-read per-segment table.
constexpr ArgumentId kCtestConflicts[] = {ArgumentId::kPrintPerSegmentMld};
// Each print flag names the other, so find_conflict reports whichever of the two comes first on
// the command line.
constexpr ArgumentId kPerSegmentConflicts[] = {ArgumentId::kPrintCtestMeasurement};

// The trace options' rules are the library's (sonivex/option_rules.h); these
// map them onto the command line's arguments.
constexpr TraceOption kTraceOptions[] = {TraceOption::kTsmTrace, TraceOption::kRefJbmTrace,
                                         TraceOption::kCutJbmTrace, TraceOption::kCutJbmTraceEpf};

// Only the four trace arguments map to a TraceOption. Every other id gives nullopt, which sends
// conflicting_arguments on to its switch and makes required_companion return nullptr.
std::optional<TraceOption> trace_option_of(ArgumentId id) {
  switch (id) {
    case ArgumentId::kTsmTrace: return TraceOption::kTsmTrace;
    case ArgumentId::kRefJbmTrace: return TraceOption::kRefJbmTrace;
    case ArgumentId::kCutJbmTrace: return TraceOption::kCutJbmTrace;
    case ArgumentId::kCutJbmTraceEpf: return TraceOption::kCutJbmTraceEpf;
    default: return std::nullopt;
  }
}

// Undoes trace_option_of. kCutJbmTraceEpf leaves the switch and reaches the final return, so every
// path returns a value.
ArgumentId argument_of(TraceOption option) {
  switch (option) {
    case TraceOption::kTsmTrace: return ArgumentId::kTsmTrace;
    case TraceOption::kRefJbmTrace: return ArgumentId::kRefJbmTrace;
    case TraceOption::kCutJbmTrace: return ArgumentId::kCutJbmTrace;
    case TraceOption::kCutJbmTraceEpf: break;
  }
  return ArgumentId::kCutJbmTraceEpf;
}

// Each trace option's conflicting arguments, indexed by the option.
const std::vector<std::vector<ArgumentId>>& trace_conflicts() {
  // The table is built once, on the first call. Row i holds the conflicts of kTraceOptions[i], but
  // conflicting_arguments picks a row by the TraceOption's numeric value, so kTraceOptions must
  // list the options in the order of their values.
  static const std::vector<std::vector<ArgumentId>> conflicts = [] {
    std::vector<std::vector<ArgumentId>> table;
    for (TraceOption option : kTraceOptions) {
      std::vector<ArgumentId>& row = table.emplace_back();
      for (TraceOption other : conflicting_options(option)) row.push_back(argument_of(other));
    }
    return table;
  }();
  return conflicts;
}

}  // namespace

std::span<const ArgumentInfo> all_arguments() { return kArguments; }

// This is a linear search. An id that has no entry in the table stops the program through
// fatal_stop.
const ArgumentInfo& argument_info(ArgumentId id) {
  for (const ArgumentInfo& info : kArguments) {
    if (info.id == id) return info;
  }
  fatal_stop("assertion failed: every argument id has a info");
}

const ArgumentInfo* find_long_argument(std::string_view long_name) {
  for (const ArgumentInfo& info : kArguments) {
    if (info.long_name == long_name) return &info;
  }
  return nullptr;
}

const ArgumentInfo* find_short_argument(char short_name) {
  // Long-only entries store '\0' as their short name; without this guard, '\0' would match the
  // first of them.
  if (short_name == '\0') return nullptr;
  for (const ArgumentInfo& info : kArguments) {
    if (info.short_name == short_name) return &info;
  }
  return nullptr;
}

// A flag gets its bare long name. An option also gets its value name in angle brackets, for
// example "--frame-size-ms <FRAME_SIZE_MS>".
std::string display_name(const ArgumentInfo& info) {
  std::string name = "--";
  name.append(info.long_name);
  if (info.takes_value()) name.append(" ").append(positional_display_name(info.value_name));
  return name;
}

std::string positional_display_name(std::string_view value_name) {
  std::string name = "<";
  name.append(value_name).append(">");
  return name;
}

std::span<const ArgumentId> conflicting_arguments(ArgumentId id) {
  // A trace argument takes its conflicts from the library's rules. The span points into the static
  // table, so it stays valid after the call.
  if (const std::optional<TraceOption> option = trace_option_of(id)) {
    return trace_conflicts()[static_cast<size_t>(*option)];
  }
  switch (id) {
    case ArgumentId::kPrintCtestMeasurement:
      return kCtestConflicts;
    case ArgumentId::kPrintPerSegmentMld:
      return kPerSegmentConflicts;
    default:
      return {};
  }
}

const ArgumentInfo* required_companion(ArgumentId id) {
  const std::optional<TraceOption> option = trace_option_of(id);
  if (!option) return nullptr;
  // A trace option that needs no other option ends here with nullptr. When the library does name
  // one, the result points into the static argument table.
  const std::optional<TraceOption> required = required_option(*option);
  if (!required) return nullptr;
  return &argument_info(argument_of(*required));
}

}  // namespace sonivex
