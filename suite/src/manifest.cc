/*
 * Turns a run's inputs into suite rows, either from a tab-separated manifest or by pairing WAV
 * files under two folders. Manifest lines reach ManifestReader one at a time, from a LineReader or
 * from a string split on line feeds. The first non-empty line must be a header naming known
 * columns. Each later non-empty line becomes a row that starts from the default options, with
 * relative paths resolved beside the manifest. finish() then returns the rows or refuses a
 * manifest with no header. Folder pairing lists both trees and makes one row per relative name
 * found in either.
 */
#include "manifest.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>
#include <set>
#include <system_error>

#include "line_reader.h"
#include "row_id.h"
#include "sha256.h"
#include "sonivex/option_rules.h"
#include "sonivex_support/number_parse.h"
#include "sonivex_support/platform/file_io.h"
#include "sonivex_support/platform/fs_path.h"
#include "sonivex_support/quote.h"
#include "sonivex_support/utf8.h"

namespace sonivex::suite {

namespace {

// The columns a header may name; kColumns gives each its text, and kRequired lists those every
// header and every row must fill.
enum class Column {
  kId, kRef, kCut, kMldMax, kFrameSizeMs, kPlaybackLevel, kRefJbmTrace, kCutJbmTrace,
  kTsmTrace, kIgnoreScaled, kNoFail,
};

struct ColumnName {
  Column column;
  std::string_view name;
};

constexpr std::array<ColumnName, 11> kColumns = {{
    {Column::kId, "id"},
    {Column::kRef, "ref"},
    {Column::kCut, "cut"},
    {Column::kMldMax, "mld_max"},
    {Column::kFrameSizeMs, "frame_size_ms"},
    {Column::kPlaybackLevel, "playback_level"},
    {Column::kRefJbmTrace, "ref_jbm_trace"},
    {Column::kCutJbmTrace, "cut_jbm_trace"},
    {Column::kTsmTrace, "tsm_trace"},
    {Column::kIgnoreScaled, "ignore_scaled"},
    {Column::kNoFail, "no_fail"},
}};
constexpr Column kRequired[] = {Column::kId, Column::kRef, Column::kCut};

std::string_view column_name(Column column) {
  for (const ColumnName& c : kColumns) {
    if (c.column == column) return c.name;
  }
  return {};
}

// A cell inside a message: quoted, and cut after 100 bytes (on a character
// boundary) so that a huge cell makes a short message.
std::string quote_cell(std::string_view cell) {
  constexpr size_t kShown = 100;
  if (cell.size() <= kShown) return quote(cell);
  // For example, in a 150-byte cell whose 101st byte continues a multi-byte character, cut moves
  // back to that character's first byte, three steps at most, so the quoted part never splits a
  // character.
  size_t cut = kShown;
  // Back to the start of a UTF-8 sequence, at most three bytes.
  for (int i = 0; i < 3 && cut > 0 && (static_cast<unsigned char>(cell[cut]) & 0xC0) == 0x80; ++i) {
    --cut;
  }
  // A 5000-byte cell thus shows its first 100 bytes, then "... (5000 bytes)".
  return quote(cell.substr(0, cut)) + "... (" + std::to_string(cell.size()) + " bytes)";
}

// Always returns at least one cell: an empty line gives one empty cell, and a trailing separator
// gives an empty last cell, so "a<tab>b<tab>" gives three cells.
std::vector<std::string_view> split(std::string_view line, char separator) {
  std::vector<std::string_view> cells;
  while (true) {
    const size_t end = line.find(separator);
    cells.push_back(line.substr(0, end));
    if (end == std::string_view::npos) return cells;
    line.remove_prefix(end + 1);
  }
}

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

class ManifestReader {
 public:
  // base_ is the manifest's folder with a trailing slash, or empty when the manifest is named
  // without a folder.
  ManifestReader(const std::string& path, const CompareOptions& defaults)
      : path_(path), defaults_(defaults) {
    const std::string parent = platform::utf8_name(platform::fs_path(path).parent_path());
    base_ = parent.empty() ? std::string() : parent + "/";
  }

