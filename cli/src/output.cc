#include "cli/src/output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "cli/src/fatal_stop.h"

namespace sonivex {

namespace {

[[noreturn]] void fail_stdout(int error) {
  fatal_stop(std::string("failed to write to standard output: ") + std::strerror(error));
}

}  // namespace

void guard_standard_streams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      // open() returns the lowest free descriptor, which is `fd`.
      if (open("/dev/null", O_RDONLY) != fd) fatal_stop("cannot reserve closed standard stream");
    }
  }
}

void write_stdout(std::string_view text) {
  if (text.empty()) return;
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) fail_stdout(errno);
}

void finish_stdout() {
  errno = 0;
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) fail_stdout(errno ? errno : EIO);
}

}  // namespace sonivex
