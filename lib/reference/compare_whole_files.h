// The whole-file comparison: both files read whole into memory, every sample
// as a 32-bit float, each channel's whole loudness matrix, then the MLD and
// the statistics. It is the straightforward path the tests hold the
// library's streamed comparison to (every result, failure and failure text
// the same, for every block size and channel group), and the comparison of
// sonivex-cli-whole-files, the program every end-to-end run is repeated
// with. Never part of the product.
#ifndef SONIVEX_LIB_REFERENCE_COMPARE_WHOLE_FILES_H_
#define SONIVEX_LIB_REFERENCE_COMPARE_WHOLE_FILES_H_

#include "sonivex/compare.h"
#include "sonivex/status.h"

namespace sonivex {

/// compare_files, reading both files whole first.
Result<Comparison> compare_whole_files(const CompareOptions& options);

}  // namespace sonivex

#endif  // SONIVEX_LIB_REFERENCE_COMPARE_WHOLE_FILES_H_
