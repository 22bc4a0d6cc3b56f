#include "run.h"

int main(int argc, char** argv) { return sonivex::run(argc, argv); }
