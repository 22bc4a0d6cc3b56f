// The bytes of each input file of a comparison as the comparison reads them,
// for callers that record what they compared (a content digest of each
// file) without reading the files a second time.
#ifndef SONIVEX_INPUT_OBSERVER_H_
#define SONIVEX_INPUT_OBSERVER_H_

#include <cstdint>
#include <span>

#include "sonivex/input_file.h"

namespace sonivex {

/// Told the bytes of each input file of compare_files, on the thread that
/// called it: for each file, bytes() in file order from the first byte, each
/// byte once whatever the passes over it, and end() once the last byte of
/// the file has been told. A file that could not be read to its end (it
/// cannot be opened, a read fails, the comparison stops on a fault of the
/// file itself) gets no end(). Bytes the comparison does not need (chunks it
/// skips, what follows the samples) are read for the observer only, once.
/// A trace, read whole, is told at once when it has been read.
class InputObserver {
 public:
  virtual ~InputObserver() = default;

  /// The next bytes of `file`. The span lives until the call returns.
  virtual void bytes(InputFile file, std::span<const uint8_t> bytes) = 0;

  /// Every byte of `file` has been told.
  virtual void end(InputFile file) = 0;
};

}  // namespace sonivex

#endif  // SONIVEX_INPUT_OBSERVER_H_
