// Reading the excerpts of a finished comparison (sonivex/excerpt.h): where
// they lie, then their samples in one more pass over each file, in blocks.
#ifndef SONIVEX_LIB_EXCERPT_READER_H_
#define SONIVEX_LIB_EXCERPT_READER_H_

#include <cstddef>

#include "sonivex/comparison_detail.h"
#include "lib/src/wav.h"
#include "sonivex/excerpt.h"
#include "sonivex/report.h"
#include "sonivex/status.h"

namespace sonivex {

/// Where the excerpts of files that differ lie (`report` with each
/// channel's MLD), samples not yet read. `ref_frames` and `cut_frames` are
/// the files' lengths.
Excerpts place_excerpts(const Report& report, const ComparisonDetail& detail,
                        uint64_t ref_frames, uint64_t cut_frames);

/// Reads the placed excerpts' samples from both files (a new pass of each).
Status read_excerpts(WavBlockReader& ref, WavBlockReader& cut, size_t block_frames,
                     Excerpts& excerpts);

/// Takes the placed excerpts' samples from both files' samples in memory
/// (interleaved, as WavData holds them).
void take_excerpts(const WavData& ref, const WavData& cut, Excerpts& excerpts);

}  // namespace sonivex

#endif  // SONIVEX_LIB_EXCERPT_READER_H_
