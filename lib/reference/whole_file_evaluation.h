// The whole-file evaluation of a set-up comparison, the reference that the
// tests hold the streamed evaluation to: both files split into channels in
// memory, each channel's whole loudness matrix, its MLD, then the
// statistics. Never part of the product: the library evaluates in blocks
// (lib/src/stream_evaluation.h).
#ifndef SONIVEX_LIB_REFERENCE_WHOLE_FILE_EVALUATION_H_
#define SONIVEX_LIB_REFERENCE_WHOLE_FILE_EVALUATION_H_

#include "lib/src/evaluation.h"
#include "lib/src/wav.h"
#include "lib/src/wav_diff.h"
#include "sonivex/status.h"

namespace sonivex {

/// Splits both files into their channels (taking the samples over: the
/// interleaved buffers are released before the loudness model runs, so a
/// run holds every sample once), builds one ChannelDiff per channel index,
/// evaluates their MLD in channel order (each may add ignored regions), checks
/// that all channels of a side agree on both lengths, then computes every
/// pair's statistics against the final ignored regions.
///
/// With `jobs` above 1, the loudness matrices of all channels and sides are
/// computed first, on up to `jobs` threads (channel 0 ref, channel 0 cut,
/// channel 1 ref, ...), then the MLD evaluations run in channel order. A
/// failure is the one the lowest step would have given on one thread.
Result<Evaluation> evaluate(const ComparisonSetup& setup, WavData ref, WavData cut,
                            const EvaluationOptions& options);

}  // namespace sonivex

#endif  // SONIVEX_LIB_REFERENCE_WHOLE_FILE_EVALUATION_H_
