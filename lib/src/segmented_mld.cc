#include "lib/src/segmented_mld.h"

#include <algorithm>
#include <cmath>

#include "lib/src/check.h"

namespace sonivex {

namespace {

uint64_t ceil_div(uint64_t a, uint64_t b) { return a / b + (a % b != 0); }

uint64_t loudness_frames_for(uint64_t samples) { return ceil_div(samples, kLoudnessHop); }

Status check_loudness_shapes(const MldSide& ref, const MldSide& cut) {
  SONIVEX_RETURN_IF_ERROR(check_eq(ref.loudness.frames, loudness_frames_for(ref.len_post_tsm),
                                   "The reference loudness frames must cover the post-scaled audio"));
  SONIVEX_RETURN_IF_ERROR(check_eq(cut.loudness.frames, loudness_frames_for(cut.len_post_tsm),
                                   "The loudness frames under test must cover the post-scaled audio"));
  SONIVEX_RETURN_IF_ERROR(check_eq(ref.loudness.bands, cut.loudness.bands,
                                   "Both loudness matrices must have the same number of bands"));
  return check_eq(ref.loudness.hop, cut.loudness.hop,
                  "Both loudness matrices must have the same hop");
}

// The band values of channel `c` at a segment go to `bands` (when given).
struct BandTarget {
  BandCollector* bands;
  uint16_t c;
};

void evaluate_frames(const LoudnessMatrix& ref, const LoudnessMatrix& cut, SegmentedMld& results,
                     BandTarget target) {
  MldAccumulator acc(results);
  const size_t frames = std::min(ref.frames, cut.frames);
  const size_t bands = ref.bands;
  uint64_t f_max = 0;
  for (size_t f = 0; f < frames; ++f) {
    float sum_ref = 0.0f;
    float sum_cut = 0.0f;
    float d = 0.0f;
    for (size_t b = 0; b < bands; ++b) {
      const float r = ref.value(f, b);
      const float t = cut.value(f, b);
      sum_ref += r;
      sum_cut += t;
      d += std::fabs(r - t);
    }
    const bool new_max = acc.add(sum_ref, sum_cut, d);
    if (new_max) f_max = f;
    if (target.bands) {
      for (size_t b = 0; b < bands; ++b) {
        target.bands->ref_values()[b] = ref.value(f, b);
        target.bands->cut_values()[b] = cut.value(f, b);
      }
      target.bands->add(target.c, f, new_max);
    }
  }
  acc.finish();
  results.max_range_ref = {kLoudnessHop * f_max, kLoudnessHop * f_max + kLoudnessHop};
  results.max_range_cut = results.max_range_ref;
}

// The post-scaling image of an unscaled segment on one side: the segment
// itself without a mapping.
Result<SampleRange> map_segment(const TsmMapping* mapping, SampleRange range_orig,
                                const char* no_image_text) {
  if (mapping == nullptr) return range_orig;
  std::optional<SampleRange> image = mapping->range_image(range_orig);
  if (!image) return Status::invariant(no_image_text);
  return *image;
}

// Start moved down and end moved up to whole loudness frames.
SampleRange widen_to_frames(SampleRange range) {
  return {range.start / kLoudnessHop * kLoudnessHop,
          ceil_div(range.end, kLoudnessHop) * kLoudnessHop};
}

SampleRange frame_indices(SampleRange aligned) {
  return {aligned.start / kLoudnessHop, aligned.end / kLoudnessHop};
}

// Mean loudness of one band over a run of frames, summed in frame order.
float band_mean(const LoudnessMatrix& m, SampleRange frames, size_t band) {
  float sum = 0.0f;
  for (uint64_t f = frames.start; f < frames.end; ++f) sum += m.value(f, band);
  return sum / static_cast<float>(frames.len());
}

Status evaluate_segments(const MldSide& ref, const MldSide& cut, bool ignore_scaled,
                         RangeTracker& ignored_ref, RangeTracker& ignored_cut,
                         SegmentedMld& results, BandTarget target) {
  const uint64_t loudness_seg_size = ref.loudness.hop;
  const uint64_t orig_len = std::min(ref.len_pre_tsm, cut.len_pre_tsm);
  const uint64_t segments = loudness_frames_for(orig_len);
  const size_t bands = ref.loudness.bands;
  SegmentCoverage coverage(ignore_scaled, ref.len_post_tsm, cut.len_post_tsm);
  MldAccumulator acc(results, /*keep_list=*/true, segments);

  for (uint64_t k = 0; k < segments; ++k) {
    SONIVEX_ASSIGN_OR_RETURN(const SegmentPlace place,
                             place_segment(k, orig_len, ref.mapping, cut.mapping, ignore_scaled,
                                           loudness_seg_size));
    if (place.skipped) {
      acc.skip();
      continue;
    }
    coverage.mark(place);
    SONIVEX_RETURN_IF_ERROR(check_frames_in_matrix(place.frames_ref, ref.loudness.frames));
    SONIVEX_RETURN_IF_ERROR(check_frames_in_matrix(place.frames_cut, cut.loudness.frames));

    float sum_ref = 0.0f;
    float sum_cut = 0.0f;
    float d = 0.0f;
    for (size_t b = 0; b < bands; ++b) {
      const float r_b = band_mean(ref.loudness, place.frames_ref, b);
      const float c_b = band_mean(cut.loudness, place.frames_cut, b);
      sum_ref += r_b;
      sum_cut += c_b;
      d += std::fabs(r_b - c_b);
    }
    const bool new_max = acc.add(sum_ref, sum_cut, d);
    if (new_max) {
      results.max_range_ref = place.aligned_ref;
      results.max_range_cut = place.aligned_cut;
    }
    if (target.bands) {
      // The same band means again, in the same order: the same bits.
      for (size_t b = 0; b < bands; ++b) {
        target.bands->ref_values()[b] = band_mean(ref.loudness, place.frames_ref, b);
        target.bands->cut_values()[b] = band_mean(cut.loudness, place.frames_cut, b);
      }
      target.bands->add(target.c, k, new_max);
    }
  }
  acc.finish();
  coverage.add_uncovered(ignored_ref, ignored_cut);
  return Status();
}

}  // namespace

FrameCoverage::FrameCoverage(bool active, uint64_t len_post_tsm)
    : len_post_tsm_(len_post_tsm), covered_(active ? loudness_frames_for(len_post_tsm) : 0, false) {}

void FrameCoverage::mark(SampleRange frames) {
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
    ignored.add(kLoudnessHop * run_start, std::min(kLoudnessHop * j, len_post_tsm_));
  }
}