  // One line of the manifest, without its line feed.
  Status line(std::string_view line, size_t line_number) {
    last_line_ = line_number;
    // The byte order mark is dropped only from the first line, and before the length check. That
    // check is repeated here because read() passes lines that no LineReader has bounded.
    if (line_number == 1 && line.starts_with(kByteOrderMark)) line.remove_prefix(kByteOrderMark.size());
    if (line.size() > kMaxManifestLineBytes) {
      return error(line_number,
                   "a line longer than " + std::to_string(kMaxManifestLineBytes) + " bytes");
    }
    // A carriage return before the line feed is dropped, so CRLF files read the same; a line
    // holding only that carriage return counts as blank.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Blank lines are skipped anywhere, including before the header.
    if (line.empty()) return Status();
    if (!header_seen_) {
      header_seen_ = true;
      return header(line, line_number);
    }
    rows_.emplace_back();
    return row(line, line_number, rows_.back());
  }

  Result<std::vector<SuiteRow>> finish() {
    if (!header_seen_) return error(std::max<size_t>(last_line_, 1), "no header line naming the columns");
    return std::move(rows_);
  }

  // Each piece between line feeds is one line, numbered from 1. A final line feed adds no empty
  // line, because the loop stops once text is empty.
  Result<std::vector<SuiteRow>> read(std::string_view text) {
    size_t line_number = 0;
    while (!text.empty()) {
      const size_t end = text.find('\n');
      const std::string_view one = text.substr(0, end);
      text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
      if (Status status = line(one, ++line_number); !status.ok()) return status;
    }
    return finish();
  }

 private:
  Status error(size_t line, std::string_view what) const {
    return Status::reported_error(path_ + ":" + std::to_string(line) + ": " + std::string(what));
  }

  // Each header cell must name a known column and appear only once. The resulting order of
  // columns_ maps each row's cells to fields.
  Status header(std::string_view line, size_t number) {
    for (std::string_view cell : split(line, '\t')) {
      const auto known = std::find_if(kColumns.begin(), kColumns.end(),
                                      [&](const ColumnName& c) { return c.name == cell; });
      if (known == kColumns.end()) return error(number, "unknown column " + quote_cell(cell));
      if (std::find(columns_.begin(), columns_.end(), known->column) != columns_.end()) {
        return error(number, "column " + quote_cell(cell) + " given twice");
      }
      columns_.push_back(known->column);
    }
    // Required columns are checked after all the names, so an unknown or repeated name is reported
    // before a missing one.
    for (Column required : kRequired) {
      if (std::find(columns_.begin(), columns_.end(), required) == columns_.end()) {
        return error(number, "missing required column " + quote(column_name(required)));
      }
    }
    return Status();
  }

  // A file named from a root of this system (/x, on Windows also C:\x)
  // as written; any other beside the manifest.
  std::string path_of(std::string_view cell) const {
    // Any other cell is prefixed with base_ as text, with no normalising.
    if (platform::is_rooted(cell)) return std::string(cell);
    return base_ + std::string(cell);
  }

  Status row(std::string_view line, size_t number, SuiteRow& row) {
    const std::vector<std::string_view> cells = split(line, '\t');
    // A row needs exactly as many cells as the header; a missing or extra tab is refused, not
    // padded.
    if (cells.size() != columns_.size()) {
      return error(number, "expected " + std::to_string(columns_.size()) + " cells, found " +
                               std::to_string(cells.size()));
    }
    // Starting from the defaults means an empty cell keeps the default value.
    row.options = defaults_;
    for (size_t i = 0; i < cells.size(); ++i) {
      if (Status status = cell(columns_[i], cells[i], number, row); !status.ok()) return status;
    }
    // A required column can still be blank in a row, and cell() accepts blank cells, so emptiness
    // is checked here.
    for (Column required : kRequired) {
      const size_t index = static_cast<size_t>(
          std::find(columns_.begin(), columns_.end(), required) - columns_.begin());
      if (cells[index].empty()) {
        return error(number, "empty " + std::string(column_name(required)));
      }
    }
    // The option rules run after every cell is set, so they see the row's values together rather
    // than one cell at a time.
    if (Status rules = validate_compare_options(row.options); !rules.ok()) {
      return error(number, rules.message());
    }
    const auto [first, inserted] = ids_.emplace(row.id, number);
    if (!inserted) {
      return error(number, "duplicate id " + quote_cell(row.id) + " (first on line " +
                               std::to_string(first->second) + ")");
    }
    return Status();
  }

