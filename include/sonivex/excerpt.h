// Listening to files that differ: about one second of the reference and of
// the cut around the maximum of the channel holding the overall MLD, so that
// a reviewer hears what the numbers say without finding the place by hand.
//
// Contract: computed only when CompareOptions::excerpts asks for them, for
// files that differ. compare_files reads them in another pass over the files
// up to the excerpt, in blocks: its memory does not grow with the files'
// duration.
#ifndef SONIVEX_EXCERPT_H_
#define SONIVEX_EXCERPT_H_

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "sonivex/export.h"
#include "sonivex/sample_range.h"

namespace sonivex {

/// How long an excerpt is (less where a file is shorter).
inline constexpr double kExcerptSeconds = 1.0;

/// The names of the two excerpt files in the directory they are written to
/// (sonivex-cli --excerpt DIR, the suite's HTML report).
inline constexpr const char* kRefExcerptFileName = "excerpt_ref.wav";
inline constexpr const char* kCutExcerptFileName = "excerpt_cut.wav";

/// One channel of each side around the same place of unscaled time.
struct Excerpts {
  /// The channel holding the overall MLD (the first of equal ones).
  uint16_t channel = 0;
  /// The unscaled time the excerpts show, in samples: kExcerptSeconds
  /// centred on the middle of the channel's maximum segment, moved inside
  /// the files where it would reach beyond them.
  SampleRange unscaled;
  /// Where they lie in each file: the unscaled time itself, or its image
  /// through the side's time-scale mapping.
  SampleRange ref_range;
  SampleRange cut_range;
  uint32_t ref_sample_rate = 0;
  uint32_t cut_sample_rate = 0;
  /// The samples as compared (full scale +-1.0), one channel.
  std::vector<float> ref;
  std::vector<float> cut;
};

/// A mono WAV file of `samples` at `sample_rate`: 32-bit IEEE float, so
/// that it holds the compared samples exactly.
SONIVEX_EXPORT std::string excerpt_wav(std::span<const float> samples, uint32_t sample_rate);

}  // namespace sonivex

#endif  // SONIVEX_EXCERPT_H_
