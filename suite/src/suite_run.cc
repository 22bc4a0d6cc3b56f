#include "suite_run.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "command_line.h"
#include "html_report.h"
#include "junit_report.h"
#include "line_reader.h"
#include "manifest.h"
#include "ordered_runner.h"
#include "output_file.h"
#include "progress_bar.h"
#include "row_record.h"
#include "run_end.h"
#include "run_identity.h"
#include "sha256.h"
#include "summary.h"
#include "sonivex/version.h"
#include "sonivex_support/output_conflict.h"
#include "sonivex_support/platform/file_io.h"
#include "sonivex_support/platform/fs_path.h"
#include "sonivex_support/progress_line.h"
#include "sonivex_support/quote.h"
#include "sonivex_support/temporary_files.h"

namespace sonivex::suite {

namespace {

constexpr int kExitUsage = 2;

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

int usage_fault(const std::string& message) {
  std::fprintf(stderr, "sonivex-suite: error: %s\nTry 'sonivex-suite --help' for more information.\n",
               message.c_str());
  return kExitUsage;
}

int input_fault(const std::string& message) {
  std::fprintf(stderr, "sonivex-suite: error: %s\n", message.c_str());
  return kExitUsage;
}

std::string join_path(const std::string& dir, const std::string& name) {
  return platform::utf8_name(platform::fs_path(dir) / platform::fs_path(name));
}

// The files the outputs name: the JSON Lines and JUnit files, the HTML page
// and, once the rows are known, the plots and excerpts beside it (of the
// rows that have them, or may have them).
std::vector<NamedFile> output_files(const OutputPaths& paths,
                                    const std::vector<RowRecord>& rows = {}) {
  std::vector<NamedFile> files;
  if (paths.jsonl) files.push_back({"--jsonl FILE", *paths.jsonl});
  if (paths.junit) files.push_back({"--junit FILE", *paths.junit});
  if (paths.html) {
    files.push_back({"--html DIR (its index.html)", join_path(*paths.html, "index.html")});
    for (const RowRecord& record : rows) {
      const std::string of_row = " of row " + std::to_string(record.row) + ")";
      if (record.has_plot) {
        files.push_back({"--html DIR (the plot" + of_row,
                         join_path(*paths.html, plot_file_name(record))});
      }
      if (record.excerpts) {
        files.push_back({"--html DIR (the reference excerpt" + of_row,
                         join_path(*paths.html, excerpt_file_name(record, ExcerptSide::kRef))});
        files.push_back({"--html DIR (the excerpt under test" + of_row,
                         join_path(*paths.html, excerpt_file_name(record, ExcerptSide::kCut))});
      }
    }
  }
  return files;
}

// Row, rows, id and which files beside the page a row has: all a row's
// output names are made from.
RowRecord names_of(const RowRecord& record) {
  RowRecord names;
  names.row = record.row;
  names.rows = record.rows;
  names.id = record.id;
  names.has_plot = record.has_plot;
  names.excerpts = record.excerpts;
  return names;
}

// The usage error of an output that is one of `inputs` or another output.
std::optional<std::string> conflict_of(const std::vector<NamedFile>& inputs,
                                       const std::vector<NamedFile>& outputs) {
  const std::optional<OutputConflict> conflict = find_output_conflict(inputs, outputs);
  if (!conflict) return std::nullopt;
  const NamedFile& output = outputs[conflict->output];
  if (conflict->input) {
    return "the output " + output.argument + " would overwrite the input " +
           inputs[*conflict->input].argument + ": " + quote(output.path);
  }
  return "the output " + output.argument + " would write the same file as " +
         outputs[*conflict->earlier_output].argument + ": " + quote(output.path);
}

// Every file the rows read, named by column and row.
void add_row_inputs(const SuiteRow& row, uint64_t position, std::vector<NamedFile>& inputs) {
  const std::string of_row = " of row " + std::to_string(position);
  const CompareOptions& o = row.options;
  inputs.push_back({"ref" + of_row, o.ref_wav});
  inputs.push_back({"cut" + of_row, o.cut_wav});
  if (o.ref_jbm_trace) inputs.push_back({"ref_jbm_trace" + of_row, *o.ref_jbm_trace});
  if (o.cut_jbm_trace) inputs.push_back({"cut_jbm_trace" + of_row, *o.cut_jbm_trace});
  if (o.tsm_trace) inputs.push_back({"tsm_trace" + of_row, *o.tsm_trace});
}

// Everything the rows go to, in manifest order: standard output, the JSON
// Lines file and the plots as each row comes; the JUnit file and the HTML
// page at the end. The first failure to write is kept and ends the run with
// status 2 once the rows are through.
class SuiteOutputs {
 public:
  explicit SuiteOutputs(const OutputPaths& paths) : paths_(paths) {}

