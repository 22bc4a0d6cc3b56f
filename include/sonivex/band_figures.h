// Where in frequency a comparison's loudness difference lies. The loudness
// model computes 40 auditory bands for every 2 ms segment, and a segment's
// MLD is the sum over those bands, in band order, of |reference - cut|; these
// figures keep that split for each channel's maximum segment, and each
// band's mean over all evaluated segments.
//
// Contract: computed only when CompareOptions::band_figures asks for them
// (and the loudness model runs); the memory they take does not grow with the
// files' duration (40 values per channel and figure).
#ifndef SONIVEX_BAND_FIGURES_H_
#define SONIVEX_BAND_FIGURES_H_

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "sonivex/export.h"

namespace sonivex {

/// The centre frequency in Hz of each of the loudness model's bands, lowest
/// first (50 Hz to 18 kHz), as the model uses them (32-bit floats).
SONIVEX_EXPORT std::span<const float> band_centre_frequencies();

/// One pixel column of the plot's band view: the segments [first, end) that
/// share it, and each band's largest difference among them (0 where none is
/// a finite number).
struct BandMapColumn {
  uint64_t first = 0;
  uint64_t end = 0;
  std::vector<float> max;
};

/// One channel's split of its loudness difference over the bands.
struct ChannelBandFigures {
  /// The segment holding the channel's maximum MLD: the first with the
  /// largest value, or the first evaluated segment when every value is 0.
  /// Absent when no segment was evaluated (the lists below are then empty).
  std::optional<uint64_t> max_segment;
  /// At that segment, per band: the loudness of each side (the segment's
  /// mean over its loudness frames when the cut is time-scaled) and their
  /// absolute difference. Added up in band order in single precision, the
  /// differences give the segment's MLD bit for bit.
  std::vector<float> ref_at_max;
  std::vector<float> cut_at_max;
  std::vector<float> diff_at_max;
  /// Per band: the mean over all evaluated segments of the absolute
  /// difference (summed in double precision in segment order, then rounded
  /// to single precision); together about the channel's average MLD. Empty
  /// when no segment was evaluated.
  std::vector<float> mean_diff;
  /// The per-band differences over time, reduced to the pixel columns of
  /// the plot's band view (at most about 850, however long the files are;
  /// not in the JSON document).
  std::vector<BandMapColumn> map;
};

/// Every channel's band figures, with the bands' centre frequencies.
struct BandFigures {
  std::vector<float> centre_hz;              // band_centre_frequencies()
  std::vector<ChannelBandFigures> channels;  // in channel order
};

}  // namespace sonivex

#endif  // SONIVEX_BAND_FIGURES_H_
