#include "cli/src/fatal_stop.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "lib/src/temporary_files.h"

namespace sonivex {

void fatal_stop(std::string_view message) {
  // An output file half written stays unseen: its temporary file goes.
  remove_temporary_files();
  std::cout.flush();
  std::fflush(stdout);
  std::string line(message);
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
  std::_Exit(kFatalExitStatus);
}

}  // namespace sonivex