  Status open() {
    if (paths_.jsonl) jsonl_ = std::make_unique<OutputFile>("JSON Lines file", *paths_.jsonl);
    if (paths_.junit) junit_ = std::make_unique<OutputFile>("JUnit file", *paths_.junit);
    for (OutputFile* file : {jsonl_.get(), junit_.get()}) {
      if (file == nullptr) continue;
      if (Status status = file->open(); !status.ok()) return status;
    }
    if (paths_.html) {
      std::error_code error;
      std::filesystem::create_directories(platform::fs_path(*paths_.html), error);
      if (error) {
        return Status::fatal("cannot create the folder " + quote(*paths_.html) + ": " +
                             error.message());
      }
      index_ = std::make_unique<OutputFile>("HTML report", join_path(*paths_.html, "index.html"));
      if (Status status = index_->open(); !status.ok()) return status;
    }
    return Status();
  }

  void deliver(RowLine& row) {
    if (jsonl_) keep(jsonl_->append(row.line));
    if (paths_.html && row.record.has_plot) {
      keep(write_file_whole("plot", join_path(*paths_.html, plot_file_name(row.record)), row.plot_svg));
    }
    if (paths_.html && row.record.excerpts) {
      keep(write_file_whole("excerpt",
                            join_path(*paths_.html, excerpt_file_name(row.record, ExcerptSide::kRef)),
                            row.ref_excerpt_wav));
      keep(write_file_whole("excerpt",
                            join_path(*paths_.html, excerpt_file_name(row.record, ExcerptSide::kCut)),
                            row.cut_excerpt_wav));
    }
    write_stdout(row_line(row.record));
    totals_.add(row.record);
    records_.push_back(std::move(row.record));
  }

  // `run` says which run the rows are of; its line count is set here. The
  // JSON Lines file ends with it only now that every row is delivered.
  int finish(double wall_seconds, RunEnd run) {
    write_stdout(totals_line(totals_, wall_seconds));
    run.lines = records_.size();
    if (junit_) {
      keep(junit_->append(render_junit(records_, totals_, paths_.html, run)));
      keep(junit_->commit());
    }
    if (index_) {
      keep(index_->append(render_html(records_, totals_, run)));
      keep(index_->commit());
      remove_earlier_row_files();
    }
    if (jsonl_) {
      keep(jsonl_->append(run_end_line(run)));
      keep(jsonl_->commit());
    }
    if (!failure_.ok()) {
      std::fprintf(stderr, "sonivex-suite: error: %s\n", failure_.message().c_str());
      return kExitUsage;
    }
    return totals_.exit_status();
  }

 private:
  void keep(const Status& status) {
    if (failure_.ok() && !status.ok()) failure_ = status;
  }

