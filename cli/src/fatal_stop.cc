#include "cli/src/fatal_stop.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

namespace sonivex {

void fatal_stop(std::string_view message) {
  std::cout.flush();
  std::fflush(stdout);
  std::string line(message);
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
  std::_Exit(kFatalExitStatus);
}

}  // namespace sonivex
