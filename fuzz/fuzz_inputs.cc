/*
 * Fuzz entry points, each of which feeds raw input bytes to one parser: WAV, JBM trace, TSM trace,
 * command line, suite manifest or merge line. A refused input must come back as a failure with a
 * message, and that status is returned. An accepted input is checked against the properties its
 * result promises, and any broken property aborts through broken_promise, so the fuzzer records it
 * as a crash. Readers that take a path get the bytes through one input file that is reused and
 * rewritten for every input. JBM traces are then converted under several settings chosen from a
 * hash of the input.
 */
#include "fuzz/fuzz_inputs.h"

// Linux keeps the input in an anonymous in-memory file (memfd); other systems
// (macOS, Windows) write it to a temporary file.
#if defined(__linux__)
#define SONIVEX_MEMORY_INPUT_FILE 1
#include <sys/mman.h>
#include <unistd.h>
#else
#include <filesystem>
#include <fstream>
#endif

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cli/src/cli_options.h"
#include "lib/src/tsm/jbm_trace.h"
#include "lib/src/tsm/mapping.h"
#include "lib/src/tsm/tsm_trace.h"
#include "cli/src/usage.h"
#include "sonivex_support/utf8.h"
#include "lib/src/wav.h"
#include "suite/src/junit_report.h"
#include "suite/src/manifest.h"
#include "suite/src/row_id.h"
#include "suite/src/row_record.h"
#include "suite/src/run_end.h"
#include "suite/src/summary.h"

namespace sonivex::fuzz {
namespace {

// Prints the property that failed and aborts, so that the fuzzer stores the input; it never
// returns.
[[noreturn]] void broken_promise(std::string_view what) {
  std::fprintf(stderr, "fuzz check failed: %.*s\n", static_cast<int>(what.size()), what.data());
  std::abort();
}

void require(bool condition, std::string_view what) {
  if (!condition) broken_promise(what);
}

// A refused input's status: a failure of some kind, with a message.
const Status& checked_failure(const Status& status) {
  // The status is returned so that callers can pass it on as their own result.
  require(!status.ok(), "a refusal without a failure");
  require(!status.message().empty(), "a failure without a message");
  return status;
}

// A step on valid data, which must succeed: a failure is a finding.
void must_be_ok(std::string_view what, const Status& status) {
  if (!status.ok()) broken_promise(std::string(what) + " failed: " + status.message());
}

// One anonymous in-memory file, rewritten for every input, so that the
// readers run through their file path (open, read, seek) as in the program.
#ifdef SONIVEX_MEMORY_INPUT_FILE
class InputFile {
 public:
  // MFD_CLOEXEC keeps the descriptor out of child processes. The /proc/self/fd path lets the
  // readers open the memory file by name, like any other file.
  InputFile() : fd_(::memfd_create("fuzz-input", MFD_CLOEXEC)) {
    require(fd_ >= 0, "memfd_create");
    path_ = "/proc/self/fd/" + std::to_string(fd_);
  }
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  const std::string& write(std::span<const uint8_t> bytes) {
    // Truncating first means a shorter input leaves no tail from an earlier, longer one.
    require(::ftruncate(fd_, 0) == 0, "ftruncate");
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n =
          ::pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
      // pwrite may write only part of the bytes, so the loop goes on from where it stopped.
      // Requiring n > 0 also stops a write of zero bytes from looping forever.
      require(n > 0, "pwrite");
      done += static_cast<size_t>(n);
    }
    return path_;
  }

 private:
  int fd_;
  std::string path_;
};
#else
class InputFile {
 public:
  // One fixed name in the temporary directory; every write truncates it.
  InputFile()
      : path_((std::filesystem::temp_directory_path() / "sonivex-fuzz-input.bin").string()) {}
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  const std::string& write(std::span<const uint8_t> bytes) {
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    require(static_cast<bool>(out.flush()), "write of the input file");
    return path_;
  }

