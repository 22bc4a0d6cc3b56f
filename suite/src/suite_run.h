// sonivex-suite: reads its command line, runs the rows (or merges shards)
// and writes the outputs; returns the exit status.
#ifndef SONIVEX_SUITE_SUITE_RUN_H_
#define SONIVEX_SUITE_SUITE_RUN_H_

namespace sonivex::suite {

int run_suite(int argc, char** argv);

}  // namespace sonivex::suite

#endif  // SONIVEX_SUITE_SUITE_RUN_H_
