// The operating system behind one small interface: input and output files
// with UTF-8 names, what a path names, the standard streams and the command
// line. The build compiles one implementation: file_io_posix.cc (Linux,
// macOS, other POSIX systems) or file_io_win32.cc (Windows, with the
// wide-character API, names converted from and to UTF-8). Nothing else in the
// project includes a system header or tests which system it is on.
//
// Failures are errno values (Windows errors are mapped to the nearest one),
// so that a message made with std::strerror reads the same everywhere:
// "No such file or directory", "Permission denied", "Is a directory".
#ifndef SONIVEX_LIB_PLATFORM_FILE_IO_H_
#define SONIVEX_LIB_PLATFORM_FILE_IO_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sonivex::platform {

struct FileStamp;

/// An open file, closed by the destructor. Each call returns 0 or an errno
/// value; interrupted calls are retried.
class File {
 public:
  File() = default;
  ~File();
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  bool is_open() const { return handle_ != kClosed; }

  /// Opens an existing file for reading.
  int open_for_reading(const std::string& path);
  /// Opens an existing file for writing at its start, without truncating or
  /// creating it: for targets that are not regular files (a terminal, a
  /// pipe, a device).
  int open_for_writing(const std::string& path);
  /// Creates a file that does not exist yet (EEXIST when it does), with the
  /// permissions a new file gets (0666 less the file-creation mask).
  int create_new(const std::string& path);

  /// The size of a regular file; nothing for other files (pipes, devices).
  std::optional<uint64_t> regular_size() const;
  /// What tells this version of the open file from a later one.
  int stamp(FileStamp& out) const;

  /// Reads up to `n` bytes into `dst`; `got` is 0 at the end of the file.
  int read(void* dst, size_t n, size_t& got);
  /// Moves the read position to `offset` bytes from the start.
  int seek(uint64_t offset);
  /// Writes all of `bytes`, retrying partial writes.
  int write_all(std::string_view bytes);
  /// Flushes what was written to the storage device.
  int sync();
  /// Gives the file the permission bits `mode` (POSIX systems; elsewhere
  /// nothing happens).
  int set_permissions(uint32_t mode);
  /// Closes the file, telling a failure of the close itself.
  int close();

 private:
  static constexpr intptr_t kClosed = -1;
  intptr_t handle_ = kClosed;  // a file descriptor, or a Windows HANDLE
};

/// What a path names, following symbolic links.
struct PathInfo {
  enum class Kind { kRegular, kDirectory, kOther };
  Kind kind = Kind::kOther;
  uint32_t permissions = 0;  // POSIX permission bits; 0 on Windows
  int write_error = 0;       // 0 when the user may write the file itself, else why not
};

/// Fills `info` for an existing path; ENOENT when nothing is there.
int path_info(const std::string& path, PathInfo& info);

/// The file a symbolic link names (so that replacing it keeps the link a
/// link); the path itself when it is no link or cannot be resolved.
std::string resolve_link(const std::string& path);

/// Renames `from` over `to`, replacing an existing `to` in one step.
int replace_file(const std::string& from, const std::string& to);

/// Removes a file; a failure is ignored (it is called on the way out).
void remove_file(const std::string& path);

/// The directory separators of this system's paths: "/", on Windows "/\\".
std::string_view path_separators();

/// Whether `path` starts from a root rather than from the working folder:
/// it begins with "/", on Windows also with "\\" or a drive ("C:\\x", "C:x",
/// "\\\\server\\share"). A file that a manifest names without one is looked
/// for beside the manifest.
bool is_rooted(std::string_view path);

/// The running process's id, to make temporary names unique among runs.
uint64_t process_id();

/// The identity of an existing file: equal identities are the same file,
/// whatever the names. Nothing when the path names no file.
struct FileIdentity {
  bool regular = false;
  uint64_t device = 0;  // device number; the volume serial number on Windows
  uint64_t file = 0;    // inode number; the file index on Windows
  bool operator==(const FileIdentity&) const = default;
};
std::optional<FileIdentity> file_identity(const std::string& path);

/// One version of a file: which file it is, its size, and when its content
/// and its inode last changed. Two stamps of an open file that differ mean
/// it was written to in between; a name whose identity differs from an
/// open file's names another file now (one renamed over it).
struct FileStamp {
  FileIdentity identity;
  uint64_t size = 0;
  int64_t modified = 0;  // content: nanoseconds (100-ns ticks on Windows)
  int64_t changed = 0;   // inode: nanoseconds on POSIX systems; 0 on Windows
  bool operator==(const FileStamp&) const = default;
};

/// Whether standard error is a terminal (the progress line is shown there).
bool standard_error_is_terminal();

/// Prepares standard input, output and error: bytes pass unchanged ("\n"
/// stays "\n", no text-mode translation), and a closed stream is filled with
/// the null device opened read-only, so no file opened later takes its
/// place and receives the report, and writes to it still fail. False when a
/// closed stream cannot be filled.
bool prepare_standard_streams();

/// Takes requests to stop (SIGINT, SIGTERM and SIGHUP; on Windows Ctrl+C,
/// Ctrl+Break and the console closing) on a thread of its own, which calls
/// `on_stop` and then ends the process as the request would have ended it:
/// by the same signal, so that a shell reports 128 + its number (130, 143,
/// 129); on Windows with exit status 130. A signal ignored when the program
/// started (nohup, a background job) stays ignored. Called before any other
/// thread starts (the threads started later inherit the blocked signals).
/// False when it cannot be set up.
bool handle_stop_requests(void (*on_stop)());

/// Writing to a pipe whose reader has gone fails with EPIPE instead of
/// ending the process at once, so that the program can clean up first.
void report_broken_pipes_as_errors();

/// Ends the process as a write to a pipe without a reader ends it by
/// default: by SIGPIPE (a shell reports 141); on Windows exit status 141.
[[noreturn]] void end_by_broken_pipe();

/// The command-line arguments in UTF-8 (on Windows from the wide-character
/// command line, whatever the code page), argv[0] included.
std::vector<std::string> utf8_arguments(int argc, char** argv);

}  // namespace sonivex::platform

#endif  // SONIVEX_LIB_PLATFORM_FILE_IO_H_
