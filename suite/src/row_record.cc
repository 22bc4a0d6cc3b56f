#include "row_record.h"

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>

#include "json_reader.h"
#include "plot_data.h"
#include "sha256.h"
#include "sonivex/json_report.h"
#include "sonivex/mld_plot.h"
#include "sonivex/text_report.h"
#include "sonivex_support/markup_escape.h"
#include "sonivex_support/number_format.h"
#include "summary.h"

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

// The SHA-256 of each input file of a comparison, fed as the comparison
// reads.
class InputDigests : public InputObserver {
 public:
  void bytes(InputFile file, std::span<const uint8_t> bytes) override {
    side(file).digest.update(bytes);
  }
  void end(InputFile file) override { side(file).hex = side(file).digest.hex_digest(); }

  /// The digest of a file read to its end, as JSON; null otherwise.
  std::string json(InputFile file) {
    const Side& s = side(file);
    return s.hex.empty() ? "null" : "\"" + s.hex + "\"";
  }

 private:
  struct Side {
    Sha256 digest;
    std::string hex;
  };
  Side& side(InputFile file) { return sides_[static_cast<size_t>(file)]; }
  std::array<Side, 5> sides_;
};

Result<Comparison> compare_row(const SuiteRow& row, const CompareOptions& options) {
  if (row.unpaired) return Status::reported_error(*row.unpaired).about(row.missing);
  try {
    return compare_files(options);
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

Status out_of_range(std::string_view name, const JsonNode& node, std::string_view range) {
  std::string shown = node.text.substr(0, 40);
  if (shown.size() < node.text.size()) shown += "...";
  return Status::reported_error(std::string(name) + " " + shown + " is not " + std::string(range));
}

std::string string_of(const JsonNode* node) {
  if (node == nullptr) return "";
  return node->text;
}

// The path of an input file as the options name it.
std::string path_of(const CompareOptions& o, InputFile file) {
  switch (file) {
    case InputFile::kRefWav: return o.ref_wav;
    case InputFile::kCutWav: return o.cut_wav;
    case InputFile::kRefJbmTrace: return o.ref_jbm_trace.value_or("");
    case InputFile::kCutJbmTrace: return o.cut_jbm_trace.value_or("");
    case InputFile::kTsmTrace: return o.tsm_trace.value_or("");
  }
  return "";
}

// Which side and file a failure is about; both WAV files when it is the
// pair's (they do not fit each other, or no one file is named).
std::string fault_json(const CompareOptions& o, const Status& status) {
  if (const std::optional<InputFile> file = status.input()) {
    return std::string("{\"side\": \"") + (is_ref_side(*file) ? "ref" : "cut") +
           "\", \"paths\": [" + json_string(path_of(o, *file)) + "]}";
  }
  return "{\"side\": \"pair\", \"paths\": [" + json_string(o.ref_wav) + ", " +
         json_string(o.cut_wav) + "]}";
}

std::string optional_path(const std::optional<std::string>& path) {
  return path ? json_string(*path) : "null";
}

// The row's comparison settings, as the manifest (or the defaults) gave them.
std::string options_json(const CompareOptions& o) {
  return "{\"frame_size_ms\": " + std::to_string(o.frame_size_ms) +
         ", \"playback_level\": " + format_shortest(o.playback_level) +
         ", \"mld_max\": " + (o.mld_max ? json_float(*o.mld_max) : "null") +
         ", \"no_fail\": " + (o.no_fail ? "true" : "false") +
         ", \"ignore_scaled\": " + (o.ignore_scaled ? "true" : "false") +
         ", \"ref_jbm_trace\": " + optional_path(o.ref_jbm_trace) +
         ", \"cut_jbm_trace\": " + optional_path(o.cut_jbm_trace) +
         ", \"tsm_trace\": " + optional_path(o.tsm_trace) + "}";
}

// Each input file of the row with its digest: the WAV files, then the
// traces it names.
std::string inputs_json(const CompareOptions& o, InputDigests& digests) {
  const auto file = [&](const char* name, const std::string& path, InputFile which) {
    return std::string("\"") + name + "\": {\"path\": " + json_string(path) +
           ", \"sha256\": " + digests.json(which) + "}";
  };
  std::string json = "{";
  json += file("ref", o.ref_wav, InputFile::kRefWav);
  json += ", ";
  json += file("cut", o.cut_wav, InputFile::kCutWav);
  if (o.ref_jbm_trace) {
    json += ", " + file("ref_jbm_trace", *o.ref_jbm_trace, InputFile::kRefJbmTrace);
  }
  if (o.cut_jbm_trace) {
    json += ", " + file("cut_jbm_trace", *o.cut_jbm_trace, InputFile::kCutJbmTrace);
  }
  if (o.tsm_trace) json += ", " + file("tsm_trace", *o.tsm_trace, InputFile::kTsmTrace);
  return json + "}";
}

}  // namespace

std::string run_row(const SuiteRow& row, uint64_t position, uint64_t rows,
                    const RowContext& context) {
  const auto start = std::chrono::steady_clock::now();
  CompareOptions options = row.options;
  InputDigests digests;
  // The plot of a pair that is not bit-exact gets the band view, as
  // sonivex-cli --plot draws it; the document then has the band figures,
  // as sonivex-cli --json writes it.
  MldPlotSeriesBuilder plot_series(/*with_bands=*/true);
  options.band_figures = true;
  options.input_observer = &digests;
  options.segment_observer = &plot_series;
  options.keep_segment_mld = context.segment_lists;
  options.excerpts = context.excerpts;
  const Result<Comparison> outcome = compare_row(row, options);
  Result<std::string> document = json_document(options, outcome, JsonLayout::kOneLine);
  if (!document.ok()) {
    document = json_document(options, Result<Comparison>(document.status()),
                             JsonLayout::kOneLine);
  }
  std::string plot = "null";
  std::string channel = "null";
  std::string excerpts = "null";
  if (outcome.ok() && !outcome->report.bit_exact) {
    if (outcome->loudness_evaluated && plot_series.series() != nullptr) {
      plot = plot_data_json(comparison_plot_input(options, *outcome, plot_series.series()),
                            *plot_series.series());
    }
    if (const auto c = max_channel(*outcome)) channel = std::to_string(*c);
    // Only a failing pair is listened to: one that is accepted keeps none.
    if (outcome->excerpts && outcome->accepted_by == Acceptance::kNone) {
      excerpts = excerpt_data_json(*outcome->excerpts);
    }
  }
  const std::string text = text_of(row, outcome);
  const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;

  std::string line = "{\"id\": " + json_string(row.id) + ", \"seconds\": " +
                     seconds_text(seconds.count()) + ", \"suite\": {\"run_id\": " +
                     json_string(context.run_id) + ", \"manifest_sha256\": " +
                     json_string(context.manifest_sha256) + ", \"row\": " +
                     std::to_string(position) + ", \"rows\": " + std::to_string(rows) +
                     ", \"threshold\": " +
                     (row.options.mld_max ? json_float(*row.options.mld_max) : "null") +
                     ", \"max_channel\": " + channel + ", \"options\": " + options_json(options) +
                     ", \"inputs\": " + inputs_json(options, digests) + ", \"fault\": " +
                     (outcome.ok() ? std::string("null") : fault_json(options, outcome.status())) +
                     ", \"text_report\": " + json_string(text) + ", \"plot\": " + plot +
                     ", \"excerpts\": " + excerpts + "}";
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
  // The document's lists (per-segment values at the full detail) are only
  // checked; the suite member's (the plot's columns, the paths at fault)
  // are what the outputs are made from.
  Result<JsonNode> parsed = parse_json_value(line, JsonArrays::kCheckOnly, "suite");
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
  const JsonNode* run_id = json.at_path("suite.run_id");
  const JsonNode* manifest = json.at_path("suite.manifest_sha256");
  using Type = JsonNode::Type;
  if (id == nullptr || id->type != Type::kString || seconds == nullptr ||
      seconds->type != Type::kNumber || row == nullptr || row->type != Type::kNumber ||
      rows == nullptr || rows->type != Type::kNumber || result == nullptr ||
      exit_status == nullptr || exit_status->type != Type::kNumber) {
    return Status::reported_error("not a line of sonivex-suite (id, seconds, suite.row, "
                                  "suite.rows or verdict missing)");
  }
  if (run_id == nullptr || run_id->type != Type::kString || manifest == nullptr ||
      manifest->type != Type::kString) {
    return Status::reported_error("a line without suite.run_id or suite.manifest_sha256 (of a "
                                  "sonivex-suite that recorded no run, or not of sonivex-suite)");
  }
  r.id = id->text;
  // Every number is checked before it is used, in what it may hold.
  const std::optional<uint64_t> rows_value = whole_number(rows, 1, kMaxSuiteRows);
  if (!rows_value) {
    return out_of_range("suite.rows", *rows,
                        "a whole number from 1 to " + std::to_string(kMaxSuiteRows));
  }
  r.rows = *rows_value;
  const std::optional<uint64_t> row_value = whole_number(row, 1, r.rows);
  if (!row_value) {
    return Status::reported_error("suite.row " + row->text.substr(0, 40) + " is not within 1.." +
                                  rows->text);
  }
  r.row = *row_value;
  r.seconds = std::strtod(seconds->text.c_str(), nullptr);
  if (!(r.seconds >= 0.0 && r.seconds <= kMaxRowSeconds) || seconds->text.front() == '-') {
    return out_of_range("seconds", *seconds, "a number of seconds from 0 to 1e9");
  }
  const std::optional<uint64_t> status_value = whole_number(exit_status, 0, 255);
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
    r.max_channel = whole_number(channel, 0, 65534);
    if (!r.max_channel) return out_of_range("suite.max_channel", *channel, "a channel");
  }
  r.message = string_of(json.find("error"));
  r.text_report = string_of(json.at_path("suite.text_report"));
  r.run_id = string_of(json.at_path("suite.run_id"));
  r.manifest_sha256 = string_of(json.at_path("suite.manifest_sha256"));
  r.ref_path = string_of(json.at_path("suite.inputs.ref.path"));
  r.cut_path = string_of(json.at_path("suite.inputs.cut.path"));
  if (const JsonNode* fault = json.at_path("suite.fault");
      fault != nullptr && fault->type == Type::kObject) {
    r.fault_side = string_of(fault->find("side"));
    if (const JsonNode* paths = fault->find("paths");
        paths != nullptr && paths->type == Type::kArray) {
      for (const JsonNode& path : paths->items) r.fault_paths.push_back(path.text);
    }
  }
  if (const JsonNode* plot = json.at_path("suite.plot");
      plot != nullptr && plot->type != Type::kNull) {
    Result<std::string> svg = render_plot_data(*plot, r.ref_path, r.cut_path);
    if (!svg.ok()) return svg.status();
    out.plot_svg = std::move(svg).value();
    r.has_plot = true;
  }
  if (const JsonNode* excerpts = json.at_path("suite.excerpts");
      excerpts != nullptr && excerpts->type != Type::kNull) {
    // Only a failing row is listened to: a line that gives another row
    // excerpts is not the suite's.
    if (r.verdict != Verdict::kDiffer) {
      return Status::reported_error("suite.excerpts: a row that is " +
                                    std::string(verdict_name(r.verdict)) + " has none");
    }
    Result<ExcerptFiles> files = read_excerpt_data(*excerpts);
    if (!files.ok()) return files.status();
    r.excerpts = files->place;
    out.ref_excerpt_wav = std::move(files->ref_wav);
    out.cut_excerpt_wav = std::move(files->cut_wav);
  }
  return out;
}

}  // namespace sonivex::suite