 private:
  std::string path_;
};
#endif

// Written for every input; one file for the life of the process.
const std::string& input_file_with(std::span<const uint8_t> bytes) {
  // Built on the first call and reused by every later input.
  static InputFile* file = new InputFile;  // never destroyed: no order-of-exit issues
  return file->write(bytes);
}

// The hash only picks conversion settings; the same bytes always give the same settings, so a
// crash found this way reproduces.
uint64_t fnv1a(std::span<const uint8_t> bytes) {
  uint64_t hash = 0xcbf29ce484222325u;
  for (uint8_t b : bytes) hash = (hash ^ b) * 0x100000001b3u;
  return hash;
}

uint64_t saturating_add(uint64_t a, uint64_t b) {
  uint64_t sum = 0;
  // On overflow the result sticks at UINT64_MAX instead of wrapping to a small value.
  return __builtin_add_overflow(a, b, &sum) ? UINT64_MAX : sum;
}

// --- WAV --------------------------------------------------------------------

// Bit patterns, so that NaN and -0.0 compare as what they are.
bool same_bits(float x, float y) {
  // With ==, a NaN never equals itself and -0.0 equals 0.0. Comparing bits makes a NaN sample
  // equal its copy and tells -0.0 apart from 0.0.
  return std::bit_cast<uint32_t>(x) == std::bit_cast<uint32_t>(y);
}

bool same_wav(const WavData& a, const WavData& b) {
  // The four-iterator form of std::equal also fails when the sample counts differ.
  return a.sample_rate == b.sample_rate && a.channels == b.channels &&
         a.bits_per_sample == b.bits_per_sample && a.sample_format == b.sample_format &&
         std::equal(a.samples.begin(), a.samples.end(), b.samples.begin(), b.samples.end(),
                    same_bits);
}

void check_wav(const WavData& wav) {
  // For example, with 2 channels and 10 samples, len() is 5, channel(0) and channel(1) hold 5
  // samples each, and channel(2) must be empty.
  require(wav.channels >= 1, "a WAV file with no channel");
  require(wav.samples.size() % wav.channels == 0, "samples not a multiple of the channel count");
  require(wav.channel(0).size() == wav.len(), "length of the first channel");
  const auto last = static_cast<uint16_t>(wav.channels - 1);
  require(wav.channel(last).size() == wav.len(), "length of the last channel");
  require(wav.channel(wav.channels).empty(), "a channel beyond the channel count");
}

// --- mappings ---------------------------------------------------------------

// A mapping that passed construction passes its checks again, and its
// queries map into the frame they look at.
void check_mapping(const TsmMapping& mapping) {
  const std::vector<TsmFrame>& frames = mapping.frames();
  // Rebuilding from the frames must pass the same checks and produce an equal mapping.
  require(!frames.empty(), "an empty mapping");
  require(frames.front().in_begin == 0 && frames.front().out_begin == 0,
          "a mapping that does not start at (0, 0)");
  must_be_ok("the frame checks of a valid mapping", verify_tsm_frames(frames));
  const Result<TsmMapping> again = TsmMapping::create(frames);
  must_be_ok("building a valid mapping again", again.status());
  require(again.value() == mapping, "a valid mapping built again differs");
  for (const TsmFrame& frame : frames) {
    if (frame.in_begin == frame.in_end) continue;
    // Only the first and last input sample of each non-empty frame are queried; each image must
    // lie inside that frame's output range.
    for (uint64_t x : {frame.in_begin, frame.in_end - 1}) {
      const std::optional<PostTsmRange> image = mapping.pre_to_post_tsm(x);
      require(image.has_value(), "an input sample without an image");
      require(
          image->min <= image->max && image->min >= frame.out_begin && image->max < frame.out_end,
          "an image outside its frame");
    }
  }
  // One past the last input sample must have no image.
  require(!mapping.pre_to_post_tsm(mapping.len_pre_tsm()).has_value(),
          "an image beyond len_pre_tsm");
  if (mapping.len_pre_tsm() > 0) {
    const std::optional<SampleRange> image = mapping.range_image({0, mapping.len_pre_tsm()});
    require(image.has_value() && image->end <= mapping.len_post_tsm(),
            "the image of the whole input");
  }
  // The whole output overlaps a scaled region exactly when the mapping is not unscaled.
  require(mapping.overlaps_scaled({0, mapping.len_post_tsm()}) == !mapping.is_unscaled(),
          "overlaps_scaled over the whole output disagrees with is_unscaled");
}

// --- JBM trace --------------------------------------------------------------

// Timestamps are not checked: a timestamp beyond 32 bits followed by a small
// one counts as a wrap, which leaves the unwrapped timestamps falling; the
// conversion then fails on its frame checks.
void check_validated_entries(const std::vector<JbmTraceEntry>& entries) {
  require(entries.size() >= 2, "a JBM trace with fewer than two entries");
  // Starting below zero lets a first playTime of 0 pass the strict increase.
  double previous_play_time = -1;
  for (const JbmTraceEntry& entry : entries) {
    require(entry.playTime > previous_play_time, "playTime not increasing after validation");
    previous_play_time = entry.playTime;
    // Only entries that are valid and timed must carry a non-negative rtpTs.
    require(entry.rtpTs >= 0 || !entry.is_valid_timed(), "a negative rtpTs after validation");
  }
}

struct ConversionSetting {
  uint32_t sample_rate;
  uint32_t frame_ms;
  uint64_t total;
};

// A WAV length that fits the trace when it ends with a decoded packet: the
// played position of the last entry plus one frame.
uint64_t fitting_total(const std::vector<JbmTraceEntry>& entries, uint32_t sample_rate,
                       uint32_t frame_ms) {
  // For example, a last playTime of 100 ms at 48000 Hz gives 4800 samples; adding one 20 ms frame
  // of 960 samples gives a total of 5760.
  const double last = entries.back().playTime * static_cast<double>(sample_rate) / 1000.0;
  uint64_t last_out = 0;
  // Converting a double at or beyond 2^64 to uint64_t is undefined, so such a value saturates. A
  // negative or NaN value fails both tests and stays 0.
  if (last >= 18446744073709551616.0) {
    last_out = UINT64_MAX;
  } else if (last > 0) {
    last_out = static_cast<uint64_t>(last);
  }
  // Both factors are 32-bit, so their product fits in 64 bits; only the final sum needs to
  // saturate.
  return saturating_add(last_out, uint64_t{frame_ms} * sample_rate / 1000);
}

// The usual 48 kHz with 20 ms frames and a fitting length, then a rate, a
// frame length and WAV lengths chosen by the input's hash, odd ones included.
std::vector<ConversionSetting> conversion_settings(const std::vector<JbmTraceEntry>& entries,
                                                   uint64_t hash) {
  // Each table has eight entries. The lowest 3 bits of the hash pick the rate, the next 3 pick the
  // frame length, and the remaining bits give a length below one million.
  constexpr uint32_t kRates[] = {48000, 8000, 16000, 32000, 44100, 1, 0, UINT32_MAX};
  constexpr uint32_t kFrameMs[] = {20, 10, 5, 1, 0, 60, 1000, UINT32_MAX};
  const uint32_t rate = kRates[hash % 8];
  const uint32_t frame_ms = kFrameMs[(hash >> 3) % 8];
  // Besides the hashed settings, every trace also meets 48 kHz with 20 ms frames at a fitting
  // length, at length 0 and at the largest length.
  return {
      {48000, 20, fitting_total(entries, 48000, 20)},
      {rate, frame_ms, fitting_total(entries, rate, frame_ms)},
      {rate, frame_ms, (hash >> 6) % 1000000},
      {48000, 20, 0},
      {48000, 20, UINT64_MAX},
  };
}

void convert(const std::vector<JbmTraceEntry>& entries, const ConversionSetting& setting) {
  const Result<std::variant<TsmMapping, JbmLengthError>> converted =
      jbm_trace_to_mapping(entries, setting.sample_rate, setting.frame_ms, setting.total);
  // A conversion that fails outright, rather than with a length error, only has to be a
  // well-formed refusal.
  if (!converted.ok()) {
    checked_failure(converted.status());
    return;
  }
  const std::variant<TsmMapping, JbmLengthError>& result = converted.value();
  if (const TsmMapping* mapping = std::get_if<TsmMapping>(&result)) {
    // An accepted mapping covers exactly the WAV length it was given.
    require(mapping->len_post_tsm() == setting.total, "len_post_tsm differs from the WAV length");
    check_mapping(*mapping);
  } else {
    const std::string text = std::get<JbmLengthError>(result).text();
    // A length mismatch is a normal outcome, but its text must keep the prefix that users see.
    require(text.starts_with("JBM trace has invalid length. Expected: "), "JbmLengthError text");
  }
}

// --- command line -----------------------------------------------------------

std::vector<std::string> split_arguments(std::span<const uint8_t> bytes) {
  // Splits on zero bytes. "a\0\0b" gives "a", "" and "b"; a trailing empty piece is dropped, so
  // "a\0" gives only "a".
  std::vector<std::string> args;
  std::string current;
  for (uint8_t b : bytes) {
    if (b == 0) {
      args.push_back(std::move(current));
      current.clear();
    } else {
      current.push_back(static_cast<char>(b));
    }
  }
  if (!current.empty()) args.push_back(std::move(current));
  return args;
}

bool contains(const std::vector<std::string>& args, const std::string& arg) {
  for (const std::string& a : args) {
    if (a == arg) return true;
  }
  return false;
}

void check_options(const CliOptions& options, const std::vector<std::string>& args) {
  // The parser may only take file names from the arguments it was given.
  require(contains(args, options.ref_wav_filename) && contains(args, options.cut_wav_filename),
          "file names that are no arguments");
  // Each of these requires names an option combination that the parser must refuse.
  require(!(options.tsm_trace && (options.ref_jbm_trace || options.cut_jbm_trace)),
          "--tsm-trace accepted with a JBM trace");
  require(!(options.print_per_segment_mld && options.print_ctest_measurement),
          "--per-segment accepted with --print-ctest-measurement");
  require(!(options.ref_jbm_trace && !options.cut_jbm_trace),
          "--ref-jbm-trace accepted without --cut-jbm-trace");
  require(!(options.cut_jbm_trace_epf && !options.cut_jbm_trace),
          "--cut-jbm-trace-epf accepted without --cut-jbm-trace");
}

void check_outcome(const CliParseOutcome& outcome, const std::vector<std::string>& args) {
  // Every one of the four outcomes has its own checks; an accepted command line is checked against
  // its arguments.
  if (const auto* usage = std::get_if<UsageError>(&outcome)) {
    require(usage->text.starts_with("error: "), "usage error without \"error: \"");
    require(usage->text.ends_with("For more information try --help\n"), "usage error without hint");
  } else if (const auto* help = std::get_if<HelpRequest>(&outcome)) {
    require(help->text.starts_with(version_text()), "help screen without the version line");
  } else if (const auto* version = std::get_if<VersionRequest>(&outcome)) {
    require(version->text == version_text(), "version text");
  } else {
    check_options(std::get<CliOptions>(outcome), args);
  }
}

}  // namespace