  // Stores the value only when parsing succeeds; the message carries the column, the cell and the
  // parser's reason.
  template <typename T>
  Status number_cell(Column column, std::string_view text, size_t number,
                     const Result<T>& parsed, T& field) const {
    if (!parsed.ok()) {
      return error(number, "bad " + std::string(column_name(column)) + " " + quote_cell(text) +
                               ": " + parsed.status().message());
    }
    field = parsed.value();
    return Status();
  }

  Status flag_cell(Column column, std::string_view text, size_t number, bool& field) const {
    // Only the exact texts 0 and 1 are accepted, so "true" or " 1" is refused.
    if (text != "0" && text != "1") {
      return error(number, "bad " + std::string(column_name(column)) + " " + quote_cell(text) +
                               ": 0 or 1 expected");
    }
    field = text == "1";
    return Status();
  }

  Status cell(Column column, std::string_view text, size_t number, SuiteRow& row) const {
    CompareOptions& o = row.options;
    // An empty cell keeps whatever the row already holds, such as the defaults copied in by row().
    if (text.empty()) return Status();
    switch (column) {
      case Column::kId:
        if (const std::optional<std::string> fault = row_id_fault(text)) {
          return error(number, "bad id " + quote_cell(text) + ": " + *fault);
        }
        row.id = std::string(text);
        break;
      case Column::kRef: o.ref_wav = path_of(text); break;
      case Column::kCut: o.cut_wav = path_of(text); break;
      // The cell is parsed into a local float and assigned only on success, so a bad cell leaves
      // mld_max as the defaults had it.
      case Column::kMldMax: {
        float value = 0.0f;
        Status status = number_cell(column, text, number, parse_f32(text), value);
        if (status.ok()) o.mld_max = value;
        return status;
      }
      case Column::kFrameSizeMs:
        return number_cell(column, text, number, parse_u32(text), o.frame_size_ms);
      case Column::kPlaybackLevel:
        return number_cell(column, text, number, parse_f64(text), o.playback_level);
      case Column::kRefJbmTrace: o.ref_jbm_trace = path_of(text); break;
      case Column::kCutJbmTrace: o.cut_jbm_trace = path_of(text); break;
      case Column::kTsmTrace: o.tsm_trace = path_of(text); break;
      case Column::kIgnoreScaled: return flag_cell(column, text, number, o.ignore_scaled);
      case Column::kNoFail: return flag_cell(column, text, number, o.no_fail);
    }
    return Status();
  }

