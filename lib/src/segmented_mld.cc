/*
 * Places segments and keeps the books of the segmented MLD. place_segment maps segment k of the
 * unscaled time line onto each side and widens it to whole loudness frames. FrameCoverage and
 * SegmentCoverage record which frames the evaluated segments read and turn the rest into ignored
 * ranges. MldAccumulator folds each segment's difference into a SegmentedMld in segment order, and
 * finish() must come last to set the average.
 */
#include "lib/src/segmented_mld.h"

#include <algorithm>
#include <cmath>

#include "lib/src/check.h"

namespace sonivex {

namespace {

// ceil_div(200, 96) is 2 + 1 = 3, so a partial last frame counts.
uint64_t ceil_div(uint64_t a, uint64_t b) { return a / b + (a % b != 0); }

uint64_t loudness_frames_for(uint64_t samples) { return ceil_div(samples, kLoudnessHop); }

// The post-scaling image of an unscaled segment on one side: the segment
// itself without a mapping.
Result<SampleRange> map_segment(const TsmMapping* mapping, SampleRange range_orig,
                                const char* no_image_text) {
  if (mapping == nullptr) return range_orig;
  std::optional<SampleRange> image = mapping->range_image(range_orig);
  // A segment the mapping gives no image for fails as an invariant, with the caller's text for
  // that side.
  if (!image) return Status::invariant(no_image_text);
  return *image;
}

// Start moved down and end moved up to whole loudness frames.
SampleRange widen_to_frames(SampleRange range) {
  // With a hop of 96, [100, 200) widens to [96, 288): 100 / 96 · 96 = 96, and ceil(200 / 96) · 96
  // = 288.
  return {range.start / kLoudnessHop * kLoudnessHop,
          ceil_div(range.end, kLoudnessHop) * kLoudnessHop};
}

SampleRange frame_indices(SampleRange aligned) {
  // The division is exact because both ends are whole frames: [96, 288) gives frames [1, 3).
  return {aligned.start / kLoudnessHop, aligned.end / kLoudnessHop};
}

}  // namespace

FrameCoverage::FrameCoverage(bool active, uint64_t len_post_tsm)
    : len_post_tsm_(len_post_tsm), covered_(active ? loudness_frames_for(len_post_tsm) : 0, false) {}

void FrameCoverage::mark(SampleRange frames) {
  // Frames past the side's last frame are left out, so nothing is written out of range.
  for (uint64_t f = frames.start; f < frames.end && f < covered_.size(); ++f) covered_[f] = true;
}

void FrameCoverage::add_uncovered(RangeTracker& ignored) const {
  const uint64_t frames = covered_.size();
  uint64_t j = 0;
  while (j < frames) {
    if (covered_[j]) {
      ++j;
      continue;
    }
    const uint64_t run_start = j;
    while (j < frames && !covered_[j]) ++j;
    // The run's end is clamped to the side's length: with a length of 200, an uncovered last frame
    // 2 adds [192, 200), not [192, 288).
    ignored.add(kLoudnessHop * run_start, std::min(kLoudnessHop * j, len_post_tsm_));
  }
}

Result<SegmentPlace> place_segment(uint64_t k, uint64_t orig_len, const TsmMapping* ref_mapping,
                                   const TsmMapping* cut_mapping, bool ignore_scaled,
                                   uint64_t loudness_seg_size) {
  // The last segment is cut at orig_len: with orig_len 200, segment 2 is [192, 200).
  const SampleRange range_orig{kLoudnessHop * k, std::min(kLoudnessHop * k + kLoudnessHop, orig_len)};
  SONIVEX_RETURN_IF_ERROR(
      check(!range_orig.is_empty(), "assertion failed: !range_orig.is_empty()"));
  SONIVEX_RETURN_IF_ERROR(check(range_orig.len() <= loudness_seg_size,
                                "assertion failed: range_orig.len() <= loudness_seg_size"));

  SONIVEX_ASSIGN_OR_RETURN(
      const SampleRange range_ref,
      map_segment(ref_mapping, range_orig, "unscaled segment has no image in the reference"));
  SONIVEX_ASSIGN_OR_RETURN(
      const SampleRange range_cut,
      map_segment(cut_mapping, range_orig, "unscaled segment has no image under test"));
  SONIVEX_RETURN_IF_ERROR(check(!range_ref.is_empty(), "assertion failed: !range_ref.is_empty()"));
  SONIVEX_RETURN_IF_ERROR(check(!range_cut.is_empty(), "assertion failed: !range_cut.is_empty()"));

  SegmentPlace place;
  place.aligned_ref = widen_to_frames(range_ref);
  place.aligned_cut = widen_to_frames(range_cut);
  place.frames_ref = frame_indices(place.aligned_ref);
  place.frames_cut = frame_indices(place.aligned_cut);
  SONIVEX_RETURN_IF_ERROR(
      check(!place.frames_ref.is_empty(), "assertion failed: !peaq_idx_range_ref.is_empty()"));
  SONIVEX_RETURN_IF_ERROR(
      check(!place.frames_cut.is_empty(), "assertion failed: !peaq_idx_range_cut.is_empty()"));
  // A segment is skipped only when ignore_scaled is set and a widened image touches a scaled
  // region; the reference side counts only when it has a mapping.
  place.skipped =
      ignore_scaled && ((ref_mapping != nullptr && ref_mapping->overlaps_scaled(place.aligned_ref)) ||
                        cut_mapping->overlaps_scaled(place.aligned_cut));
  return place;
}

Status check_frames_in_matrix(SampleRange frames, uint64_t matrix_frames) {
  return check(frames.end <= matrix_frames, "assertion failed: frame < self.frames");
}

SegmentCoverage::SegmentCoverage(bool active, uint64_t ref_len_post_tsm, uint64_t cut_len_post_tsm)
    : ref_(active, ref_len_post_tsm),
      cut_(active, cut_len_post_tsm),
      ref_len_post_tsm_(ref_len_post_tsm),
      cut_len_post_tsm_(cut_len_post_tsm) {}

void SegmentCoverage::mark(const SegmentPlace& place) {
  // The furthest reach of the evaluated segments is kept even without frame flags, because
  // add_uncovered ignores everything past it.
  ref_max_end_ = std::max(ref_max_end_, place.aligned_ref.end);
  cut_max_end_ = std::max(cut_max_end_, place.aligned_cut.end);
  ref_.mark(place.frames_ref);
  cut_.mark(place.frames_cut);
}

void SegmentCoverage::add_uncovered(RangeTracker& ignored_ref, RangeTracker& ignored_cut) const {
  ref_.add_uncovered(ignored_ref);
  cut_.add_uncovered(ignored_cut);
  // Adds [max_end, len) on each side. When a segment reached the length or past it, this range is
  // empty or reversed and add ignores it; for example, max_end 288 with a length of 200 adds
  // nothing.
  ignored_ref.add(ref_max_end_, ref_len_post_tsm_);
  ignored_cut.add(cut_max_end_, cut_len_post_tsm_);
}

uint64_t SegmentedMld::evaluated_segments() const {
  // When the list is not kept, segment_mld is empty, so the count stored by finish() is used
  // instead.
  if (evaluated_without_list) return *evaluated_without_list;
  return static_cast<uint64_t>(
      std::count_if(segment_mld.begin(), segment_mld.end(),
                    [](const std::optional<float>& d) { return d.has_value(); }));
}

float SegmentedMld::louder_pct() const {
  const uint64_t n = evaluated_segments();
  // For example, 3 louder segments out of 12 evaluated give 25.0.
  return n == 0 ? 0.0f : static_cast<float>(louder) * 100.0f / static_cast<float>(n);
}

float SegmentedMld::quieter_pct() const {
  const uint64_t n = evaluated_segments();
  return n == 0 ? 0.0f : static_cast<float>(quieter) * 100.0f / static_cast<float>(n);
}

MldAccumulator::MldAccumulator(SegmentedMld& results, bool keep_list, uint64_t segments)
    : results_(results), keep_list_(keep_list) {
  if (keep_list_) results_.segment_mld.reserve(segments);
}

void MldAccumulator::skip() {
  if (keep_list_) results_.segment_mld.push_back(std::nullopt);
}

bool MldAccumulator::add(float sum_ref, float sum_cut, float d) {
  if (keep_list_) results_.segment_mld.push_back(d);
  // Equal sums count as neither louder nor quieter.
  if (sum_cut > sum_ref) ++results_.louder;
  if (sum_cut < sum_ref) ++results_.quieter;
  // The strict comparison keeps the earliest segment on ties. Because max starts at 0, neither a d
  // of 0 nor a NaN is ever a new maximum.
  const bool new_max = d > results_.max;
  if (new_max) results_.max = d;
  total_ += d;
  ++present_;
  return new_max;
}

void MldAccumulator::finish() {
  // Skipped segments never reach add, so the average runs over evaluated segments only.
  results_.avg = present_ == 0 ? 0.0f : total_ / static_cast<float>(present_);
  // The count is stored so that louder_pct and quieter_pct still have a divisor once the list is
  // not kept.
  if (!keep_list_) results_.evaluated_without_list = present_;
}

}  // namespace sonivex
