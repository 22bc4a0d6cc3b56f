/*
 * Renders a comparison Report as plain text: a header naming both files, lines on length
 * mismatches, an ignored-regions block, then one block per channel. render_text_report is the only
 * entry point. It first checks that no ignored range is inverted and returns an invariant error
 * before writing anything, then appends the parts in that fixed order. Which Lengths alternative
 * is held decides three things: which length lines appear, the duration each side's ignored share
 * is measured against, and whether a first difference also gets a frame position. The helpers each
 * build one line, and append_line adds the indentation and the newline.
 */
#include "sonivex/text_report.h"

#include "lib/src/check.h"
#include "lib/src/fixed_notation.h"
#include "lib/src/text_utils.h"

namespace sonivex {

namespace {

// Seconds of a sample count, in single precision as the report shows them.
float seconds(uint64_t samples, uint32_t sample_rate) {
  // Float division, so 48000 samples at 48000 Hz gives 1.0 and 1000 samples gives about 0.0208,
  // which three decimals show as 0.021.
  return static_cast<float>(samples) / static_cast<float>(sample_rate);
}

std::string u64(uint64_t v) { return std::to_string(v); }

void append_line(std::string& out, uint64_t indentation, const std::string& text) {
  out += indent(indentation);
  out += text;
  out += '\n';
}

std::string render_header(const std::string& ref_name, const std::string& cut_name) {
  return "wav files differ\n  ref: " + ref_name + "\n  cut: " + cut_name + "\n";
}

std::string render_length_lines(const Lengths& lengths) {
  // Plain lengths give one comparison line, which is empty when the counts are equal.
  if (const auto* l = std::get_if<PlainLengths>(&lengths)) {
    return length_line(l->ref, "ref", l->cut, "cut");
  }
  // For a cut-side mapping, the pre-TSM trace is compared with the ref wav, and the post-TSM trace
  // with the cut wav.
  if (const auto* l = std::get_if<CutMappedLengths>(&lengths)) {
    return length_line(l->cut_pre_tsm, "tsm trace", l->ref, "ref wav") +
           length_line(l->cut_post_tsm, "tsm trace", l->cut, "cut wav");
  }
  // The remaining alternative handled here is BothMappedLengths. It yields three lines, and the
  // last compares the two pre-TSM traces with each other.
  const auto& l = std::get<BothMappedLengths>(lengths);
  return length_line(l.ref_post_tsm, "ref tsm trace", l.ref, "ref wav") +
         length_line(l.cut_post_tsm, "cut tsm trace", l.cut, "cut wav") +
         length_line(l.ref_pre_tsm, "ref tsm trace", l.cut_pre_tsm, "cut tsm trace");
}

// The duration each side's ignored regions are measured against.
uint64_t ref_duration(const Lengths& lengths) {
  // With both sides mapped, ref regions are measured against the post-TSM length. For every other
  // alternative, the plain ref field is used.
  if (const auto* l = std::get_if<BothMappedLengths>(&lengths)) return l->ref_post_tsm;
  return std::visit([](const auto& l) { return l.ref; }, lengths);
}

uint64_t cut_duration(const Lengths& lengths) {
  if (const auto* l = std::get_if<CutMappedLengths>(&lengths)) return l->cut_post_tsm;
  if (const auto* l = std::get_if<BothMappedLengths>(&lengths)) return l->cut_post_tsm;
  return std::get<PlainLengths>(lengths).cut;
}

std::string side_line(const std::string& label, const std::vector<SampleRange>& ranges,
                      uint64_t duration, uint32_t sample_rate) {
  // A side with no ranges prints "--" even when the other side has some.
  if (ranges.empty()) return label + ": --";
  uint64_t n = 0;
  // Summing unsigned differences relies on start <= end, which render_text_report checks before
  // any line is built.
  for (const SampleRange& r : ranges) n += r.end - r.start;
  const std::string s = format_fixed(seconds(n, sample_rate), 3);
  // The percentage is of the side's duration, e.g. 960 of 96000 samples gives 1.00.
  const std::string p =
      format_fixed(static_cast<float>(n) * 100.0f / static_cast<float>(duration), 2);
  const std::string tail = " samples = " + s + "s = " + p + "% of duration";
  // Only a single range ending exactly at the duration is worded as "last", e.g. {48000, 96000} of
  // 96000 gives "last 48000". One range ending elsewhere still uses the "1 ranges" form.
  if (ranges.size() == 1 && ranges.front().end == duration) {
    return label + ": last " + u64(n) + tail;
  }
  return label + ": " + u64(ranges.size()) + " ranges, total of " + u64(n) + tail;
}

std::string render_ignored_regions(const Report& report) {
  // The block is omitted entirely only when both sides are empty.
  if (report.ignored_ref.empty() && report.ignored_cut.empty()) return "";
  const uint32_t sr = report.config.sample_rate;
  std::string out;
  append_line(out, 0, "ignored regions:");
  append_line(out, 2, side_line("ref", report.ignored_ref, ref_duration(report.lengths), sr));
  append_line(out, 2, side_line("cut", report.ignored_cut, cut_duration(report.lengths), sr));
  return out;
}

std::string distortion_counts(const char* what, uint64_t ref, uint64_t cut) {
  return std::string(what) + ": " + u64(ref) + " in ref, " + u64(cut) + " in cut";
}

std::string wrt_ref_counts(uint64_t additional, uint64_t missing) {
  return " (" + u64(additional) + " additional and " + u64(missing) + " missing wrt ref)";
}

// side is either empty or ends in a space, giving "MLD max at 0.020s" or "MLD max at ref 0.000s".
std::string max_location(const char* side, const SampleRange& range, uint32_t sample_rate) {
  return std::string("MLD max at ") + side + format_fixed(seconds(range.start, sample_rate), 3) +
         "s = samples [" + u64(range.start) + " - " + u64(range.end) + "]";
}

std::string render_channel(size_t i, const ChannelReport& ch, const Report& report) {
  std::string out;
  // A bit-exact channel gets just this line, and its other statistics are not shown.
  if (ch.statistics.is_bit_exact) {
    append_line(out, 0, "channel " + u64(i) + " is bit-exact.");
    return out;
  }
  const uint32_t sr = report.config.sample_rate;
  append_line(out, 0, "channel " + u64(i) + " is different:");
  if (ch.statistics.ref_zero_only) append_line(out, 2, "ref contains only zero samples!");
  if (ch.statistics.cut_zero_only) append_line(out, 2, "cut contains only zero samples!");
  if (ch.statistics.non_be_frames) {
    const NonBeFrames& f = *ch.statistics.non_be_frames;
    // A zero total prints 0.0% instead of dividing. Otherwise 12 of 300 frames gives 4.0.
    const float q = f.total == 0 ? 0.0f
                                 : static_cast<float>(f.count) * 100.0f / static_cast<float>(f.total);
    append_line(out, 2, "non BE frames: " + u64(f.count) + " (" + format_fixed(q, 1) + "%)");
  }
  if (ch.statistics.first_diff) {
    const uint64_t idx = *ch.statistics.first_diff;
    std::string line = "first diff at " + format_fixed(seconds(idx, sr), 3) + "s = sample " + u64(idx);
    const uint64_t frame_size = report.config.frame_size;
    // The frame position is added only for plain lengths with a nonzero frame size. For example,
    // sample 1000 with frame size 960 gives frame 1, sample 40.
    if (std::holds_alternative<PlainLengths>(report.lengths) && frame_size != 0) {
      line += " = frame " + u64(idx / frame_size) + ", sample " + u64(idx % frame_size);
    }
    append_line(out, 2, line);
  }
  const bool clips = ch.statistics.clippings_ref != 0 || ch.statistics.clippings_cut != 0;
  const bool wraps = ch.statistics.wrap_arounds_ref != 0 || ch.statistics.wrap_arounds_cut != 0;
  // The heading appears only if at least one clipping or wrap-around count is nonzero. Both ref
  // and cut counts are then printed, even if one is zero.
  if (clips || wraps) append_line(out, 2, "distortions:");
  if (clips) {
    std::string line = distortion_counts("clippings", ch.statistics.clippings_ref, ch.statistics.clippings_cut);
    // The additional and missing counts are appended only when distortions_against_ref is present.
    if (ch.statistics.distortions_against_ref) line += wrt_ref_counts(ch.statistics.distortions_against_ref->clippings_additional, ch.statistics.distortions_against_ref->clippings_missing);
    append_line(out, 4, line);
  }
  if (wraps) {
    std::string line = distortion_counts("wrap-arounds", ch.statistics.wrap_arounds_ref, ch.statistics.wrap_arounds_cut);
    if (ch.statistics.distortions_against_ref) {
      line += wrt_ref_counts(ch.statistics.distortions_against_ref->wrap_arounds_additional, ch.statistics.distortions_against_ref->wrap_arounds_missing);
    }
    append_line(out, 4, line);
  }
  if (ch.mld) {
    const MldSummary& m = *ch.mld;
    append_line(out, 2, "MLD max: " + format_fixed(m.max, 1) + ", avg: " + format_fixed(m.avg, 1) +
                            ", louder: " + format_fixed(m.louder_pct, 1) +
                            "%, quieter: " + format_fixed(m.quieter_pct, 1) + "%");
    // When both sides share the same max range, one unlabelled line is printed instead of two.
    if (m.max_range_ref == m.max_range_cut) {
      append_line(out, 2, max_location("", m.max_range_ref, sr));
    } else {
      append_line(out, 2, max_location("ref ", m.max_range_ref, sr));
      append_line(out, 2, max_location("cut ", m.max_range_cut, sr));
    }
  }
  return out;
}

// Every ignored region starts where or before it ends.
Status check_ignored_regions(const Report& report) {
  // Both vectors are walked through pointers, and the first inverted range ends the check.
  for (const std::vector<SampleRange>* ranges : {&report.ignored_ref, &report.ignored_cut}) {
    for (const SampleRange& r : *ranges) {
      SONIVEX_RETURN_IF_ERROR(check(r.start <= r.end, "assertion failed: range.start <= range.end"));
    }
  }
  return Status();
}

}  // namespace

Result<std::string> render_text_report(const Report& report, const std::string& ref_name,
                                       const std::string& cut_name) {
  // Checking first means an inverted range yields only the error, never partial text.
  SONIVEX_RETURN_IF_ERROR(check_ignored_regions(report));
  std::string out = render_header(ref_name, cut_name);
  out += render_length_lines(report.lengths);
  out += render_ignored_regions(report);
  for (size_t i = 0; i < report.channels.size(); ++i) {
    out += render_channel(i, report.channels[i], report);
  }
  return out;
}

}  // namespace sonivex