Status run_wav_input(std::span<const uint8_t> bytes) {
  const std::string& path = input_file_with(bytes);
  // Parsing from memory and reading from the file must agree, both on the failure status and, on
  // success, bit for bit.
  const Result<WavData> parsed = WavData::parse(bytes, path);
  const Result<WavData> read = WavData::read(path);
  require(parsed.status() == read.status(), "parse and read of the same bytes fail differently");
  if (!parsed.ok()) return checked_failure(parsed.status());
  require(read.ok() && same_wav(*parsed, *read), "parse and read of the same bytes differ");
  check_wav(*parsed);
  return Status();
}

Status run_jbm_trace_input(std::span<const uint8_t> bytes) {
  const std::string& path = input_file_with(bytes);
  const Result<std::vector<JbmTraceEntry>> entries = read_jbm_trace(path);
  if (!entries.ok()) return checked_failure(entries.status());
  check_validated_entries(*entries);
  for (const ConversionSetting& setting : conversion_settings(*entries, fnv1a(bytes))) {
    convert(*entries, setting);
  }
  return Status();
}

Status run_tsm_trace_input(std::span<const uint8_t> bytes) {
  const std::string& path = input_file_with(bytes);
  const Result<TsmMapping> mapping = read_tsm_trace(path);
  if (!mapping.ok()) return checked_failure(mapping.status());
  check_mapping(*mapping);
  return Status();
}

