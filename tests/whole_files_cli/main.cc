// sonivex-cli with the whole-file comparison (every sample of both files in
// memory), the reference path: the end-to-end tests run every case through
// both programs and require the same bytes from each (support/run_program.h).
#include "cli/src/run.h"
#include "lib/reference/compare_whole_files.h"

int main(int argc, char** argv) {
  return sonivex::run_with(argc, argv, sonivex::compare_whole_files);
}
