// compare_files with its block size and channel groups chosen, for the
// tests (compare_files uses kDefaultBlockFrames and kChannelsPerGroup). The
// tests hold every choice to the whole-file reference
// (lib/reference/compare_whole_files.h): every result, failure and failure
// text the same.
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

}  // namespace sonivex

#endif  // SONIVEX_LIB_COMPARE_PATHS_H_
