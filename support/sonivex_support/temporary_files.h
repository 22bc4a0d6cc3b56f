// The temporary files a run has created and not yet renamed or removed, so
// that a fatal stop, which ends the process at once without unwinding, does
// not leave them behind. Thread-safe.
#ifndef SONIVEX_LIB_TEMPORARY_FILES_H_
#define SONIVEX_LIB_TEMPORARY_FILES_H_

#include <string>

namespace sonivex {

/// Adds `path` to the files removed by remove_temporary_files().
void register_temporary_file(const std::string& path);

/// Takes `path` off the list (it was renamed or removed by its owner).
void forget_temporary_file(const std::string& path);

/// Removes every listed file and empties the list. Called by the fatal stop.
void remove_temporary_files();

}  // namespace sonivex

#endif  // SONIVEX_LIB_TEMPORARY_FILES_H_
