#include "lib/src/fatal.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>

#include "lib/src/temporary_files.h"

namespace sonivex {

void fatal(std::string_view message) {
#ifdef SONIVEX_FUZZING
  throw FatalStop{std::string(message)};
#else
  // Loudness matrices may be computed on several threads: the first stop
  // writes its message and ends the process; any other waits here for that.
  static std::mutex stopping;
  stopping.lock();
  // An output file half written stays unseen: its temporary file goes.
  remove_temporary_files();
  std::cout.flush();
  std::fflush(stdout);
  std::string line(message);
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
  std::_Exit(kFatalExitStatus);
#endif
}

void fatal_not_equal(std::string_view message, std::string_view left, std::string_view right) {
  std::string text = "assertion `left == right` failed";
  if (!message.empty()) {
    text += ": ";
    text += message;
  }
  text += "\n  left: ";
  text += left;
  text += "\n right: ";
  text += right;
  fatal(text);
}

}  // namespace sonivex