Result<SegmentPlace> place_segment(uint64_t k, uint64_t orig_len, const TsmMapping* ref_mapping,
                                   const TsmMapping* cut_mapping, bool ignore_scaled,
                                   uint64_t loudness_seg_size) {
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
  place.skipped =
      ignore_scaled && ((ref_mapping != nullptr && ref_mapping->overlaps_scaled(place.aligned_ref)) ||
                        cut_mapping->overlaps_scaled(place.aligned_cut));
  return place;
}

uint64_t mld_segment_count(uint64_t ref_len_pre_tsm, uint64_t cut_len_pre_tsm, bool cut_mapped) {
  if (cut_mapped) return loudness_frames_for(std::min(ref_len_pre_tsm, cut_len_pre_tsm));
  return std::min(loudness_frames_for(ref_len_pre_tsm), loudness_frames_for(cut_len_pre_tsm));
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
  ref_max_end_ = std::max(ref_max_end_, place.aligned_ref.end);
  cut_max_end_ = std::max(cut_max_end_, place.aligned_cut.end);
  ref_.mark(place.frames_ref);
  cut_.mark(place.frames_cut);
}

void SegmentCoverage::add_uncovered(RangeTracker& ignored_ref, RangeTracker& ignored_cut) const {
  ref_.add_uncovered(ignored_ref);
  cut_.add_uncovered(ignored_cut);
  ignored_ref.add(ref_max_end_, ref_len_post_tsm_);
  ignored_cut.add(cut_max_end_, cut_len_post_tsm_);
}

uint64_t SegmentedMld::evaluated_segments() const {
  if (evaluated_without_list) return *evaluated_without_list;
  return static_cast<uint64_t>(
      std::count_if(segment_mld.begin(), segment_mld.end(),
                    [](const std::optional<float>& d) { return d.has_value(); }));
}

float SegmentedMld::louder_pct() const {
  const uint64_t n = evaluated_segments();
  return n == 0 ? 0.0f : static_cast<float>(louder) * 100.0f / static_cast<float>(n);
}

float SegmentedMld::quieter_pct() const {
  const uint64_t n = evaluated_segments();
  return n == 0 ? 0.0f : static_cast<float>(quieter) * 100.0f / static_cast<float>(n);
}

Result<SegmentedMld> evaluate_mld(const MldSide& ref, const MldSide& cut, bool ignore_scaled,
                                  RangeTracker& ignored_ref, RangeTracker& ignored_cut,
                                  BandCollector* bands, uint16_t channel) {
  SONIVEX_RETURN_IF_ERROR(check_loudness_shapes(ref, cut));
  const BandTarget target{bands, channel};
  SegmentedMld results;
  if (cut.mapping != nullptr) {
    SONIVEX_RETURN_IF_ERROR(
        evaluate_segments(ref, cut, ignore_scaled, ignored_ref, ignored_cut, results, target));
  } else if (ref.mapping != nullptr) {
    return Status::invariant("not implemented");
  } else {
    evaluate_frames(ref.loudness, cut.loudness, results, target);
  }
  return results;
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
  if (sum_cut > sum_ref) ++results_.louder;
  if (sum_cut < sum_ref) ++results_.quieter;
  const bool new_max = d > results_.max;
  if (new_max) results_.max = d;
  total_ += d;
  ++present_;
  return new_max;
}

void MldAccumulator::finish() {
  results_.avg = present_ == 0 ? 0.0f : total_ / static_cast<float>(present_);
  if (!keep_list_) results_.evaluated_without_list = present_;
}

}  // namespace sonivex