  std::string path_;
  std::string base_;
  const CompareOptions& defaults_;
  std::vector<Column> columns_;
  std::map<std::string, size_t, std::less<>> ids_;
  std::vector<SuiteRow> rows_;
  bool header_seen_ = false;
  size_t last_line_ = 0;
};

// Orders file identities by device, then by file, so they can serve as set keys.
struct IdentityOrder {
  bool operator()(const platform::FileIdentity& a, const platform::FileIdentity& b) const {
    return a.device != b.device ? a.device < b.device : a.file < b.file;
  }
};

// The extension is matched without regard to ASCII case, so .WAV and .Wav count too.
bool is_wav_name(const std::filesystem::path& path) {
  std::string extension = platform::utf8_name(path.extension());
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension == ".wav";
}

// The WAV files below `dir` by their path below it, written with "/" as
// it is below the folder (a linked file or folder keeps the name of the
// link, not of what it points to). A folder is entered once, however many
// links lead to it (device and inode), so that a link to a folder above it
// ends the walk instead of running it for ever.
Result<std::set<std::string>> wav_files_below(const std::string& dir, std::string_view flag) {
  std::error_code error;
  const std::filesystem::path root = platform::fs_path(dir);
  if (!std::filesystem::is_directory(root, error)) {
    return Status::reported_error(std::string(flag) + " " + quote(dir) + " is not a folder");
  }
  std::set<platform::FileIdentity, IdentityOrder> visited;
  // The root's own identity is recorded first, so a link back to the root is not entered.
  if (const auto identity = platform::file_identity(dir)) visited.insert(*identity);
  std::set<std::string> files;
  std::filesystem::recursive_directory_iterator it(
      root, std::filesystem::directory_options::follow_directory_symlink, error);
  // Any error, whether from the iterator or from a type check, ends the walk and is reported after
  // the loop.
  for (; !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    if (it->is_directory(error)) {
      const auto identity = platform::file_identity(platform::utf8_name(it->path()));
      // A folder whose identity cannot be read is skipped, just like one already visited.
      if (!identity || !visited.insert(*identity).second) it.disable_recursion_pending();
      continue;
    }
    if (!it->is_regular_file(error) || !is_wav_name(it->path())) continue;
    // The names are kept in a set, so the result is sorted and each relative path appears only
    // once.
    files.insert(platform::utf8_generic_name(it->path().lexically_relative(root)));
  }
  if (error) {
    return Status::reported_error("cannot list " + std::string(flag) + " " + quote(dir) + ": " +
                                  error.message());
  }
  return files;
}

// The folder as given, "/" unless it ends with a separator of this system
// already, then the relative path.
std::string join(const std::string& dir, const std::string& relative) {
  // A folder ending in one of the platform's separators is joined as it stands; otherwise a slash
  // is added, so "out" and "out/" give the same path.
  if (!dir.empty() && platform::path_separators().find(dir.back()) != std::string_view::npos) {
    return dir + relative;
  }
  return dir + "/" + relative;
}

}  // namespace

// Reads a manifest already in memory: only the per-line length check bounds it, and no digest is
// taken.
Result<std::vector<SuiteRow>> parse_manifest(std::string_view text,
                                             const std::string& manifest_path,
                                             const CompareOptions& defaults) {
  return ManifestReader(manifest_path, defaults).read(text);
}

Result<std::vector<SuiteRow>> read_manifest(const std::string& manifest_path,
                                            const CompareOptions& defaults, std::string* sha256) {
  // The line and file limits bound memory for any input, and reading stops at the first bad line.
  LineReader in("manifest", manifest_path, kMaxManifestLineBytes, kMaxManifestBytes);
  Sha256 digest;
  // The digest sees every byte as it is read, but it is written out only when the whole manifest
  // has been read without a fault.
  if (sha256 != nullptr) in.on_bytes([&digest](std::string_view bytes) { digest.update(bytes); });
  if (Status status = in.open(); !status.ok()) return status;
  ManifestReader reader(manifest_path, defaults);
  for (std::string line; in.next(line);) {
    if (Status status = reader.line(line, in.line_number()); !status.ok()) return status;
  }
  // next() also returns false on a fault, so the reader's status tells a clean end apart from an
  // error.
  if (!in.status().ok()) return in.status();
  if (sha256 != nullptr) *sha256 = digest.hex_digest();
  return reader.finish();
}

Result<std::vector<SuiteRow>> pair_directories(const std::string& ref_dir,
                                               const std::string& cut_dir,
                                               const CompareOptions& defaults) {
  Result<std::set<std::string>> refs = wav_files_below(ref_dir, "--ref-dir");
  if (!refs.ok()) return refs.status();
  Result<std::set<std::string>> cuts = wav_files_below(cut_dir, "--cut-dir");
  if (!cuts.ok()) return cuts.status();
  // Rows come from the union of both listings, in sorted order, so a file found in only one folder
  // still yields a row that reports it.
  std::set<std::string> all = *refs;
  all.insert(cuts->begin(), cuts->end());
  std::vector<SuiteRow> rows;
  for (const std::string& relative : all) {
    SuiteRow& row = rows.emplace_back();
    row.id = shown_row_id(relative);
    row.options = defaults;
    row.options.ref_wav = join(ref_dir, relative);
    row.options.cut_wav = join(cut_dir, relative);
    // The id check comes first, so an unusable name is reported even when both folders hold the
    // file.
    if (const std::optional<std::string> fault = row_id_fault(relative)) {
      // A name that would break a row line or look like another: a row
      // that fails, under its name as messages quote it.
      row.unpaired = "the file name " + quote(relative) + " cannot be an id: " + *fault;
    } else if (!refs->contains(relative)) {
      row.unpaired = "no reference file " + quote(row.options.ref_wav) +
                     ": the file is only in --cut-dir";
    } else if (!cuts->contains(relative)) {
      // missing is set only for a file absent from --cut-dir; a file absent from --ref-dir leaves
      // it unset.
      row.missing = InputFile::kCutWav;
      row.unpaired = "no file under test " + quote(row.options.cut_wav) +
                     ": the file is only in --ref-dir";
    }
  }
  return rows;
}

}  // namespace sonivex::suite
