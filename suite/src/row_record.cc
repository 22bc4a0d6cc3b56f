#include "row_record.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>

#include "json_reader.h"
#include "summary.h"
#include "sonivex/json_report.h"
#include "sonivex/mld_plot.h"
#include "sonivex/text_report.h"
#include "sonivex_support/markup_escape.h"
#include "sonivex_support/number_format.h"

namespace sonivex::suite {

std::string_view verdict_name(Verdict verdict) {
  switch (verdict) {
    case Verdict::kBitExact: return "bit_exact";
    case Verdict::kAccepted: return "accepted";
    case Verdict::kDiffer: return "differ";
    case Verdict::kError: return "error";
    case Verdict::kFatal: return "fatal";
  }
  return "error";
}

namespace {

// A 32-bit float as the JSON document writes it: a number, or the strings
// "NaN", "inf", "-inf" that JSON has no number for.
std::string json_float(float value) {
  const std::string text = format_shortest(value);
  return std::isfinite(value) ? text : json_string(text);
}

Result<Comparison> compare_row(const SuiteRow& row) {
  if (row.unpaired) return Status::reported_error(*row.unpaired);
  try {
    return compare_files(row.options);
  } catch (const std::exception& e) {
    // Memory running out on one huge pair fails that row, not the suite.
    return Status::fatal(e.what());
  }
}

// The channel whose maximum is the overall MLD (the first one on ties).
std::optional<uint64_t> max_channel(const Comparison& comparison) {
  if (comparison.report.bit_exact) return std::nullopt;
  const float overall = comparison.overall_mld;
  for (size_t i = 0; i < comparison.report.channels.size(); ++i) {
    const auto& mld = comparison.report.channels[i].mld;
    if (!mld) continue;
    if (mld->max == overall || (std::isnan(mld->max) && std::isnan(overall))) return i;
  }
  return std::nullopt;
}

std::string text_of(const SuiteRow& row, const Result<Comparison>& outcome) {
  if (!outcome.ok()) {
    if (outcome.status().kind() == StatusKind::kReportedError) {
      return "Error: " + outcome.status().message() + "\n";
    }
    return outcome.status().message() + "\n";
  }
  if (outcome->report.bit_exact) return "";
  // A report the renderer refuses (a broken invariant) fails this row only.
  const Result<std::string> text =
      render_text_report(outcome->report, row.options.ref_wav, row.options.cut_wav);
  return text.ok() ? *text : text.status().message() + "\n";
}

// A whole number written in digits alone (no sign, fraction or exponent)
// from `min` to `max`; nothing otherwise.
std::optional<uint64_t> whole_number(const JsonNode& node, uint64_t min, uint64_t max) {
  const std::string& text = node.text;
  if (node.type != JsonNode::Type::kNumber || text.empty() || text.size() > 19) return std::nullopt;
  uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  if (value < min || value > max) return std::nullopt;
  return value;
}

Status out_of_range(std::string_view name, const JsonNode& node, std::string_view range) {
  std::string shown = node.text.substr(0, 40);
  if (shown.size() < node.text.size()) shown += "...";
  return Status::reported_error(std::string(name) + " " + shown + " is not " + std::string(range));
}

std::string string_of(const JsonNode* node) {
  if (node == nullptr) return "";
  return node->text;
}

}  // namespace

std::string run_row(const SuiteRow& row, uint64_t position, uint64_t rows) {
  const auto start = std::chrono::steady_clock::now();
  const Result<Comparison> outcome = compare_row(row);
  Result<std::string> document = json_document(row.options, outcome, JsonLayout::kOneLine);
  if (!document.ok()) {
    document = json_document(row.options, Result<Comparison>(document.status()),
                             JsonLayout::kOneLine);
  }
  std::string plot = "null";
  std::string channel = "null";
  if (outcome.ok() && !outcome->report.bit_exact) {
    if (outcome->loudness_evaluated) plot = json_string(render_comparison_plot(row.options, *outcome));
    if (const auto c = max_channel(*outcome)) channel = std::to_string(*c);
  }
  const std::string text = text_of(row, outcome);
  const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;

  std::string line = "{\"id\": " + json_string(row.id) + ", \"seconds\": " +
                     seconds_text(seconds.count()) + ", \"suite\": {\"row\": " +
                     std::to_string(position) + ", \"rows\": " + std::to_string(rows) +
                     ", \"threshold\": " +
                     (row.options.mld_max ? json_float(*row.options.mld_max) : "null") +
                     ", \"max_channel\": " + channel + ", \"text_report\": " + json_string(text) +
                     ", \"plot_svg\": " + plot + "}";
  // The document's own members follow: it is one object on one line.
  std::string_view rest = document.ok() ? std::string_view(*document) : "{}\n";
  rest.remove_prefix(rest.find('{') + 1);
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  while (!rest.empty() && (rest.back() == '\n' || rest.back() == ' ')) rest.remove_suffix(1);
  line += rest == "}" ? std::string("}") : ", " + std::string(rest);
  line += '\n';
  return line;
}

Result<RowLine> read_row_line(std::string_view line) {
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  // The per-segment lists are not needed here: checked, not kept.
  Result<JsonNode> parsed = parse_json_value(line, JsonArrays::kCheckOnly);
  if (!parsed.ok()) return parsed.status();
  const JsonNode& json = *parsed;
  RowLine out;
  out.line = std::string(line) + "\n";
  RowRecord& r = out.record;

  const JsonNode* id = json.find("id");
  const JsonNode* seconds = json.find("seconds");
  const JsonNode* row = json.at_path("suite.row");
  const JsonNode* rows = json.at_path("suite.rows");
  const JsonNode* result = json.at_path("verdict.result");
  const JsonNode* exit_status = json.at_path("verdict.exit_status");
  using Type = JsonNode::Type;
  if (id == nullptr || id->type != Type::kString || seconds == nullptr ||
      seconds->type != Type::kNumber || row == nullptr || row->type != Type::kNumber ||
      rows == nullptr || rows->type != Type::kNumber || result == nullptr ||
      exit_status == nullptr || exit_status->type != Type::kNumber) {
    return Status::reported_error("not a line of sonivex-suite (id, seconds, suite.row, "
                                  "suite.rows or verdict missing)");
  }
  r.id = id->text;
  // Every number is checked before it is used, in what it may hold.
  const std::optional<uint64_t> rows_value = whole_number(*rows, 1, kMaxSuiteRows);
  if (!rows_value) {
    return out_of_range("suite.rows", *rows,
                        "a whole number from 1 to " + std::to_string(kMaxSuiteRows));
  }
  r.rows = *rows_value;
  const std::optional<uint64_t> row_value = whole_number(*row, 1, r.rows);
  if (!row_value) {
    return Status::reported_error("suite.row " + row->text.substr(0, 40) + " is not within 1.." +
                                  rows->text);
  }
  r.row = *row_value;
  r.seconds = std::strtod(seconds->text.c_str(), nullptr);
  if (!(r.seconds >= 0.0 && r.seconds <= kMaxRowSeconds) || seconds->text.front() == '-') {
    return out_of_range("seconds", *seconds, "a number of seconds from 0 to 1e9");
  }
  const std::optional<uint64_t> status_value = whole_number(*exit_status, 0, 255);
  if (!status_value) return out_of_range("verdict.exit_status", *exit_status, "an exit status");
  r.exit_status = static_cast<int>(*status_value);
  const JsonNode* accepted_by = json.at_path("verdict.accepted_by");
  r.accepted_by = string_of(accepted_by);
  if (result->text == "bit_exact") {
    r.verdict = Verdict::kBitExact;
  } else if (result->text == "differ") {
    r.verdict = r.accepted_by.empty() ? Verdict::kDiffer : Verdict::kAccepted;
  } else if (result->text == "fatal") {
    r.verdict = Verdict::kFatal;
  } else {
    r.verdict = Verdict::kError;
  }
  r.overall_mld = string_of(json.find("overall_mld"));
  r.threshold = string_of(json.at_path("suite.threshold"));
  if (const JsonNode* channel = json.at_path("suite.max_channel");
      channel != nullptr && channel->type == Type::kNumber) {
    // A WAV file has at most 65535 channels.
    r.max_channel = whole_number(*channel, 0, 65534);
    if (!r.max_channel) return out_of_range("suite.max_channel", *channel, "a channel");
  }
  r.message = string_of(json.find("error"));
  r.text_report = string_of(json.at_path("suite.text_report"));
  if (const JsonNode* plot = json.at_path("suite.plot_svg");
      plot != nullptr && plot->type == Type::kString) {
    out.plot_svg = plot->text;
    r.has_plot = true;
  }
  return out;
}

}  // namespace sonivex::suite