  // The plots and excerpts of an earlier run in the --html folder, so that
  // the folder shows this run only: files named as this program names a
  // plot or an excerpt that this run did not write. Nothing else in the
  // folder is touched.
  void remove_earlier_row_files() {
    std::set<std::string> written;
    for (const RowRecord& r : records_) {
      if (r.has_plot) written.insert(plot_file_name(r));
      if (r.excerpts) {
        written.insert(excerpt_file_name(r, ExcerptSide::kRef));
        written.insert(excerpt_file_name(r, ExcerptSide::kCut));
      }
    }
    std::error_code error;
    const std::filesystem::path folder = platform::fs_path(*paths_.html);
    std::vector<std::filesystem::path> earlier;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
      const std::string name = platform::utf8_name(it->path().filename());
      if (!(is_plot_file_name(name) || is_excerpt_file_name(name)) || written.contains(name)) {
        continue;
      }
      std::error_code kind_error;
      if (it->is_directory(kind_error)) continue;
      earlier.push_back(it->path());
    }
    if (error) {
      keep(Status::fatal("cannot list the folder " + quote(*paths_.html) + ": " + error.message()));
      return;
    }
    for (const std::filesystem::path& path : earlier) {
      std::error_code remove_error;
      std::filesystem::remove(path, remove_error);
      if (remove_error) {
        const std::string name = platform::utf8_name(path.filename());
        keep(Status::fatal(std::string("cannot remove the ") +
                           (is_plot_file_name(name) ? "plot" : "excerpt") + " of an earlier run " +
                           quote(platform::utf8_name(path)) + ": " + remove_error.message()));
      }
    }
  }

  void write_stdout(const std::string& text) {
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
      // Its reader has gone (`| head -1`): the run ends as a pipeline's
      // writer does, by SIGPIPE, without its temporary files.
      if (errno == EPIPE) {
        remove_temporary_files_for_good();
        platform::end_by_broken_pipe();
      }
      keep(Status::fatal("cannot write to standard output"));
    }
  }

  OutputPaths paths_;
  std::unique_ptr<OutputFile> jsonl_;
  std::unique_ptr<OutputFile> junit_;
  std::unique_ptr<OutputFile> index_;
  std::vector<RowRecord> records_;
  Totals totals_;
  Status failure_;
};

RowLine read_own_line(const SuiteRow& row, std::string line) {
  Result<RowLine> parsed = read_row_line(line);
  if (parsed.ok()) return std::move(parsed).value();
  // Only a fault of the line's writer gets here; the row says so.
  RowLine fallback;
  fallback.line = std::move(line);
  fallback.record.id = row.id;
  fallback.record.verdict = Verdict::kFatal;
  fallback.record.exit_status = 101;
  fallback.record.message = "unreadable result line: " + parsed.status().message();
  return fallback;
}

// The digest of what a folder-mode run compares: the ids and which side
// each has, as a manifest would list them.
std::string pairing_digest(const std::vector<SuiteRow>& rows) {
  Sha256 digest;
  digest.update(std::string_view("sonivex-suite folders\n"));
  for (const SuiteRow& row : rows) {
    digest.update(row.id);
    digest.update(std::string_view(row.unpaired ? "\tunpaired\n" : "\tpaired\n"));
  }
  return digest.hex_digest();
}

std::string last_name(const std::string& path) {
  std::string name = platform::utf8_name(platform::fs_path(path).filename());
  if (name.empty() || name == ".") name = platform::utf8_name(platform::fs_path(path).parent_path().filename());
  return name.empty() ? path : name;
}

