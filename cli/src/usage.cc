#include "usage.h"

#include <algorithm>
#include <vector>

#include "cli_arguments.h"

namespace sonivex {
namespace {

constexpr std::string_view kAbout =
    "Compares wav files and provides diagnosis if not bit-exact. This tool provides additional "
    "features on top of the Maximum Loudness Difference (MLD) tool version 0.3 according to 3GPP "
    "TS 26.843 (Study on Non Bit-Exact Conformance Criteria and Tools for Floating- Point EVS "
    "Codec), Section 5.3.3";

constexpr std::string_view kIndent = "    ";
constexpr std::string_view kNextLineHelpIndent = "            ";
// Help lines are laid out for a terminal of this many columns.
constexpr size_t kHelpWidth = 100;

// One line of a help section: the argument as written on the command line,
// and its help text with the default value.
struct HelpEntry {
  std::string usage;
  std::string help;
};

std::string usage_line() {
  return std::string(kIndent) + std::string(kProgramName) + " [OPTIONS] " +
         positional_display_name(kRefWavValueName) + " " +
         positional_display_name(kCutWavValueName);
}

HelpEntry help_entry(const ArgumentInfo& info) {
  // Options without a short form are aligned with the long forms of those
  // that have one ("-f, --frame-size-ms").
  std::string usage = info.short_name != '\0' ? std::string{'-', info.short_name} + ", " : "    ";
  usage.append("--").append(info.long_name);
  if (info.takes_value()) usage.append(" ").append(positional_display_name(info.value_name));
  std::string help(info.help);
  if (!info.default_value.empty()) {
    if (!help.empty()) help += " ";
    help += "[default: " + std::string(info.default_value) + "]";
  }
  return {usage, help};
}

// Entries side by side with their help texts in one column when every line
// fits the width; otherwise each help text on its own line below its entry.
std::string help_section(std::string_view title, const std::vector<HelpEntry>& entries) {
  size_t usage_width = 0;
  bool fits_one_line = true;
  for (const HelpEntry& entry : entries) usage_width = std::max(usage_width, entry.usage.size());
  for (const HelpEntry& entry : entries) {
    const size_t width = kIndent.size() + usage_width + kIndent.size() + entry.help.size();
    if (width > kHelpWidth) fits_one_line = false;
  }
  std::string text = "\n";
  text.append(title).append(":\n");
  for (const HelpEntry& entry : entries) {
    text.append(kIndent).append(entry.usage);
    if (!entry.help.empty() && fits_one_line) {
      text.append(usage_width - entry.usage.size(), ' ').append(kIndent).append(entry.help);
    } else if (!entry.help.empty()) {
      text.append("\n").append(kNextLineHelpIndent).append(entry.help);
    }
    text.append("\n");
  }
  return text;
}

}  // namespace

std::string version_text() {
  return std::string(kProgramName) + " " + std::string(kProgramVersion) + "\n";
}

std::string help_text() {
  std::vector<HelpEntry> args = {{positional_display_name(kRefWavValueName), ""},
                                 {positional_display_name(kCutWavValueName), ""}};
  std::vector<HelpEntry> flags;
  std::vector<HelpEntry> options;
  for (const ArgumentInfo& info : all_arguments()) {
    (info.takes_value() ? options : flags).push_back(help_entry(info));
  }
  return version_text() + std::string(kAbout) + "\n\nUSAGE:\n" + usage_line() + "\n" +
         help_section("ARGS", args) + help_section("FLAGS", flags) +
         help_section("OPTIONS", options);
}

std::string usage_error_text(std::string_view message) {
  return "error: " + std::string(message) + "\n\nUSAGE:\n" + usage_line() +
         "\n\nFor more information try --help\n";
}

}  // namespace sonivex
