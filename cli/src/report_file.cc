#include "cli/src/report_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "cli/src/fatal_stop.h"

namespace sonivex {

ReportFile::ReportFile(std::string what, std::string path)
    : what_(std::move(what)), path_(std::move(path)) {
  // 0666 less the process's file-creation mask, as for any new file.
  fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd_ < 0) fail(errno);
}

ReportFile::~ReportFile() {
  if (fd_ >= 0) ::close(fd_);
}

void ReportFile::write_and_close(std::string_view content) {
  stop_unless(fd_ >= 0, "assertion failed: report file is open");
  struct stat info {};
  if (::fstat(fd_, &info) != 0) fail(errno);
  // Pipes and terminals (/dev/stdout, a FIFO) have no content to replace.
  if (S_ISREG(info.st_mode) && ::ftruncate(fd_, 0) != 0) fail(errno);
  size_t written = 0;
  while (written < content.size()) {
    const ssize_t n = ::write(fd_, content.data() + written, content.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fail(errno);
    written += static_cast<size_t>(n);
  }
  const int fd = std::exchange(fd_, -1);
  if (::close(fd) != 0) fail(errno);
}

void ReportFile::fail(int error) {
  fatal_stop("failed to write " + what_ + " \"" + path_ + "\": " + std::strerror(error));
}

}  // namespace sonivex
