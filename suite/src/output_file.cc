#include "output_file.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <system_error>

#include "sonivex_support/platform/fs_path.h"
#include "sonivex_support/quote.h"

namespace sonivex::suite {

namespace {

// A name no other writer of the same target picks: a process-wide counter
// and a random number (several processes may write into one folder).
std::string temp_name_for(const std::string& path) {
  static std::atomic<unsigned> counter{0};
  static const uint64_t process_tag = [] {
    std::random_device device;
    return (uint64_t{device()} << 32) ^ device() ^
           static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  }();
  const std::filesystem::path target = platform::fs_path(path);
  char tag[48];
  std::snprintf(tag, sizeof tag, ".%016llx.%u.tmp", static_cast<unsigned long long>(process_tag),
                counter++);
  std::string name = ".";
  name.append(platform::utf8_name(target.filename())).append(tag);
  return platform::utf8_name(target.parent_path() / platform::fs_path(name));
}

std::string errno_text() { return std::generic_category().message(errno); }

}  // namespace

OutputFile::OutputFile(std::string path) : path_(std::move(path)) {}

OutputFile::~OutputFile() {
  if (temp_path_.empty() || committed_) return;
  if (stream_.is_open()) stream_.close();
  std::error_code ignored;
  std::filesystem::remove(platform::fs_path(temp_path_), ignored);
}

Status OutputFile::failure(const std::string& reason) const {
  return Status::fatal("cannot write " + quote(path_) + ": " + reason);
}

Status OutputFile::open() {
  temp_path_ = temp_name_for(path_);
  errno = 0;
  stream_.open(platform::fs_path(temp_path_), std::ios::binary | std::ios::trunc);
  if (!stream_) {
    const std::string reason = errno != 0 ? errno_text() : "cannot create a file beside it";
    temp_path_.clear();
    return failure(reason);
  }
  return Status();
}

Status OutputFile::append(std::string_view text) {
  errno = 0;
  stream_.write(text.data(), static_cast<std::streamsize>(text.size()));
  if (!stream_) return failure(errno != 0 ? errno_text() : "write failed");
  return Status();
}

Status OutputFile::commit() {
  errno = 0;
  stream_.close();
  if (stream_.fail()) return failure(errno != 0 ? errno_text() : "write failed");
  std::error_code error;
  std::filesystem::rename(platform::fs_path(temp_path_), platform::fs_path(path_), error);
  if (error) return failure(error.message());
  committed_ = true;
  return Status();
}

Status write_file_whole(const std::string& path, std::string_view content) {
  OutputFile file(path);
  if (Status status = file.open(); !status.ok()) return status;
  if (Status status = file.append(content); !status.ok()) return status;
  return file.commit();
}

}  // namespace sonivex::suite