Status run_command_line_input(std::span<const uint8_t> bytes) {
  const std::vector<std::string> args = split_arguments(bytes);
  std::vector<const char*> argv = {"sonivex-cli"};
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  argv.push_back(nullptr);
  // argc counts the program name, and argv ends with nullptr, as in main.
  const CliParseOutcome outcome = parse_cli(static_cast<int>(args.size() + 1), argv.data());
  check_outcome(outcome, args);
  if (const auto* usage = std::get_if<UsageError>(&outcome)) {
    // A usage error is this input's refusal and must carry a message.
    return checked_failure(Status::reported_error(usage->text));
  }
  return Status();
}

Status run_manifest_input(std::span<const uint8_t> bytes) {
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  // A fixed file name makes the prefix of every error message predictable.
  const Result<std::vector<suite::SuiteRow>> rows = suite::parse_manifest(text, "pkg/m.tsv", {});
  if (!rows.ok()) {
    // A message names the line, and quotes at most 100 bytes of a cell.
    if (!rows.status().message().starts_with("pkg/m.tsv:")) broken_promise("message names the line");
    // The 700-byte bound keeps messages short even when they quote a cell.
    if (rows.status().message().size() > 700) broken_promise("short message");
    return checked_failure(rows.status());
  }
  std::set<std::string> ids;
  for (const suite::SuiteRow& row : *rows) {
    // Every accepted row needs a non-empty id that row_id_fault accepts, an id not seen before,
    // and both file names.
    if (row.id.empty() || suite::row_id_fault(row.id)) broken_promise("row id fit for every output");
    if (!ids.insert(row.id).second) broken_promise("ids unique");
    if (row.options.ref_wav.empty() || row.options.cut_wav.empty()) broken_promise("files named");
  }
  return Status();
}

