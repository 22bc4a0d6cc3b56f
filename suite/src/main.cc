/*
 * Runs the suite on the arguments and returns its result as the exit status.
 */
#include "suite_run.h"

int main(int argc, char** argv) { return sonivex::suite::run_suite(argc, argv); }
