/*
 * Constructs OutputFile and writes a whole content through open, append and commit, returning the
 * first failing status.
 */
#include "output_file.h"

#include <utility>

namespace sonivex::suite {

// path_ is declared before file_, so it copies path before that string is moved into file_.
OutputFile::OutputFile(std::string what, std::string path)
    : path_(path), file_(std::move(what), std::move(path)) {}

Status write_file_whole(const std::string& what, const std::string& path, std::string_view content) {
  OutputFile file(what, path);
  if (Status status = file.open(); !status.ok()) return status;
  if (Status status = file.append(content); !status.ok()) return status;
  return file.commit();
}

}  // namespace sonivex::suite
