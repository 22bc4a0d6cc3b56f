/*
 * Keeps one process-wide list of temporary file paths under a mutex, so that a stop can delete
 * whatever is still listed. Owners list a file as they create it and take it off once they have
 * renamed or removed it. The two removal calls delete every listed file; the second leaves the
 * mutex held.
 */
#include "sonivex_support/temporary_files.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "sonivex_support/platform/file_io.h"

namespace sonivex {
namespace {

struct Registry {
  std::mutex mutex;
  std::vector<std::string> paths;
};

// Never destroyed: a fatal stop on another thread may still use it while
// the process exits.
Registry& registry() {
  static Registry* instance = new Registry;
  return *instance;
}

}  // namespace

void register_temporary_file(const std::string& path) {
  Registry& r = registry();
  const std::lock_guard lock(r.mutex);
  r.paths.push_back(path);
}

void forget_temporary_file(const std::string& path) {
  Registry& r = registry();
  const std::lock_guard lock(r.mutex);
  // Only the first matching entry is erased, so a path listed twice stays listed once.
  const auto it = std::find(r.paths.begin(), r.paths.end(), path);
  if (it != r.paths.end()) r.paths.erase(it);
}

void remove_temporary_files() {
  Registry& r = registry();
  const std::lock_guard lock(r.mutex);
  for (const std::string& path : r.paths) platform::remove_file(path);
  r.paths.clear();
}

int create_temporary_file(const std::string& path, const std::function<int()>& create) {
  Registry& r = registry();
  const std::lock_guard lock(r.mutex);
  // create() runs under the lock, so no removal can run between making the file and listing it; a
  // failed create lists nothing.
  const int error = create();
  if (error == 0) r.paths.push_back(path);
  return error;
}

void remove_temporary_files_for_good() {
  Registry& r = registry();
  r.mutex.lock();  // never unlocked: the process ends
  for (const std::string& path : r.paths) platform::remove_file(path);
  r.paths.clear();
}

}  // namespace sonivex
