// The temporary files a run has created and not yet renamed or removed, so
// that a fatal stop, which ends the process at once without unwinding, does
// not leave them behind. Thread-safe.
#ifndef SONIVEX_LIB_TEMPORARY_FILES_H_
#define SONIVEX_LIB_TEMPORARY_FILES_H_

#include <functional>
#include <string>

namespace sonivex {

/// Adds `path` to the files removed by remove_temporary_files().
void register_temporary_file(const std::string& path);

/// Takes `path` off the list (it was renamed or removed by its owner).
void forget_temporary_file(const std::string& path);

/// Removes every listed file and empties the list. Called by the fatal stop.
void remove_temporary_files();

/// Creates the temporary file `path` with `create` (0 or an errno value)
/// and lists it, both under the list's lock, so that a stop on another
/// thread either finds it listed or comes before it exists.
int create_temporary_file(const std::string& path, const std::function<int()>& create);

/// Removes every listed file and keeps the list locked for good, so that no
/// other thread creates one more: for a process about to end at a stop
/// request (a signal), which no other thread outlives.
void remove_temporary_files_for_good();

}  // namespace sonivex

#endif  // SONIVEX_LIB_TEMPORARY_FILES_H_
