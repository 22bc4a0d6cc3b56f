#include "src/run.h"

#include <cstdio>
#include <string>

#include "src/wav.h"

namespace sonivex {

int run(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: sonivex-cli <REF_WAV_FILENAME> <CUT_WAV_FILENAME>\n", stderr);
    return 2;
  }
  WavData ref = WavData::read(argv[1]);
  WavData cut = WavData::read(argv[2]);
  (void)ref;
  (void)cut;
  return 0;
}

}  // namespace sonivex
