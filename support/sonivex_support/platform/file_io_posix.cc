// The POSIX implementation of the platform interface (Linux, macOS, BSDs).
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <system_error>
#include <thread>
#include <utility>

#include "sonivex_support/platform/file_io.h"

namespace sonivex::platform {
namespace {

// A name with a NUL byte would be cut short by the system: no such file can
// be opened under it.
bool has_nul(const std::string& path) { return path.find('\0') != std::string::npos; }

// handle_ only ever receives an int returned by open(), so narrowing it back is exact.
int descriptor(intptr_t handle) { return static_cast<int>(handle); }

// handle is set only on success, so a failed open leaves the File as it was. O_CLOEXEC keeps the
// descriptor out of programs that this process executes. 0666 applies only with O_CREAT and is
// reduced by the umask.
int open_descriptor(intptr_t& handle, const std::string& path, int flags) {
  if (has_nul(path)) return EINVAL;
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
  if (fd < 0) return errno;
  handle = fd;
  return 0;
}

}  // namespace

File::~File() {
  if (is_open()) ::close(descriptor(handle_));
}

// The source is left closed, so only one object ever closes the descriptor.
File::File(File&& other) noexcept : handle_(std::exchange(other.handle_, kClosed)) {}

File& File::operator=(File&& other) noexcept {
  // Self-assignment is skipped, because closing first would close the very descriptor being kept.
  if (this != &other) {
    if (is_open()) ::close(descriptor(handle_));
    handle_ = std::exchange(other.handle_, kClosed);
  }
  return *this;
}

int File::open_for_reading(const std::string& path) {
  return open_descriptor(handle_, path, O_RDONLY);
}

int File::open_for_writing(const std::string& path) {
  return open_descriptor(handle_, path, O_WRONLY);
}

int File::create_new(const std::string& path) {
  return open_descriptor(handle_, path, O_WRONLY | O_CREAT | O_EXCL);
}

std::optional<uint64_t> File::regular_size() const {
  struct stat st {};
  // Any fstat failure, including one on a closed handle, reads the same as a file that is not
  // regular.
  if (::fstat(descriptor(handle_), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return static_cast<uint64_t>(st.st_size);
}

namespace {

int64_t nanoseconds(const struct timespec& t) {
  // Seconds are scaled to nanoseconds in 64 bits. For example, 2 s and 5 ns give 2000000005.
  return static_cast<int64_t>(t.tv_sec) * 1000000000 + static_cast<int64_t>(t.tv_nsec);
}

}  // namespace

int File::stamp(FileStamp& out) const {
  struct stat st {};
  if (::fstat(descriptor(handle_), &st) != 0) return errno;
  out.identity = FileIdentity{S_ISREG(st.st_mode), static_cast<uint64_t>(st.st_dev),
                              static_cast<uint64_t>(st.st_ino)};
  out.size = static_cast<uint64_t>(st.st_size);
#if defined(__APPLE__)
  // macOS names these timespec fields st_mtimespec and st_ctimespec; the other branch uses st_mtim
  // and st_ctim.
  out.modified = nanoseconds(st.st_mtimespec);
  out.changed = nanoseconds(st.st_ctimespec);
#else
  out.modified = nanoseconds(st.st_mtim);
  out.changed = nanoseconds(st.st_ctim);
#endif
  return 0;
}

// A read interrupted by a signal is retried. A short read is returned as it is, and a result of 0
// with got 0 means end of file.
int File::read(void* dst, size_t n, size_t& got) {
  got = 0;
  for (;;) {
    const ssize_t r = ::read(descriptor(handle_), dst, n);
    if (r >= 0) {
      got = static_cast<size_t>(r);
      return 0;
    }
    if (errno != EINTR) return errno;
  }
}

int File::seek(uint64_t offset) {
  if (::lseek(descriptor(handle_), static_cast<off_t>(offset), SEEK_SET) < 0) return errno;
  return 0;
}

int File::write_all(std::string_view bytes) {
  size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(descriptor(handle_), bytes.data() + written, bytes.size() - written);
    // On EINTR the same remaining slice is tried again. After a partial write, written advances
    // and the loop sends the rest.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    written += static_cast<size_t>(n);
  }
  return 0;
}

int File::sync() { return ::fsync(descriptor(handle_)) == 0 ? 0 : errno; }

int File::set_permissions(uint32_t mode) {
  return ::fchmod(descriptor(handle_), static_cast<mode_t>(mode)) == 0 ? 0 : errno;
}

int File::close() {
  if (!is_open()) return 0;
  // The handle is marked closed before close() runs, so even a failed close leaves the File closed
  // and the destructor does not close the descriptor again.
  return ::close(descriptor(std::exchange(handle_, kClosed))) == 0 ? 0 : errno;
}

int path_info(const std::string& path, PathInfo& info) {
  if (has_nul(path)) return EINVAL;
  struct stat st {};
  // stat follows symbolic links, so a link reports the kind and permissions of its target.
  if (::stat(path.c_str(), &st) != 0) return errno;
  info.kind = S_ISREG(st.st_mode)   ? PathInfo::Kind::kRegular
              : S_ISDIR(st.st_mode) ? PathInfo::Kind::kDirectory
                                    : PathInfo::Kind::kOther;
  // 07777 keeps the permission, set-id and sticky bits and drops the file-type bits.
  info.permissions = static_cast<uint32_t>(st.st_mode & 07777);
  // access() checks with the real user and group ids. Its failure is stored rather than returned,
  // because the path itself exists.
  info.write_error = ::access(path.c_str(), W_OK) == 0 ? 0 : errno;
  return 0;
}

std::string resolve_link(const std::string& path) {
  struct stat link {};
  // When the path is not a link, or does not exist, it is returned unchanged.
  if (has_nul(path) || ::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return path;
  char buffer[PATH_MAX];
  // realpath succeeds only when every link in the chain ends at an existing file.
  if (::realpath(path.c_str(), buffer) != nullptr) return buffer;
  // A link to a file not made yet: followed link by link, so that the file
  // is created where the link points and the link stays.
  std::string current = path;
  // At most 40 links are followed, so a loop of links ends by returning the original path.
  for (int hops = 0; hops < 40; ++hops) {
    if (::lstat(current.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return current;
    const ssize_t n = ::readlink(current.c_str(), buffer, sizeof buffer);
    // readlink adds no NUL terminator. A target that fills the buffer may be cut short, so it is
    // given up.
    if (n <= 0 || static_cast<size_t>(n) >= sizeof buffer) return path;
    std::string next(buffer, static_cast<size_t>(n));
    // A relative target is relative to the link's own directory, so the directory part of the
    // current path is put in front. A link named without a slash keeps the bare target.
    if (next.front() != '/') {
      const size_t slash = current.rfind('/');
      if (slash != std::string::npos) next = current.substr(0, slash + 1) + next;
    }
    current = std::move(next);
  }
  return path;
}

int replace_file(const std::string& from, const std::string& to) {
  // rename replaces an existing target in one step. Across file systems it fails with EXDEV.
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

void remove_file(const std::string& path) { ::unlink(path.c_str()); }

std::string_view path_separators() { return "/"; }

bool is_rooted(std::string_view path) { return !path.empty() && path.front() == '/'; }

uint64_t process_id() { return static_cast<uint64_t>(::getpid()); }

std::optional<FileIdentity> file_identity(const std::string& path) {
  struct stat st {};
  // This follows links like path_info does, so a link and its target give one identity.
  if (has_nul(path) || ::stat(path.c_str(), &st) != 0) return std::nullopt;
  return FileIdentity{S_ISREG(st.st_mode), static_cast<uint64_t>(st.st_dev),
                      static_cast<uint64_t>(st.st_ino)};
}

bool standard_error_is_terminal() { return ::isatty(STDERR_FILENO) == 1; }

bool prepare_standard_streams() {
  // POSIX streams pass bytes unchanged; only closed ones need filling.
  for (int fd = 0; fd <= 2; ++fd) {
    // F_GETFD fails with EBADF only when nothing is open on fd. Descriptors are checked in the
    // order 0, 1, 2, so the lowest free one is always the one being filled.
    if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      // open() returns the lowest free descriptor, which is `fd`.
      if (::open("/dev/null", O_RDONLY) != fd) return false;
    }
  }
  return true;
}

namespace {

// The handler is reset to the default before raising, so the signal ends the process instead of
// being caught or ignored. The _exit with 128 plus the number is reached only if raising did not
// end the process, and it gives the status a shell would report.
[[noreturn]] void end_by_signal(int signal_number) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  ::sigemptyset(&action.sa_mask);
  ::sigaction(signal_number, &action, nullptr);
  // Only this one signal is unblocked, so other stop requests that arrive meanwhile stay pending.
  sigset_t only;
  ::sigemptyset(&only);
  ::sigaddset(&only, signal_number);
  // Sent to this thread, which now lets it through: the default action
  // ends the whole process.
  ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(signal_number);
  ::_exit(128 + signal_number);
}

}  // namespace

bool handle_stop_requests(void (*on_stop)()) {
  sigset_t requests;
  ::sigemptyset(&requests);
  // A signal whose disposition is SIG_IGN is left out of the set, so it is neither blocked nor
  // waited for and stays ignored.
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction current {};
    if (::sigaction(signal_number, nullptr, &current) != 0) return false;
    if (current.sa_handler != SIG_IGN) ::sigaddset(&requests, signal_number);
  }
  // Blocked in this thread and so in every thread started after it: only
  // the waiting thread takes them, at a point where it may do anything.
  sigset_t previous;
  // The previous mask is kept so that it can be restored if the thread cannot start.
  if (::pthread_sigmask(SIG_BLOCK, &requests, &previous) != 0) return false;
  try {
    // requests and on_stop are captured by value, and the thread is detached and waits until a
    // request arrives.
    std::thread([requests, on_stop] {
      int signal_number = 0;
      // sigwait returns a nonzero error number when it fails, so the loop waits again until one of
      // the signals really arrives.
      while (::sigwait(&requests, &signal_number) != 0) {
      }
      // on_stop runs on this thread while the other threads keep running. The process then ends by
      // the signal that was received.
      on_stop();
      end_by_signal(signal_number);
    }).detach();
  } catch (const std::system_error&) {
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return false;
  }
  return true;
}

// With SIGPIPE ignored, write() fails with EPIPE, and write_all passes that back to its caller.
void report_broken_pipes_as_errors() { ::signal(SIGPIPE, SIG_IGN); }

// end_by_signal sets SIGPIPE back to its default before raising it, undoing
// report_broken_pipes_as_errors.
void end_by_broken_pipe() { end_by_signal(SIGPIPE); }

std::vector<std::string> utf8_arguments(int argc, char** argv) {
  // POSIX arguments are bytes; file names among them are used as they are.
  return std::vector<std::string>(argv, argv + argc);
}

}  // namespace sonivex::platform
