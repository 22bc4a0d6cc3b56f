// The input files of a comparison, named by their role.
#ifndef SONIVEX_INPUT_FILE_H_
#define SONIVEX_INPUT_FILE_H_

#include <cstdint>

namespace sonivex {

/// The WAV file of each side, and the traces that map a side's time.
enum class InputFile : uint8_t { kRefWav, kCutWav, kRefJbmTrace, kCutJbmTrace, kTsmTrace };

/// Whether the file belongs to the reference side (else to the side under
/// test).
constexpr bool is_ref_side(InputFile file) {
  return file == InputFile::kRefWav || file == InputFile::kRefJbmTrace;
}

}  // namespace sonivex

#endif  // SONIVEX_INPUT_FILE_H_
