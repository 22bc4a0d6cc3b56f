// The comparison with both files read whole into memory, every sample as a
// 32-bit float, as compare_samples compares samples already in memory. The
// reference that the tests hold compare_files (which reads the files in
// blocks) to: every result, failure and failure text the same.
#ifndef SONIVEX_LIB_WHOLE_FILE_COMPARE_H_
#define SONIVEX_LIB_WHOLE_FILE_COMPARE_H_

#include "sonivex/compare.h"
#include "sonivex/status.h"

namespace sonivex {

/// compare_files, reading both files whole first.
Result<Comparison> compare_whole_files(const CompareOptions& options);

}  // namespace sonivex

#endif  // SONIVEX_LIB_WHOLE_FILE_COMPARE_H_
