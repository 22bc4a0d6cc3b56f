/*
 * Ends the process on an unrecoverable error. An optional hook runs first, then temporary output
 * files are removed, standard output is flushed, and the message plus a newline goes to standard
 * error before std::_Exit with kFatalExitStatus.
 */
#include "fatal_stop.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <utility>

#include "sonivex_support/temporary_files.h"

namespace sonivex {

namespace {

std::function<void(std::string_view)>& fatal_stop_hook() {
  static std::function<void(std::string_view)> hook;
  return hook;
}

}  // namespace

void set_fatal_stop_hook(std::function<void(std::string_view)> hook) {
  fatal_stop_hook() = std::move(hook);
}

void fatal_stop(std::string_view message) {
  // std::exchange clears the hook before calling it, so a fatal_stop reached from inside the hook
  // skips it instead of recursing.
  if (std::function<void(std::string_view)> hook = std::exchange(fatal_stop_hook(), nullptr)) {
    hook(message);
  }
  // An output file half written stays unseen: its temporary file goes.
  remove_temporary_files();
  std::cout.flush();
  std::fflush(stdout);
  std::string line(message);
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
  // std::_Exit runs no atexit handlers or static destructors, which is why both streams are
  // flushed above.
  std::_Exit(kFatalExitStatus);
}

}  // namespace sonivex
