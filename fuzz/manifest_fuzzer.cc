// libFuzzer target: the sonivex-suite manifest reader.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_inputs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A refused input is no finding: its failure was checked to carry a message.
  (void)sonivex::fuzz::run_manifest_input({data, size});
  return 0;
}
