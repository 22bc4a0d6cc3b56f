// The two ways compare_files can read the files, for the tests: in blocks of
// a chosen size (compare_files uses kDefaultBlockFrames), and whole into
// memory, every sample as a 32-bit float, as compare_samples compares samples
// already in memory. The whole-file path is the reference that the tests
// hold the blocks to: every result, failure and failure text the same.
#ifndef SONIVEX_LIB_COMPARE_PATHS_H_
#define SONIVEX_LIB_COMPARE_PATHS_H_

#include <cstddef>
#include <cstdint>

#include "lib/src/stream_evaluation.h"
#include "sonivex/compare.h"
#include "sonivex/status.h"

namespace sonivex {

/// Frames per block of compare_files: 0.68 s at 48 kHz; the blocks of 16
/// channels on both sides take about 13 MB.
inline constexpr size_t kDefaultBlockFrames = 32768;

/// compare_files with blocks of `block_frames` frames (at least 1), the
/// loudness of `channels_per_group` channels computed in one pass over the
/// files (at least 1).
Result<Comparison> compare_files_in_blocks(const CompareOptions& options, size_t block_frames,
                                           uint16_t channels_per_group = kChannelsPerGroup);

/// compare_files, reading both files whole first.
Result<Comparison> compare_whole_files(const CompareOptions& options);

}  // namespace sonivex

#endif  // SONIVEX_LIB_COMPARE_PATHS_H_
