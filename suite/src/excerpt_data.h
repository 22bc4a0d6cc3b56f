// A failing row's excerpts as its JSON Lines line carries them, so that the
// A/B player of the HTML report is made from the line alone, in a run and in
// a merge of shards alike: about one second of each side around the maximum
// of the channel holding the overall MLD (sonivex/excerpt.h), the samples as
// the comparison read them.
//
//   {"channel": C, "unscaled": [S, E],
//    "ref": {"range": [S, E], "sample_rate": R, "s16le"|"f32le": SAMPLES},
//    "cut": {"range": [S, E], "sample_rate": R, "s16le"|"f32le": SAMPLES}}
//
// C is the channel; "unscaled" the stretch of unscaled time, in samples of
// the reference; each side's "range" where its excerpt lies in its file (the
// same stretch, or its image through the side's time-scale mapping); R the
// side's sample rate; SAMPLES the excerpt's samples in base64, little-endian:
// "s16le" 16-bit whole numbers n, each standing for the sample a 16-bit PCM
// file's n is read as (n times the float nearest 1/32767), when every sample
// is one (a 16-bit PCM file's are: half the size); "f32le" the 32-bit floats
// otherwise. Both are exact: the WAV files made from them hold the compared
// samples bit for bit. A range holds as many samples as SAMPLES decodes to.
#ifndef SONIVEX_SUITE_EXCERPT_DATA_H_
#define SONIVEX_SUITE_EXCERPT_DATA_H_

#include <cstdint>
#include <string>

#include "json_reader.h"
#include "sonivex/excerpt.h"
#include "sonivex/sample_range.h"
#include "sonivex/status.h"

namespace sonivex::suite {

/// The most samples per second a line may claim (a WAV header's byte rate
/// of 32-bit samples must fit its 32 bits).
inline constexpr uint32_t kMaxExcerptSampleRate = 0xFFFFFFFFu / 4;

/// What the page says of a row's excerpts: everything but the samples.
struct ExcerptPlace {
  uint16_t channel = 0;
  SampleRange unscaled;
  SampleRange ref_range;
  SampleRange cut_range;
  uint32_t ref_sample_rate = 0;
  uint32_t cut_sample_rate = 0;

  /// How long a side's excerpt plays, in seconds.
  double ref_seconds() const;
  double cut_seconds() const;
};

/// The excerpts read back: their place and the two WAV files the page plays
/// (excerpt_wav of each side's samples).
struct ExcerptFiles {
  ExcerptPlace place;
  std::string ref_wav;
  std::string cut_wav;
};

/// The excerpts member of `excerpts` (one JSON object, one line).
std::string excerpt_data_json(const Excerpts& excerpts);

/// Reads an excerpts member back. A member that is not of the form above is
/// a reported error ("suite.excerpts: ... is not of excerpts the suite
/// writes"; a side with both encodings, neither, or samples other than its
/// range holds is "ref.samples" or "cut.samples"); nothing is sized by a
/// number of the member, only by the text it holds.
Result<ExcerptFiles> read_excerpt_data(const JsonNode& excerpts);

}  // namespace sonivex::suite

#endif  // SONIVEX_SUITE_EXCERPT_DATA_H_
