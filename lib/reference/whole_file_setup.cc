/*
 * Builds a WavDiff from two whole decoded files. Each side's rate, channels, sample width, format
 * and sample count go to set_up_comparison, together with a callback that compares every sample
 * exactly. When the setup succeeds, each sample vector is shortened to the length the setup
 * compares.
 */
#include "lib/reference/whole_file_setup.h"

#include <utility>
#include <vector>

#include "lib/src/check.h"

namespace sonivex {

namespace {

bool samples_equal(const std::vector<float>& a, const std::vector<float>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (!(a[i] == b[i])) return false;  // NaN never equals; -0.0 equals +0.0
  }
  return true;
}

}  // namespace

Result<WavDiff> WavDiff::create(WavData ref, WavData cut, const WavDiffOptions& options) {
  const auto layout = [](const WavData& wav) {
    return SideLayout{wav.sample_rate, wav.channels, wav.bits_per_sample, wav.sample_format,
                      wav.samples.size()};
  };
  SONIVEX_ASSIGN_OR_RETURN(
      ComparisonSetup setup,
      set_up_comparison(layout(ref), layout(cut), options, [&ref, &cut]() -> Result<bool> {
        return samples_equal(ref.samples, cut.samples);
      }));
  // Cut in place: the capacity stays, no copy of the samples is made.
  ref.samples.resize(setup.compared_len(LoudnessSide::kRef) * ref.channels);
  // compared_len is scaled by each side's channel count, so a compared length of 1000 with 2
  // channels keeps 2000 values; both sides are cut the same way.
  cut.samples.resize(setup.compared_len(LoudnessSide::kCut) * cut.channels);
  return WavDiff{std::move(setup), std::move(ref), std::move(cut)};
}

}  // namespace sonivex
