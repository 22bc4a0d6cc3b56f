/*
 * Every write to standard output is checked, so a closed or full stdout ends the run with a fatal
 * stop that names the system error instead of passing silently.
 */
#include "output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "fatal_stop.h"
#include "sonivex_support/platform/file_io.h"

namespace sonivex {

namespace {

[[noreturn]] void fail_stdout(int error) {
  fatal_stop(std::string("failed to write to standard output: ") + std::strerror(error));
}

}  // namespace

void guard_standard_streams() {
  if (!platform::prepare_standard_streams()) fatal_stop("cannot reserve closed standard stream");
}

void write_stdout(std::string_view text) {
  if (text.empty()) return;
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) fail_stdout(errno);
}

void finish_stdout() {
  // A buffered write can fail only when flushed, so the stream's error flag is checked as well; a
  // failure that leaves errno at zero is reported as EIO.
  errno = 0;
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) fail_stdout(errno ? errno : EIO);
}

}  // namespace sonivex
