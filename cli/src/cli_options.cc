/*
 * Turns the command line into CliOptions, or into a help request, a version request or a usage
 * error. ArgumentScanner reads the arguments left to right: it sorts each one into a positional, a
 * long option or a cluster of short ones, stores its value in the options, and keeps the order of
 * the given ids. The scan stops at the first help, version or usage problem. After a full scan,
 * parse_cli checks for conflicts between options, then for missing file names and companion
 * options, and last, once the file names are set, for standard-output clashes with "--json -".
 */
#include "cli_options.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string_view>
#include <vector>

#include "cli_arguments.h"
#include "usage.h"
#include "sonivex_support/number_parse.h"
#include "sonivex_support/quote.h"

namespace sonivex {
namespace {

// A problem found while reading the arguments: the text after "error: ".
struct UsageMessage {
  std::string text;
};

// What ends the scan early: help, version, or a usage problem.
using ScanStop = std::variant<HelpRequest, VersionRequest, UsageMessage>;

// Only these options may take a following argument that starts with '-', and only when that
// argument looks like a negative number. For any other option, such an argument counts as a
// missing value.
bool is_numeric(ArgumentId id) {
  return id == ArgumentId::kFrameSizeMs || id == ArgumentId::kMldMax ||
         id == ArgumentId::kPeaqPlaybackLevel || id == ArgumentId::kJobs;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// This is a linear search. It is used for the given ids, the conflict spans and the names of
// missing arguments.
template <typename Range, typename T>
bool contains(const Range& range, const T& value) {
  return std::find(std::begin(range), std::end(range), value) != std::end(range);
}

// "-0.5", "-.5", "-inf": a negative number, not an option.
bool looks_like_negative_number(std::string_view arg) {
  // "-5" and "-.5" pass on their second character, and "-inf" passes only because parse_f64
  // accepts it. "-s" fails every test, so it stays an option. A bare "-" is too short to pass.
  if (arg.size() < 2 || arg.front() != '-') return false;
  return is_digit(arg[1]) || arg[1] == '.' || parse_f64(arg).ok();
}

// Bytes of the UTF-8 character that starts with `lead`, so that an unknown
// short option is named by a whole character.
size_t utf8_length(char lead) {
  // For example, the lead byte 0xc3 gives 2, so "-é" is reported whole. Continuation bytes and
  // ASCII give 1. substr clamps the length if fewer bytes remain.
  const auto byte = static_cast<unsigned char>(lead);
  if (byte >= 0xf0) return 4;
  if (byte >= 0xe0) return 3;
  if (byte >= 0xc0) return 2;
  return 1;
}

// A thread count: a 32-bit unsigned integer, and at least one thread.
Result<uint32_t> parse_thread_count(std::string_view text) {
  // parse_u32 supplies the errors for text that is not a number. Zero parses fine, so it is turned
  // into an error here with kZeroReason as its message.
  Result<uint32_t> count = parse_u32(text);
  if (count.ok() && count.value() == 0) return Status::reported_error(std::string(kZeroReason));
  return count;
}

UsageMessage unexpected_argument(std::string_view arg) {
  return {"Found argument '" + std::string(arg) +
          "' which wasn't expected, or isn't valid in this context"};
}

UsageMessage provided_more_than_once(const ArgumentInfo& info) {
  return {"The argument '" + display_name(info) +
          "' was provided more than once, but cannot be used multiple times"};
}

UsageMessage value_missing(const ArgumentInfo& info) {
  return {"The argument '" + display_name(info) + "' requires a value but none was supplied"};
}

UsageMessage value_unexpected(const ArgumentInfo& info, std::string_view value) {
  return {"The value '" + std::string(value) + "' was provided to '" + display_name(info) +
          "' but it wasn't expecting any more values"};
}

UsageMessage value_invalid(const ArgumentInfo& info, std::string_view value,
                           const std::string& reason) {
  // The reason is the parser's status message, for example the zero-thread reason from
  // parse_thread_count.
  return {"Invalid value " + quote(value) + " for '" + display_name(info) + "': " + reason};
}

// Reads the arguments left to right into `CliOptions`.
class ArgumentScanner {
 public:
  // The scanner holds only a view of the caller's strings, so they must outlive it; parse_cli
  // keeps them for the whole call. Positionals are copied.
  explicit ArgumentScanner(std::span<const std::string> args) : args_(args) {}

  std::optional<ScanStop> scan() {
    bool options_ended = false;
    // next_ is a member so that take_argument can use up the following argument as a value by
    // advancing it.
    for (next_ = 0; next_ < args_.size();) {
      const std::string_view arg = args_[next_++];
      std::optional<ScanStop> stop;
      // After "--", every argument is positional, even "--" or "-x". A bare "-" is always
      // positional.
      if (options_ended || arg == "-" || !arg.starts_with("-")) {
        stop = take_positional(arg);
      } else if (arg == "--") {
        options_ended = true;
      } else if (arg.starts_with("--")) {
        stop = take_long(arg);
      } else {
        stop = take_short_cluster(arg);
      }
      if (stop) return stop;
    }
    return std::nullopt;
  }

  // Options given, in the order of the command line.
  const std::vector<ArgumentId>& given() const { return given_; }
  const std::vector<std::string>& positionals() const { return positionals_; }
  CliOptions& options() { return options_; }

 private:
  std::optional<ScanStop> take_positional(std::string_view arg) {
    // Two file names are accepted; a third argument is reported as unexpected.
    if (positionals_.size() == 2) return unexpected_argument(arg);
    positionals_.emplace_back(arg);
    return std::nullopt;
  }

  // "--name", "--name=value", "--name value".
  std::optional<ScanStop> take_long(std::string_view arg) {
    const std::string_view body = arg.substr(2);
    // The split is at the first '=', so "--json=a=b" gives the value "a=b". "--json=" gives an
    // empty value, which is still stored. "--no-fail=" is refused because a flag takes no value.
    const size_t equals = body.find('=');
    const ArgumentInfo* info = find_long_argument(body.substr(0, equals));
    if (info == nullptr) return unexpected_argument(arg);
    std::optional<std::string_view> joined;
    if (equals != std::string_view::npos) joined = body.substr(equals + 1);
    return take_argument(*info, joined);
  }

  // "-s", "-sV" (bundled flags), "-f20", "-f=20", "-f 20".
  std::optional<ScanStop> take_short_cluster(std::string_view arg) {
    // Each flag uses one character. A value option takes the rest of the argument as its value, or
    // the next argument if it is the last character. For example, "-sj4" sets per-segment and then
    // jobs to 4.
    for (size_t pos = 1; pos < arg.size(); ++pos) {
      const ArgumentInfo* info = find_short_argument(arg[pos]);
      if (info == nullptr) {
        std::string name = "-";
        name += arg.substr(pos, utf8_length(arg[pos]));
        return unexpected_argument(name);
      }
      if (info->takes_value() && pos + 1 < arg.size()) {
        std::string_view joined = arg.substr(pos + 1);
        if (joined.starts_with("=")) joined.remove_prefix(1);
        return take_argument(*info, joined);
      }
      if (std::optional<ScanStop> stop = take_argument(*info, std::nullopt)) return stop;
    }
    return std::nullopt;
  }

  std::optional<ScanStop> take_argument(const ArgumentInfo& info,
                                        std::optional<std::string_view> joined) {
    // The value check comes before help and version, and the duplicate check after them. So an
    // error earlier on the line wins, but a repeated --help does not count as a duplicate.
    if (!info.takes_value() && joined) return value_unexpected(info, *joined);
    if (info.id == ArgumentId::kHelp) return HelpRequest{help_text()};
    if (info.id == ArgumentId::kVersion) return VersionRequest{version_text()};
    // A second use is refused even when it carries the same value as the first.
    if (is_given(info.id)) return provided_more_than_once(info);
    given_.push_back(info.id);
    if (!info.takes_value()) {
      set_flag(info.id);
      return std::nullopt;
    }
    if (joined) return set_value(info, *joined);
    if (next_ == args_.size()) return value_missing(info);
    const std::string_view value = args_[next_];
    // "--mld-max -0.5" takes -0.5 as its value. "--plot -x" reports a missing value and leaves
    // "-x" unconsumed. A bare "-" is accepted as a value.
    const bool is_option = value.starts_with("-") && value != "-";
    if (is_option && !(is_numeric(info.id) && looks_like_negative_number(value))) {
      return value_missing(info);
    }
    ++next_;
    return set_value(info, value);
  }

  bool is_given(ArgumentId id) const { return contains(given_, id); }

  // Only flags reach this point. Help and version have already returned, and value options go to
  // set_value.
  void set_flag(ArgumentId id) {
    switch (id) {
      case ArgumentId::kNoFail: options_.no_fail = true; break;
      case ArgumentId::kPrintCtestMeasurement: options_.print_ctest_measurement = true; break;
      case ArgumentId::kIgnoreScaled: options_.ignore_scaled = true; break;
      case ArgumentId::kPrintPerSegmentMld: options_.print_per_segment_mld = true; break;
      default: break;
    }
  }

  std::optional<ScanStop> set_value(const ArgumentInfo& info, std::string_view value) {
    switch (info.id) {
      case ArgumentId::kFrameSizeMs:
        return set_number(info, value, parse_u32(value), options_.frame_size_ms);
      case ArgumentId::kMldMax:
        // emplace sets mld_max before its value is parsed. A failed parse stops the scan, so those
        // options are never returned.
        return set_number(info, value, parse_f32(value), options_.mld_max.emplace());
      case ArgumentId::kPeaqPlaybackLevel:
        return set_number(info, value, parse_f64(value), options_.playback_level);
      case ArgumentId::kJobs:
        return set_number(info, value, parse_thread_count(value), options_.jobs);
      case ArgumentId::kRefJbmTrace: options_.ref_jbm_trace = value; break;
      case ArgumentId::kCutJbmTrace: options_.cut_jbm_trace = value; break;
      case ArgumentId::kCutJbmTraceEpf: options_.cut_jbm_trace_epf = value; break;
      case ArgumentId::kTsmTrace: options_.tsm_trace = value; break;
      case ArgumentId::kPlot: options_.plot = value; break;
      case ArgumentId::kJson: options_.json = value; break;
      default: break;
    }
    return std::nullopt;
  }

  template <typename T>
  static std::optional<ScanStop> set_number(const ArgumentInfo& info, std::string_view value,
                                            const Result<T>& parsed, T& field) {
    if (!parsed.ok()) return value_invalid(info, value, parsed.status().message());
    field = parsed.value();
    return std::nullopt;
  }

  std::span<const std::string> args_;
  size_t next_ = 0;
  CliOptions options_;
  // The command-line order decides which conflict is reported and the order of missing companions.
  std::vector<ArgumentId> given_;
  std::vector<std::string> positionals_;
};

// The first option given (in command-line order) that conflicts with another
// given one, named with all of its given opponents.
std::optional<UsageMessage> find_conflict(const std::vector<ArgumentId>& given) {
  // Each given id, in command-line order, collects all of its given opponents. The first id that
  // has any is reported: for example, "-s --print-ctest-measurement" names '--per-segment' and
  // '--print-ctest-measurement'.
  for (ArgumentId id : given) {
    std::vector<ArgumentId> opponents;
    for (ArgumentId other : given) {
      if (contains(conflicting_arguments(id), other)) opponents.push_back(other);
    }
    if (opponents.empty()) continue;
    std::string text = "The argument '" + display_name(argument_info(id)) + "' cannot be used with ";
    if (opponents.size() == 1) {
      text.append("'").append(display_name(argument_info(opponents.front()))).append("'");
    } else {
      text += "one or more of the other specified arguments";
    }
    return UsageMessage{text};
  }
  return std::nullopt;
}

// "--json -" takes standard output for the document: nothing else may print
// there.
std::optional<UsageMessage> find_stdout_conflict(const CliOptions& options) {
  // Per-segment is checked before the ctest flag, so at most one of them is named. This check runs
  // after find_conflict, so the two are never both set here.
  if (!json_to_stdout(options)) return std::nullopt;
  std::optional<ArgumentId> other;
  if (options.print_per_segment_mld) {
    other = ArgumentId::kPrintPerSegmentMld;
  } else if (options.print_ctest_measurement) {
    other = ArgumentId::kPrintCtestMeasurement;
  }
  if (!other) return std::nullopt;
  return UsageMessage{"The argument '--json -' (the JSON document on standard output) cannot be "
                      "used with '" +
                      display_name(argument_info(*other)) + "'"};
}

// Missing positional file names first, then options that a given one needs.
std::optional<UsageMessage> find_missing(const std::vector<ArgumentId>& given,
                                         size_t positional_count) {
  std::vector<std::string> missing;
  const std::string_view positional_names[] = {kRefWavValueName, kCutWavValueName};
  // With no positionals, both file names are listed; with one, only <CUT_WAV_FILENAME> is.
  for (size_t i = positional_count; i < 2; ++i) {
    missing.push_back(positional_display_name(positional_names[i]));
  }
  for (ArgumentId id : given) {
    const ArgumentInfo* companion = required_companion(id);
    if (companion == nullptr || contains(given, companion->id)) continue;
    const std::string name = display_name(*companion);
    // A companion needed by several given options is listed once. Missing file names always come
    // before companions.
    if (!contains(missing, name)) missing.push_back(name);
  }
  if (missing.empty()) return std::nullopt;
  std::string text = "The following required arguments were not provided:";
  for (const std::string& name : missing) text += "\n    " + name;
  return UsageMessage{text};
}

UsageError usage_error(const UsageMessage& message) {
  return UsageError{usage_error_text(message.text)};
}

}  // namespace

CliParseOutcome parse_cli(std::span<const std::string> args) {
  ArgumentScanner scanner(args);
  if (std::optional<ScanStop> stop = scanner.scan()) {
    // The stop holds exactly one of the three kinds, so std::get on the usage message cannot fail
    // here.
    if (auto* help = std::get_if<HelpRequest>(&*stop)) return std::move(*help);
    if (auto* version = std::get_if<VersionRequest>(&*stop)) return std::move(*version);
    return usage_error(std::get<UsageMessage>(*stop));
  }
  // A conflict is reported before missing arguments, even when both are present.
  if (auto conflict = find_conflict(scanner.given())) return usage_error(*conflict);
  if (auto missing = find_missing(scanner.given(), scanner.positionals().size())) {
    return usage_error(*missing);
  }
  CliOptions options = std::move(scanner.options());
  // Indexing the positionals is only valid because find_missing has made sure there are two.
  options.ref_wav_filename = scanner.positionals()[0];
  options.cut_wav_filename = scanner.positionals()[1];
  // This runs last because json_to_stdout reads the finished options.
  if (auto conflict = find_stdout_conflict(options)) return usage_error(*conflict);
  return options;
}

CliParseOutcome parse_cli(int argc, const char* const* argv) {
  std::vector<std::string> args;
  // Starting at 1 skips argv[0], the program name.
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return parse_cli(args);
}

}  // namespace sonivex
