/*
 * Writes the diagnosis document and the failure document through a JsonWriter, one key and value
 * call after another, so the order of calls below is the order of fields in the output.
 * write_json_report first checks that a report is given and that per-segment lists and band
 * figures, when present, hold one entry per channel; only then does it start writing. With a sink,
 * the writer drains pieces into it as it goes; without one, finish returns the whole text. The
 * failure document reuses the tool, files and verdict writers.
 */
#include "lib/src/json_report.h"

#include <span>
#include <variant>

#include "lib/src/check.h"
#include "lib/src/json_writer.h"
#include "lib/src/segmented_mld.h"
#include "sonivex/version.h"

namespace sonivex {

namespace {

using Layout = JsonWriter::Layout;

// Bump when a field changes its meaning or goes away; new fields do not.
constexpr uint64_t kFormatVersion = 1;

// Both the report and the failure document begin with the format version and the tool's name and
// version.
void write_tool(JsonWriter& json) {
  json.key("format_version");
  json.u64(kFormatVersion);
  json.key("tool");
  json.begin_object(Layout::kOneLine);
  json.key("name");
  json.string(kProgramName);
  json.key("version");
  json.string(kProgramVersion);
  json.end_object();
}

void write_files(JsonWriter& json, std::string_view ref_name, std::string_view cut_name) {
  json.key("files");
  json.begin_object();
  json.key("ref");
  json.string(ref_name);
  json.key("cut");
  json.string(cut_name);
  json.end_object();
}

void member(JsonWriter& json, std::string_view name, uint64_t value) {
  json.key(name);
  json.u64(value);
}

void write_lengths(JsonWriter& json, const Lengths& lengths) {
  json.key("lengths");
  json.begin_object();
  // The members after variant depend on the alternative held: plain has two lengths, cut_mapped
  // adds the cut's pre- and post-TSM lengths, and both_mapped adds those of both sides.
  if (const auto* l = std::get_if<PlainLengths>(&lengths)) {
    json.key("variant");
    json.string("plain");
    member(json, "ref", l->ref);
    member(json, "cut", l->cut);
  } else if (const auto* l = std::get_if<CutMappedLengths>(&lengths)) {
    json.key("variant");
    json.string("cut_mapped");
    member(json, "ref", l->ref);
    member(json, "cut", l->cut);
    member(json, "cut_pre_tsm", l->cut_pre_tsm);
    member(json, "cut_post_tsm", l->cut_post_tsm);
  } else {
    const auto& b = std::get<BothMappedLengths>(lengths);
    json.key("variant");
    json.string("both_mapped");
    member(json, "ref", b.ref);
    member(json, "cut", b.cut);
    member(json, "ref_pre_tsm", b.ref_pre_tsm);
    member(json, "ref_post_tsm", b.ref_post_tsm);
    member(json, "cut_pre_tsm", b.cut_pre_tsm);
    member(json, "cut_post_tsm", b.cut_post_tsm);
  }
  json.end_object();
}

void write_range(JsonWriter& json, const SampleRange& range) {
  json.begin_object(Layout::kOneLine);
  member(json, "start", range.start);
  member(json, "end", range.end);
  json.end_object();
}

void write_side_regions(JsonWriter& json, std::string_view side,
                        const std::vector<SampleRange>& ranges) {
  // The total sums every range's len(); for example, cut ranges {100,196} and {48000,48480} total
  // 576, as the tests expect.
  uint64_t total = 0;
  for (const SampleRange& r : ranges) total += r.len();
  json.key(side);
  json.begin_object();
  member(json, "total", total);
  json.key("ranges");
  json.begin_array(Layout::kOneLine);
  for (const SampleRange& r : ranges) write_range(json, r);
  json.end_array();
  json.end_object();
}

void write_config(JsonWriter& json, const JsonReportInput& input) {
  const Config& config = input.report->config;
  json.key("config");
  json.begin_object();
  member(json, "frame_size_ms", input.frame_size_ms);
  member(json, "frame_size", config.frame_size);
  member(json, "frame_count", config.frame_count);
  json.key("playback_level");
  json.f64(config.playback_level);
  member(json, "sample_rate", config.sample_rate);
  member(json, "channels", config.channels);
  json.key("ignore_scaled");
  json.boolean(config.ignore_scaled);
  // segment_samples is the constant kLoudnessHop, not a value read from the report.
  member(json, "segment_samples", kLoudnessHop);
  // mld_max appears only when a limit was given; otherwise the key is absent, not null.
  if (input.mld_max) {
    json.key("mld_max");
    json.f32(*input.mld_max);
  }
  json.end_object();
}

void write_verdict(JsonWriter& json, std::string_view result, const JsonVerdict& verdict) {
  json.key("verdict");
  json.begin_object();
  json.key("result");
  json.string(result);
  json.key("accepted_by");
  // An empty accepted_by becomes JSON null rather than an empty string; the failure document
  // always passes it empty.
  if (verdict.accepted_by.empty()) {
    json.null();
  } else {
    json.string(verdict.accepted_by);
  }
  json.key("exit_status");
  json.i64(verdict.exit_status);
  json.end_object();
}

void write_segment_mld(JsonWriter& json, const SegmentMldList& list) {
  json.key("segment_mld");
  json.begin_array(Layout::kOneLine);
  // A segment without a value is written as null, so each value keeps its segment's index.
  for (const std::optional<float> value : list) {
    if (value) {
      json.f32(*value);
    } else {
      json.null();
    }
  }
  json.end_array();
}

void write_channel_statistics(JsonWriter& json, const ChannelReport& ch) {
  json.key("ref_zero_only");
  json.boolean(ch.statistics.ref_zero_only);
  json.key("cut_zero_only");
  json.boolean(ch.statistics.cut_zero_only);
  json.key("non_be_frames");
  // Each optional statistic is written as null when absent, so its key is always present for a
  // channel of differing files.
  if (ch.statistics.non_be_frames) {
    json.begin_object(Layout::kOneLine);
    member(json, "count", ch.statistics.non_be_frames->count);
    member(json, "total", ch.statistics.non_be_frames->total);
    json.end_object();
  } else {
    json.null();
  }
  json.key("first_diff");
  if (ch.statistics.first_diff) {
    json.u64(*ch.statistics.first_diff);
  } else {
    json.null();
  }
  member(json, "clippings_ref", ch.statistics.clippings_ref);
  member(json, "clippings_cut", ch.statistics.clippings_cut);
  member(json, "wrap_arounds_ref", ch.statistics.wrap_arounds_ref);
  member(json, "wrap_arounds_cut", ch.statistics.wrap_arounds_cut);
  json.key("wrt_ref");
  if (ch.statistics.distortions_against_ref) {
    json.begin_object(Layout::kOneLine);
    member(json, "clippings_missing", ch.statistics.distortions_against_ref->clippings_missing);
    member(json, "clippings_additional", ch.statistics.distortions_against_ref->clippings_additional);
    member(json, "wrap_arounds_missing", ch.statistics.distortions_against_ref->wrap_arounds_missing);
    member(json, "wrap_arounds_additional", ch.statistics.distortions_against_ref->wrap_arounds_additional);
    json.end_object();
  } else {
    json.null();
  }
}

void write_mld(JsonWriter& json, const std::optional<MldSummary>& mld) {
  json.key("mld");
  if (!mld) {
    json.null();
    return;
  }
  json.begin_object();
  json.key("max");
  json.f32(mld->max);
  json.key("avg");
  json.f32(mld->avg);
  json.key("louder_pct");
  json.f32(mld->louder_pct);
  json.key("quieter_pct");
  json.f32(mld->quieter_pct);
  json.key("max_range_ref");
  write_range(json, mld->max_range_ref);
  json.key("max_range_cut");
  write_range(json, mld->max_range_cut);
  json.end_object();
}

void write_f32_list(JsonWriter& json, std::string_view name, std::span<const float> values) {
  json.key(name);
  json.begin_array(Layout::kOneLine);
  for (const float value : values) json.f32(value);
  json.end_array();
}

void write_channel_bands(JsonWriter& json, const ChannelBandFigures& bands) {
  json.key("bands");
  // Without max_segment the whole bands member is null, even if the lists hold values.
  if (!bands.max_segment) {
    json.null();
    return;
  }
  json.begin_object();
  member(json, "max_segment", *bands.max_segment);
  write_f32_list(json, "ref_at_max", bands.ref_at_max);
  write_f32_list(json, "cut_at_max", bands.cut_at_max);
  write_f32_list(json, "diff_at_max", bands.diff_at_max);
  write_f32_list(json, "mean_diff", bands.mean_diff);
  json.end_object();
}

void write_channels(JsonWriter& json, const JsonReportInput& input) {
  const Report& report = *input.report;
  json.key("channels");
  json.begin_array();
  for (size_t i = 0; i < report.channels.size(); ++i) {
    const ChannelReport& ch = report.channels[i];
    json.begin_object();
    member(json, "index", i);
    json.key("is_bit_exact");
    json.boolean(ch.statistics.is_bit_exact);
    // Bit-exact files have no statistics: their samples were compared as a
    // whole, not channel by channel.
    if (!report.bit_exact) {
      write_channel_statistics(json, ch);
      write_mld(json, ch.mld);
    }
    // The checks in write_json_report ensure that bands->channels and segment_mld have an entry at
    // i whenever they are present.
    if (input.bands) write_channel_bands(json, input.bands->channels[i]);
    if (!input.segment_mld.empty()) write_segment_mld(json, input.segment_mld[i]);
    json.end_object();
  }
  json.end_array();
}

}  // namespace

namespace {

// The checks run before drain_into, so a failed check hands the sink nothing.
Result<std::string> write_json_report(const JsonReportInput& input, const JsonWriter::Sink& sink) {
  SONIVEX_RETURN_IF_ERROR(
      check(input.report != nullptr, "assertion failed: JSON report has a report"));
  const Report& report = *input.report;
  SONIVEX_RETURN_IF_ERROR(
      check(input.segment_mld.empty() || input.segment_mld.size() == report.channels.size(),
            "assertion failed: one per-segment list per channel"));
  SONIVEX_RETURN_IF_ERROR(
      check(input.bands == nullptr || input.bands->channels.size() == report.channels.size(),
            "assertion failed: band figures for every channel"));
  JsonWriter json(input.layout);
  if (sink) json.drain_into(sink);
  json.begin_object();
  write_tool(json);
  write_files(json, input.ref_name, input.cut_name);
  json.key("bit_exact");
  json.boolean(report.bit_exact);
  json.key("overall_mld");
  json.f32(report.overall_mld());
  // The result depends on report.bit_exact alone; whether a differing run passes is shown by the
  // verdict's accepted_by and exit status.
  write_verdict(json, report.bit_exact ? "bit_exact" : "differ", input.verdict);
  write_lengths(json, report.lengths);
  json.key("ignored_regions");
  json.begin_object();
  write_side_regions(json, "ref", report.ignored_ref);
  write_side_regions(json, "cut", report.ignored_cut);
  json.end_object();
  write_config(json, input);
  json.key("segment_mld_included");
  // Tells readers whether channels carry segment_mld, since that key is otherwise simply missing.
  json.boolean(!input.segment_mld.empty());
  // band_centre_hz appears only with band figures, one value per index of the per-channel band
  // lists.
  if (input.bands) write_f32_list(json, "band_centre_hz", input.bands->centre_hz);
  write_channels(json, input);
  json.end_object();
  return json.finish();
}

}  // namespace

// With a null sink the writer collects the whole text and finish returns it.
Result<std::string> render_json_report(const JsonReportInput& input) {
  return write_json_report(input, nullptr);
}

// .status() drops the text, so a streamed render reports only success or the first failure,
// including a failure from the sink.
Status render_json_report(const JsonReportInput& input, const JsonWriter::Sink& sink) {
  return write_json_report(input, sink).status();
}

// Shares the opening fields and the verdict shape with the report but has no channels, lengths or
// config; its accepted_by is always null.
Result<std::string> render_json_failure(std::string_view ref_name, std::string_view cut_name,
                                        std::string_view message, std::string_view result,
                                        int exit_status, JsonLayout layout,
                                        const JsonFault* fault) {
  JsonWriter json(layout);
  json.begin_object();
  write_tool(json);
  write_files(json, ref_name, cut_name);
  json.key("error");
  json.string(message);
  // fault is optional; when it is null the member is left out entirely.
  if (fault != nullptr) {
    json.key("fault");
    json.begin_object(Layout::kOneLine);
    json.key("side");
    json.string(fault->side);
    json.key("file");
    json.string(fault->file);
    json.key("path");
    json.string(fault->path);
    json.end_object();
  }
  write_verdict(json, result, JsonVerdict{"", exit_status});
  json.end_object();
  return json.finish();
}

}  // namespace sonivex
