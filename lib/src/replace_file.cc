#include "lib/src/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>

#include "lib/src/temporary_files.h"

namespace sonivex {
namespace {

// Unique within the process; the process id makes it unique among runs.
std::atomic<uint64_t> temporary_counter{0};

std::string directory_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string base_name_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A hidden name beside the target; the target's own name is shortened so
// that the temporary name fits where the target's name fits.
std::string temporary_name(const std::string& target) {
  std::string name;
  if (target.find('/') != std::string::npos) {
    const std::string directory = directory_of(target);
    if (directory != "/") name += directory;
    name += '/';
  }
  name += '.';
  name += base_name_of(target).substr(0, 64);
  name += ".tmp-";
  name += std::to_string(::getpid());
  name += '-';
  name += std::to_string(temporary_counter++);
  return name;
}

// The file a symbolic link names, so that the link stays a link.
std::string resolved(const std::string& path) {
  struct stat link {};
  if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return path;
  char buffer[PATH_MAX];
  if (::realpath(path.c_str(), buffer) == nullptr) return path;
  return buffer;
}

}  // namespace

ReplacementFile::ReplacementFile(std::string what, std::string path)
    : what_(std::move(what)), path_(std::move(path)) {}

ReplacementFile::~ReplacementFile() { discard(); }

Status ReplacementFile::begin() {
  struct stat info {};
  std::optional<mode_t> mode;
  if (::stat(path_.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) return fail(EISDIR);
    if (!S_ISREG(info.st_mode)) {
      // A terminal, a pipe, /dev/stdout: written as it is, nothing to replace.
      fd_ = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC);
      return fd_ < 0 ? fail(errno) : Status();
    }
    // A file the user may not write stays as it is, although its directory
    // would let a rename replace it.
    if (::access(path_.c_str(), W_OK) != 0) return fail(errno);
    mode = info.st_mode & 07777;
    target_ = resolved(path_);
  } else {
    if (errno != ENOENT) return fail(errno);
    if (path_.empty()) return fail(ENOENT);
    if (path_.back() == '/') return fail(EISDIR);
    target_ = path_;
  }
  for (;;) {
    temporary_ = temporary_name(target_);
    // Listed before it exists, so that a fatal stop on another thread in
    // between cannot leave it behind.
    register_temporary_file(temporary_);
    // 0666 less the process's file-creation mask, as for any new file.
    fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ >= 0) break;
    const int error = errno;
    forget_temporary_file(temporary_);
    temporary_.clear();
    if (error != EEXIST) return fail(error);
  }
  if (mode && ::fchmod(fd_, *mode) != 0) return fail(errno);
  return Status();
}

Status ReplacementFile::write(std::string_view bytes) {
  if (fd_ < 0) return Status::invariant("assertion failed: replacement file is open");
  size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd_, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(errno);
    written += static_cast<size_t>(n);
  }
  return Status();
}

Status ReplacementFile::commit() {
  if (fd_ < 0) return Status::invariant("assertion failed: replacement file is open");
  // Flushed to the disk first: a rename that outlives a crash must not
  // point at content that did not.
  if (!temporary_.empty() && ::fsync(fd_) != 0) return fail(errno);
  const int fd = std::exchange(fd_, -1);
  if (::close(fd) != 0) return fail(errno);
  if (temporary_.empty()) return Status();
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) return fail(errno);
  forget_temporary_file(temporary_);
  temporary_.clear();
  return Status();
}

Status ReplacementFile::fail(int error) {
  discard();
  return Status::fatal("failed to write " + what_ + " \"" + path_ + "\": " + std::strerror(error));
}

void ReplacementFile::discard() {
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
  if (temporary_.empty()) return;
  ::unlink(temporary_.c_str());
  forget_temporary_file(temporary_);
  temporary_.clear();
}

}  // namespace sonivex