int run_rows(const RunCommand& command) {
  const Clock::time_point start = Clock::now();
  RunEnd run;
  run.started = utc_timestamp_now();
  run.shard = command.shard;
  run.version = kProgramVersion;
  Result<std::string> run_id =
      resolve_run_id(command.run_id, command.shard.count > 1, process_environment);
  if (!run_id.ok()) return usage_fault(run_id.status().message());
  run.run_id = *run_id;

  // Outputs that would replace the manifest or one another: refused before
  // the manifest is read.
  std::vector<NamedFile> inputs;
  if (command.manifest) inputs.push_back({"MANIFEST", *command.manifest});
  if (auto conflict = conflict_of(inputs, output_files(command.outputs))) {
    return usage_fault(*conflict);
  }
  CompareOptions defaults;
  defaults.mld_max = command.mld_max;
  Result<std::vector<SuiteRow>> rows =
      command.manifest ? read_manifest(*command.manifest, defaults, &run.manifest_sha256)
                       : pair_directories(*command.ref_dir, *command.cut_dir, defaults);
  if (!rows.ok()) return input_fault(rows.status().message());
  if (!command.manifest) run.manifest_sha256 = pairing_digest(*rows);
  run.rows = rows->size();
  run.suite_name = command.suite_name ? *command.suite_name
                                      : last_name(command.manifest ? *command.manifest
                                                                   : *command.cut_dir);

  std::vector<size_t> selected;
  std::vector<RowRecord> plotted;  // where the selected rows' plots and excerpts would go
  for (size_t i = 0; i < rows->size(); ++i) {
    add_row_inputs((*rows)[i], i + 1, inputs);
    if (!command.shard.takes(i + 1)) continue;
    selected.push_back(i);
    if (command.outputs.html) {
      RowRecord& record = plotted.emplace_back();
      record.row = i + 1;
      record.rows = rows->size();
      record.id = (*rows)[i].id;
      record.has_plot = true;
      record.excerpts = ExcerptPlace{};
    }
  }
  // ... or a file of a row: refused before any row runs.
  if (auto conflict = conflict_of(inputs, output_files(command.outputs, plotted))) {
    return usage_fault(*conflict);
  }

  SuiteOutputs outputs(command.outputs);
  if (Status status = outputs.open(); !status.ok()) return input_fault(status.message());

  const RowContext context{run.run_id, run.manifest_sha256,
                           command.jsonl_detail == JsonlDetail::kFull, command.keeps_excerpts()};
  unsigned jobs = command.jobs;
  if (jobs == 0) jobs = std::max(1u, std::thread::hardware_concurrency());
  ProgressBar bar(stderr, ProgressLine::stderr_is_terminal(), selected.size());
  const uint64_t row_count = rows->size();
  run_in_order<RowLine>(
      selected.size(), jobs, size_t{8} * jobs,
      [&](size_t j) {
        const SuiteRow& row = (*rows)[selected[j]];
        return read_own_line(row, run_row(row, selected[j] + 1, row_count, context));
      },
      [&](size_t j, RowLine& row) {
        bar.clear();
        outputs.deliver(row);
        bar.show(j + 1, seconds_since(start));
      },
      [&](size_t finished) { bar.show(finished, seconds_since(start)); });
  bar.clear();
  run.finished = utc_timestamp_now();
  run.wall_seconds = seconds_since(start);
  return outputs.finish(run.wall_seconds, run);
}

// Bounds of a shard file: a line of a long differing pair carries its
// per-segment lists and plot; no line of this program comes near the limit.
constexpr size_t kMaxShardLineBytes = size_t{256} << 20;
constexpr uint64_t kMaxShardFileBytes = uint64_t{64} << 30;

bool is_blank(const std::string& line) {
  return line.find_first_not_of(" \t\r") == std::string::npos;
}

// The next line of a shard that is not blank.
bool next_row_line(LineReader& in, std::string& line) {
  while (in.next(line)) {
    if (!is_blank(line)) return true;
  }
  return false;
}

// Where each row of the shards is, checked to be one complete manifest's
// rows, each once, in order within each file, all of one run over one
// manifest, each file ending with its end record. Memory goes with the lines
// the files hold, never with the number of rows a line claims.
struct ShardIndex {
  std::vector<size_t> file_of_row;  // by row - 1
  std::vector<RowRecord> plotted;   // the names of the rows with a plot or excerpts
  RunEnd run;                       // what the merged outputs say of the run
};

// Whose run and manifest the shards are: the first file's, which every
// other line must share.
class RunCheck {
 public:
  Status check(const std::string& file, const std::string& where, const std::string& run_id,
               const std::string& manifest) {
    if (first_file_.empty()) {
      first_file_ = file;
      run_id_ = run_id;
      manifest_ = manifest;
      return Status();
    }
    if (run_id != run_id_) {
      return Status::reported_error(where + ": a shard of run " + quote(run_id) + ", but " +
                                    first_file_ + " is of run " + quote(run_id_) +
                                    " (shards of different runs cannot be merged; is a file of "
                                    "an earlier run left in the folder?)");
    }
    if (manifest != manifest_) {
      return Status::reported_error(where + ": a shard of the manifest with SHA-256 " + manifest +
                                    ", but " + first_file_ + " of " + manifest_ + " (run " +
                                    quote(run_id_) +
                                    "; shards of different manifests cannot be merged)");
    }
    return Status();
  }

