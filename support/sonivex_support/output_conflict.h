// Whether a file a run writes is one of the files it reads, or one it writes
// already: a slip of the command line would otherwise replace a WAV file, a
// trace, a manifest or a shard with a report. Looked up in the file system:
// the same file under another name or through a link is the same file. Both
// programs check their outputs with this before they read or write anything.
#ifndef SONIVEX_LIB_OUTPUT_CONFLICT_H_
#define SONIVEX_LIB_OUTPUT_CONFLICT_H_

#include <cstddef>
#include <optional>
#include <span>
#include <string>

namespace sonivex {

/// A file a run names: how its messages name it, and its path as given.
struct NamedFile {
  std::string argument;
  std::string path;
};

/// The first output that is an input or an earlier output: its index in
/// `outputs`, and the index of the input (or else of the earlier output) it
/// is. Inputs are looked at before earlier outputs, each list in order.
struct OutputConflict {
  size_t output = 0;
  std::optional<size_t> input;
  std::optional<size_t> earlier_output;
};

/// Two names are one file when both exist as the same regular file (device
/// and inode), or when neither exists yet and both resolve to the same
/// absolute path. Existing files that are not regular (a terminal,
/// /dev/null, a pipe) are never replaced and never conflict. Takes time
/// linear in the number of files.
std::optional<OutputConflict> find_output_conflict(std::span<const NamedFile> inputs,
                                                   std::span<const NamedFile> outputs);

}  // namespace sonivex

#endif  // SONIVEX_LIB_OUTPUT_CONFLICT_H_
