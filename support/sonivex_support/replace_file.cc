#include "sonivex_support/replace_file.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>

#include "sonivex_support/platform/file_io.h"
#include "sonivex_support/temporary_files.h"

namespace sonivex {
namespace {

// Unique within the process; the process id makes it unique among runs.
std::atomic<uint64_t> temporary_counter{0};

std::string directory_of(const std::string& path) {
  const size_t slash = path.find_last_of(platform::path_separators());
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string base_name_of(const std::string& path) {
  const size_t slash = path.find_last_of(platform::path_separators());
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A hidden name beside the target; the target's own name is shortened so
// that the temporary name fits where the target's name fits.
std::string temporary_name(const std::string& target) {
  std::string name;
  const size_t slash = target.find_last_of(platform::path_separators());
  if (slash != std::string::npos) {
    const std::string directory = directory_of(target);
    if (directory != "/") name += directory;
    name += target[slash];
  }
  name += '.';
  name += base_name_of(target).substr(0, 64);
  name += ".tmp-";
  name += std::to_string(platform::process_id());
  name += '-';
  name += std::to_string(temporary_counter++);
  return name;
}

}  // namespace

ReplacementFile::ReplacementFile(std::string what, std::string path)
    : what_(std::move(what)), path_(std::move(path)) {}

ReplacementFile::~ReplacementFile() { discard(); }

Status ReplacementFile::begin() {
  platform::PathInfo info;
  std::optional<uint32_t> permissions;
  if (const int error = platform::path_info(path_, info); error == 0) {
    if (info.kind == platform::PathInfo::Kind::kDirectory) return fail(EISDIR);
    if (info.kind != platform::PathInfo::Kind::kRegular) {
      // A terminal, a FIFO, a device, /dev/stdout: written as it is, never
      // renamed over (as root a rename would replace a device node).
      const int open_error = file_.open_for_writing(path_);
      return open_error != 0 ? fail(open_error) : Status();
    }
    // A file the user may not write stays as it is, although its directory
    // would let a rename replace it.
    if (info.write_error != 0) return fail(info.write_error);
    permissions = info.permissions;
    // The file a symbolic link names, so that the link stays a link.
    target_ = platform::resolve_link(path_);
  } else {
    if (error != ENOENT) return fail(error);
    if (path_.empty()) return fail(ENOENT);
    if (platform::path_separators().find(path_.back()) != std::string_view::npos) {
      return fail(EISDIR);
    }
    // A link to a file not made yet: the file is made where it points.
    target_ = platform::resolve_link(path_);
  }
  for (;;) {
    temporary_ = temporary_name(target_);
    // Created and listed in one step, so that a fatal stop or a signal on
    // another thread cannot leave it behind. 0666 less the process's
    // file-creation mask, as for any new file.
    const int error =
        create_temporary_file(temporary_, [this] { return file_.create_new(temporary_); });
    if (error == 0) break;
    temporary_.clear();
    if (error != EEXIST) return fail(error);
  }
  if (permissions) {
    if (const int error = file_.set_permissions(*permissions); error != 0) return fail(error);
  }
  return Status();
}

Status ReplacementFile::write(std::string_view bytes) {
  if (!file_.is_open()) return Status::invariant("assertion failed: replacement file is open");
  const int error = file_.write_all(bytes);
  return error != 0 ? fail(error) : Status();
}

Status ReplacementFile::commit() {
  if (!file_.is_open()) return Status::invariant("assertion failed: replacement file is open");
  // Flushed to the disk first: a rename that outlives a crash must not
  // point at content that did not.
  if (!temporary_.empty()) {
    if (const int error = file_.sync(); error != 0) return fail(error);
  }
  if (const int error = file_.close(); error != 0) return fail(error);
  if (temporary_.empty()) return Status();
  if (const int error = platform::replace_file(temporary_, target_); error != 0) return fail(error);
  forget_temporary_file(temporary_);
  temporary_.clear();
  return Status();
}

Status ReplacementFile::fail(int error) {
  discard();
  return Status::fatal("failed to write " + what_ + " \"" + path_ + "\": " + std::strerror(error));
}

void ReplacementFile::discard() {
  file_.close();
  if (temporary_.empty()) return;
  platform::remove_file(temporary_);
  forget_temporary_file(temporary_);
  temporary_.clear();
}

}  // namespace sonivex
