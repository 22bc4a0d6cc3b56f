/*
 * Turns each ReplacementFile status into a fatal stop with its message. The constructor begins the
 * temporary file at once, write appends pieces, and close commits the file over the target.
 */
#include "report_file.h"

#include <utility>

#include "fatal_stop.h"
#include "sonivex_support/replace_file.h"

namespace sonivex {
namespace {

void stop_unless_ok(const Status& status) {
  if (!status.ok()) fatal_stop(status.message());
}

}  // namespace

ReportFile::ReportFile(std::string what, std::string path)
    : file_(std::make_unique<ReplacementFile>(std::move(what), std::move(path))) {
  stop_unless_ok(file_->begin());
}

ReportFile::~ReportFile() = default;

void ReportFile::write_and_close(std::string_view content) {
  write(content);
  close();
}

void ReportFile::write(std::string_view piece) { stop_unless_ok(file_->write(piece)); }

void ReportFile::close() { stop_unless_ok(file_->commit()); }

}  // namespace sonivex