 private:
  std::string first_file_;
  std::string run_id_;
  std::string manifest_;
};

Result<ShardIndex> index_shards(const std::vector<std::string>& inputs) {
  struct Seen {
    uint64_t row;
    size_t file;
    size_t line;
    size_t order;  // position in reading order
  };
  std::vector<Seen> seen;
  ShardIndex index;
  uint64_t rows = 0;
  std::string rows_from;
  RunCheck run_check;
  bool first_end = true;
  const auto where = [&](size_t file, size_t line) {
    return inputs[file] + ":" + std::to_string(line);
  };
  for (size_t f = 0; f < inputs.size(); ++f) {
    LineReader in("shard file", inputs[f], kMaxShardLineBytes, kMaxShardFileBytes);
    if (Status status = in.open(); !status.ok()) return status;
    uint64_t previous = 0;
    uint64_t row_lines = 0;
    std::optional<RunEnd> end;
    for (std::string line; next_row_line(in, line);) {
      const std::string here = where(f, in.line_number());
      if (end) return Status::reported_error(here + ": a line after the end record of the shard");
      if (is_run_end_line(line)) {
        Result<RunEnd> read = read_run_end(line);
        if (!read.ok()) return Status::reported_error(here + ": " + read.status().message());
        if (Status status = run_check.check(inputs[f], here, read->run_id, read->manifest_sha256);
            !status.ok()) {
          return status;
        }
        if (read->lines != row_lines) {
          return Status::reported_error(here + ": the end record counts " +
                                        std::to_string(read->lines) + " rows, but the file has " +
                                        std::to_string(row_lines));
        }
        end = std::move(read).value();
        continue;
      }
      Result<RowLine> parsed = read_row_line(line);
      if (!parsed.ok()) return Status::reported_error(here + ": " + parsed.status().message());
      const RowRecord& r = parsed->record;
      if (Status status = run_check.check(inputs[f], here, r.run_id, r.manifest_sha256);
          !status.ok()) {
        return status;
      }
      ++row_lines;
      if (rows == 0) {
        rows = r.rows;
        rows_from = here;
      } else if (r.rows != rows) {
        return Status::reported_error(here + ": a manifest of " + std::to_string(r.rows) +
                                      " rows, but " + rows_from + " has " + std::to_string(rows));
      }
      if (r.row <= previous) {
        return Status::reported_error(here + ": row " + std::to_string(r.row) + " after row " +
                                      std::to_string(previous) + " (a shard's rows are in order)");
      }
      previous = r.row;
      seen.push_back({r.row, f, in.line_number(), seen.size()});
      if (r.has_plot || r.excerpts) index.plotted.push_back(names_of(r));
    }
    if (!in.status().ok()) return in.status();
    if (!end) {
      return Status::reported_error(inputs[f] +
                                    ": the shard did not finish (no end record after its rows)");
    }
    // The merged run: from the first shard's start to the last one's end.
    RunEnd& run = index.run;
    if (first_end) {
      run = *end;
      first_end = false;
    } else {
      if (end->version != run.version) {
        return Status::reported_error(inputs[f] + ": written by sonivex-suite " + end->version +
                                      ", but " + inputs[0] + " by " + run.version +
                                      " (shards of different versions cannot be merged)");
      }
      run.started = std::min(run.started, end->started);
      run.finished = std::max(run.finished, end->finished);
      run.wall_seconds = std::max(run.wall_seconds, end->wall_seconds);
    }
  }
  if (seen.empty()) return Status::reported_error("the shard files hold no rows");
  std::stable_sort(seen.begin(), seen.end(),
                   [](const Seen& a, const Seen& b) { return a.row < b.row; });
  // A row given twice: the one read second that was read first of all.
  const Seen* again = nullptr;
  const Seen* first = nullptr;
  for (size_t i = 1; i < seen.size(); ++i) {
    if (seen[i].row == seen[i - 1].row && (again == nullptr || seen[i].order < again->order)) {
      again = &seen[i];
      first = &seen[i - 1];
    }
  }
  if (again != nullptr) {
    return Status::reported_error(where(again->file, again->line) + ": row " +
                                  std::to_string(again->row) + " again (first at " +
                                  where(first->file, first->line) + ")");
  }
  for (uint64_t row = 1; row <= rows; ++row) {
    if (row > seen.size() || seen[row - 1].row != row) {
      return Status::reported_error("row " + std::to_string(row) + " of " + std::to_string(rows) +
                                    " is in none of the files (is a shard missing?)");
    }
  }
  index.file_of_row.reserve(seen.size());
  for (const Seen& s : seen) index.file_of_row.push_back(s.file);
  index.run.shard = Shard{1, 1};
  index.run.rows = rows;
  return index;
}