Status run_merge_line_input(std::span<const uint8_t> bytes) {
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (suite::is_run_end_line(text)) {
    const Result<suite::RunEnd> end = suite::read_run_end(text);
    return end.ok() ? Status() : checked_failure(end.status());
  }
  const Result<suite::RowLine> line = suite::read_row_line(text);
  if (!line.ok()) return checked_failure(line.status());
  const suite::RowRecord& r = line->record;
  // Both bounds are checked: a row index from 1 to rows, and rows from 1 to kMaxSuiteRows.
  if (r.rows < 1 || r.rows > suite::kMaxSuiteRows || r.row < 1 || r.row > r.rows) {
    broken_promise("row within rows");
  }
  // Written as a negated conjunction, so a NaN seconds value also breaks the promise.
  if (!(r.seconds >= 0.0 && r.seconds <= suite::kMaxRowSeconds)) broken_promise("seconds in range");
  // Six fields, then for a row that could not be compared the side and
  // each path at fault.
  const std::string row = suite::row_line(r);
  // The field count is the number of tabs plus one.
  const auto fields = static_cast<size_t>(std::count(row.begin(), row.end(), '\t')) + 1;
  // A compared row has 6 fields. A row with a fault side has 7 plus one per faulty path; for
  // example, two paths give 9.
  const size_t expected_fields = r.fault_side.empty() ? 6 : 7 + r.fault_paths.size();
  // The only newline must be the last character.
  if (row.find('\n') != row.size() - 1 || fields != expected_fields) {
    broken_promise("a row line is one line of its fields");
  }
  suite::Totals totals;
  totals.add(r);
  // A one-row JUnit report is rendered from this record to check what the record can put into XML.
  const std::string xml = suite::render_junit({r}, totals, std::string("html"), suite::RunEnd{});
  if (!is_valid_utf8(xml)) broken_promise("JUnit file in UTF-8");
  for (const char c : xml) {
    const auto byte = static_cast<unsigned char>(c);
    // Control characters other than tab, line feed and carriage return are not allowed in XML 1.0.
    if (byte < 0x20 && c != '\n' && c != '\t' && c != '\r') broken_promise("XML 1.0 characters");
  }
  // Every time attribute value must be non-empty and made of digits and dots only.
  for (size_t at = xml.find(" time=\""); at != std::string::npos; at = xml.find(" time=\"", at + 1)) {
    const size_t start = at + 7;
    const size_t end = xml.find('"', start);
    const std::string_view time = std::string_view(xml).substr(start, end - start);
    if (time.empty() || time.find_first_not_of("0123456789.") != std::string_view::npos) {
      broken_promise("JUnit times are decimals");
    }
  }
  // An excerpt's WAV file holds the samples its range says: a 44-byte header
  // and four bytes a sample, whatever the member claimed.
  if (r.excerpts) {
    // For example, a range of 48000 samples requires a file of 44 + 4 × 48000 = 192044 bytes.
    if (line->ref_excerpt_wav.size() != 44 + 4 * r.excerpts->ref_range.len() ||
        line->cut_excerpt_wav.size() != 44 + 4 * r.excerpts->cut_range.len()) {
      broken_promise("an excerpt's file holds its range");
    }
  }
  return Status();
}

}  // namespace sonivex::fuzz
