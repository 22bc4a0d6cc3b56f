// The whole-file MLD of one channel pair from both loudness matrices: the
// reference that the tests hold the streamed evaluation's MLD to.
#include "lib/reference/whole_file_mld.h"

#include <algorithm>
#include <cmath>

#include "lib/src/check.h"

namespace sonivex {

namespace {

// Rounds up: ceil_div(250, 96) = 2 + 1 = 3.
uint64_t ceil_div(uint64_t a, uint64_t b) { return a / b + (a % b != 0); }

// The number of hop-sized loudness frames that cover the given samples: 250 samples need 3 frames.
uint64_t loudness_frames_for(uint64_t samples) { return ceil_div(samples, kLoudnessHop); }

// The checks run in this order, and the first one that fails decides the status: the reference
// frame count, then the count under test, then bands, then hop.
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

// Compares the two matrices frame by frame, over the frames both hold. Each frame's band sums and
// summed absolute difference go to the accumulator. f_max moves only when add() reports a new
// maximum, and the tests show ties keep the earliest frame. If no frame is added, f_max stays 0
// and the range is [0, 96). Both sides share one range because neither side is scaled.
void evaluate_frames(const LoudnessMatrix& ref, const LoudnessMatrix& cut, SegmentedMld& results) {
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
    if (acc.add(sum_ref, sum_cut, d)) f_max = f;
  }
  acc.finish();
  results.max_range_ref = {kLoudnessHop * f_max, kLoudnessHop * f_max + kLoudnessHop};
  results.max_range_cut = results.max_range_ref;
}

// Mean loudness of one band over a run of frames, summed in frame order.
float band_mean(const LoudnessMatrix& m, SampleRange frames, size_t band) {
  float sum = 0.0f;
  for (uint64_t f = frames.start; f < frames.end; ++f) sum += m.value(f, band);
  return sum / static_cast<float>(frames.len());
}

// Splits the shorter pre-scaling length into hop-sized segments. place_segment maps each segment
// to frame runs on both sides; skipped segments are counted as skips. For each placed segment,
// both matrices are averaged per band over its frames and compared. For example, ref frame [1, 2)
// = 1 against cut frames [1, 3) = {2, 4} gives mean 3, so d = 2. Parts of either post-scaling
// signal that no placed segment covers are added to the ignored regions at the end.
Status evaluate_segments(const MldSide& ref, const MldSide& cut, bool ignore_scaled,
                         RangeTracker& ignored_ref, RangeTracker& ignored_cut,
                         SegmentedMld& results) {
  const uint64_t loudness_seg_size = ref.loudness.hop;
  const uint64_t orig_len = std::min(ref.len_pre_tsm, cut.len_pre_tsm);
  // For pre-scaling lengths 500 and 450: min is 450, which gives ⌈450 ÷ 96⌉ = 5 segments.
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
    // Coverage is marked before the bounds checks, but a failed check returns before
    // add_uncovered, so the trackers stay unchanged.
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
    if (acc.add(sum_ref, sum_cut, d)) {
      results.max_range_ref = place.aligned_ref;
      results.max_range_cut = place.aligned_cut;
    }
  }
  acc.finish();
  coverage.add_uncovered(ignored_ref, ignored_cut);
  return Status();
}

}  // namespace

// The shape check comes first, so a shape failure wins over "not implemented". A mapping on the
// side under test selects the segmented method whether or not the reference also has one.
Result<SegmentedMld> evaluate_mld(const MldSide& ref, const MldSide& cut, bool ignore_scaled,
                                  RangeTracker& ignored_ref, RangeTracker& ignored_cut) {
  SONIVEX_RETURN_IF_ERROR(check_loudness_shapes(ref, cut));
  SegmentedMld results;
  if (cut.mapping != nullptr) {
    SONIVEX_RETURN_IF_ERROR(
        evaluate_segments(ref, cut, ignore_scaled, ignored_ref, ignored_cut, results));
  } else if (ref.mapping != nullptr) {
    return Status::invariant("not implemented");
  } else {
    evaluate_frames(ref.loudness, cut.loudness, results);
  }
  return results;
}

}  // namespace sonivex