int merge(const MergeCommand& command) {
  const Clock::time_point start = Clock::now();
  // Outputs that would replace a shard or one another: refused before the
  // shards are read.
  std::vector<NamedFile> shards;
  for (const std::string& input : command.inputs) shards.push_back({"SHARD.jsonl", input});
  if (auto conflict = conflict_of(shards, output_files(command.outputs))) {
    return usage_fault(*conflict);
  }
  Result<ShardIndex> index = index_shards(command.inputs);
  if (!index.ok()) return input_fault(index.status().message());
  if (command.suite_name) index->run.suite_name = *command.suite_name;
  if (auto conflict = conflict_of(shards, output_files(command.outputs, index->plotted))) {
    return usage_fault(*conflict);
  }

  SuiteOutputs outputs(command.outputs);
  if (Status status = outputs.open(); !status.ok()) return input_fault(status.message());
  std::vector<std::unique_ptr<LineReader>> files;
  for (const std::string& input : command.inputs) {
    files.push_back(
        std::make_unique<LineReader>("shard file", input, kMaxShardLineBytes, kMaxShardFileBytes));
    if (Status status = files.back()->open(); !status.ok()) return input_fault(status.message());
  }
  for (size_t i = 0; i < index->file_of_row.size(); ++i) {
    const size_t file = index->file_of_row[i];
    std::string line;
    Result<RowLine> parsed = next_row_line(*files[file], line)
                                 ? read_row_line(line)
                                 : Result<RowLine>(Status::reported_error("a line is missing"));
    if (parsed.ok() && parsed->record.row != i + 1) {
      parsed = Status::reported_error("row " + std::to_string(i + 1) + " is not where it was");
    }
    if (!parsed.ok()) {
      return input_fault(command.inputs[file] + " changed while merging: " +
                         parsed.status().message());
    }
    outputs.deliver(*parsed);
  }
  return outputs.finish(seconds_since(start), index->run);
}

}  // namespace

int run_suite(int argc, char** argv) {
  // SIGINT, SIGTERM and SIGHUP remove the temporary files of the outputs
  // not yet complete, and end the run by the signal (a shell reports 128 +
  // its number); existing outputs stay as they were. First, before any
  // thread starts.
  platform::handle_stop_requests(remove_temporary_files_for_good);
  platform::report_broken_pipes_as_errors();
  // Rows, totals and messages leave as the bytes written ("\n", not "\r\n"
  // on Windows), and a closed standard stream is filled so that an output
  // file opened later cannot take its place and receive the rows.
  if (!platform::prepare_standard_streams()) {
    return input_fault("cannot reserve closed standard stream");
  }
  // UTF-8 on every system: on Windows from the wide-character command line.
  const std::vector<std::string> utf8 = platform::utf8_arguments(argc, argv);
  const std::vector<std::string> args(utf8.begin() + (utf8.empty() ? 0 : 1), utf8.end());
  const Command command = parse_command_line(args);
  if (const auto* help = std::get_if<HelpText>(&command)) {
    std::fputs(help->text.c_str(), stdout);
    return std::fflush(stdout) == 0 ? 0 : kExitUsage;
  }
  if (const auto* fault = std::get_if<UsageFault>(&command)) return usage_fault(fault->message);
  if (const auto* merge_command = std::get_if<MergeCommand>(&command)) return merge(*merge_command);
  return run_rows(std::get<RunCommand>(command));
}

}  // namespace sonivex::suite
