#include "lib/src/wav.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <span>

#include "lib/src/check.h"
#include "sonivex_support/platform/file_io.h"
#include "sonivex_support/quote.h"

namespace sonivex {
namespace {

// The single-precision numbers nearest 1/32767 and 1/8388607: full scale
// positive maps to exactly 1.0, the most negative code to slightly below -1.0.
constexpr float kInt16Scale = 3.0518509447574615e-05f;
constexpr float kInt24Scale = 1.1920930376163597e-07f;

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatIeeeFloat = 3;
constexpr uint16_t kFormatExtensible = 0xFFFE;

// KSDATAFORMAT_SUBTYPE_PCM as stored in the file; the IEEE-float sub-format
// differs only in its first byte (3 instead of 1).
constexpr std::array<uint8_t, 16> kSubFormatPcm = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00,
                                                   0x10, 0x00, 0x80, 0x00, 0x00, 0xAA,
                                                   0x00, 0x38, 0x9B, 0x71};

constexpr const char* kShortFile = "Failed to read enough bytes.";
constexpr const char* kUnsupported = "unsupported wav format";
constexpr const char* kTooWide = "sample too wide for its format";

// A byte source is what the WAV parser reads from: `read_some(dst, n)` fills
// up to n bytes (fewer only at the end), `skip(n)` moves ahead (past the end
// is allowed; the next read then finds nothing), `bytes_left()` tells how many
// bytes remain when that is known.
//
// A source also keeps the parse's first failure. Once one is recorded, reads
// find nothing, later failures are dropped, and the parser returns the first
// one at its next check: the message is always that of the first fault in
// file order.
class SourceFailure {
 public:
  bool failed() const { return !failure_.ok(); }
  const Status& failure() const { return failure_; }

  /// Records `status` unless a failure is already recorded; returns the
  /// recorded one.
  Status fail(Status status) {
    if (!failed()) failure_ = std::move(status);
    return failure_;
  }

 private:
  Status failure_;
};

/// Buffered sequential reader of one file. An open or read error is a fatal
/// failure with the system's description.
class FileSource : public SourceFailure {
 public:
  explicit FileSource(const std::string& path, InputTap* tap = nullptr) : path_(path), tap_(tap) {
    if (const int error = file_.open_for_reading(path); error != 0) {
      fail_system("open", error);
      return;
    }
    size_ = file_.regular_size();
  }
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;

  /// Reads up to n bytes; fewer only at the end of the file. Large requests go
  /// straight into dst.
  size_t read_some(uint8_t* dst, size_t n) {
    if (failed()) return 0;
    size_t got = std::min(n, buffer_end_ - buffer_pos_);
    std::memcpy(dst, buffer_.data() + buffer_pos_, got);
    buffer_pos_ += got;
    while (got < n) {
      if (n - got >= buffer_.size()) {
        const size_t r = sys_read(dst + got, n - got);
        if (r == 0) break;
        got += r;
        continue;
      }
      if (fill_buffer() == 0) break;
      const size_t take = std::min(n - got, buffer_end_);
      std::memcpy(dst + got, buffer_.data(), take);
      buffer_pos_ = take;
      got += take;
    }
    if (tap_ != nullptr) tap_->see(pos_, dst, got);
    pos_ += got;
    return got;
  }

  /// Moves n bytes ahead. Skipping past the end is not an error by itself:
  /// the next read then finds the file ended.
  void skip(uint64_t n) {
    if (failed()) return;
    if (tap_ != nullptr && tap_->observer != nullptr && pos_ + n > tap_->told) {
      drop(n);  // the observer is told every byte once, skipped or not
      return;
    }
    const uint64_t buffered = buffer_end_ - buffer_pos_;
    if (n <= buffered) {
      buffer_pos_ += static_cast<size_t>(n);
      pos_ += n;
      return;
    }
    n -= buffered;
    pos_ += buffered;
    buffer_pos_ = buffer_end_ = 0;
    if (size_) {
      pos_ += n;
      if (const int error = file_.seek(pos_); error != 0) fail_system("read", error);
      return;
    }
    while (n > 0) {  // not seekable (a pipe): read and drop
      const size_t got = fill_buffer();
      if (got == 0) return;
      const size_t used = static_cast<size_t>(std::min<uint64_t>(n, got));
      buffer_pos_ = used;
      pos_ += used;
      n -= used;
    }
  }

  /// Reads from byte `offset` to the end of the file, for the observer only.
  /// False when a read fails.
  bool read_to_end_from(uint64_t offset) {
    if (failed()) return false;
    const uint64_t buffered_from = pos_ - buffer_pos_;
    if (offset >= buffered_from && offset <= buffered_from + buffer_end_) {
      buffer_pos_ = static_cast<size_t>(offset - buffered_from);
      pos_ = offset;
    } else if (offset != pos_) {
      if (!size_) return false;  // a pipe cannot go back
      buffer_pos_ = buffer_end_ = 0;
      pos_ = offset;
      if (const int error = file_.seek(pos_); error != 0) {
        fail_system("read", error);
        return false;
      }
    }
    std::vector<uint8_t> scratch(kBufferBytes);
    while (read_some(scratch.data(), scratch.size()) > 0) {
    }
    return !failed();
  }

  /// Bytes between the current position and the end of a regular file;
  /// nothing for a file whose size is unknown.
  std::optional<uint64_t> bytes_left() const {
    if (!size_) return std::nullopt;
    return *size_ > pos_ ? *size_ - pos_ : 0;
  }

  /// Bytes from the start of the file to the current position.
  uint64_t position() const { return pos_; }

  /// Moves back (or ahead) to `offset` bytes from the start of a regular
  /// file; false after a failure (recorded).
  bool seek_to(uint64_t offset) {
    if (failed()) return false;
    buffer_pos_ = buffer_end_ = 0;
    pos_ = offset;
    if (const int error = file_.seek(offset); error != 0) {
      fail_system("read", error);
      return false;
    }
    return true;
  }

  /// This version of the open file; nothing when the system cannot tell.
  std::optional<platform::FileStamp> stamp() const {
    platform::FileStamp stamp;
    if (file_.stamp(stamp) != 0) return std::nullopt;
    return stamp;
  }

 private:
  static constexpr size_t kBufferBytes = 64 * 1024;

  // Reads and drops n bytes (or up to the end).
  void drop(uint64_t n) {
    std::vector<uint8_t> scratch(static_cast<size_t>(std::min<uint64_t>(n, kBufferBytes)));
    while (n > 0) {
      const size_t want = static_cast<size_t>(std::min<uint64_t>(n, scratch.size()));
      const size_t got = read_some(scratch.data(), want);
      if (got == 0) {
        // Past the end, as a seek would go: the next read finds nothing.
        pos_ += n;
        return;
      }
      n -= got;
    }
  }

  void fail_system(const char* what, int error) {
    fail(Status::fatal(std::string("cannot ") + what + " wav file " + quote(path_) + ": " +
                       std::strerror(error)));
  }

  // One read that retries on interruption; 0 at the end of the file and
  // after an error (which is recorded).
  size_t sys_read(uint8_t* dst, size_t n) {
    size_t got = 0;
    if (const int error = file_.read(dst, n, got); error != 0) {
      fail_system("read", error);
      return 0;
    }
    return got;
  }

  size_t fill_buffer() {
    buffer_pos_ = 0;
    buffer_end_ = sys_read(buffer_.data(), buffer_.size());
    return buffer_end_;
  }

  std::string path_;
  InputTap* tap_ = nullptr;  // null: nobody is told the bytes
  platform::File file_;
  std::optional<uint64_t> size_;  // regular files only
  uint64_t pos_ = 0;
  std::vector<uint8_t> buffer_ = std::vector<uint8_t>(kBufferBytes);
  size_t buffer_pos_ = 0;
  size_t buffer_end_ = 0;
};

/// The bytes of a file already in memory.
class MemorySource : public SourceFailure {
 public:
  explicit MemorySource(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  size_t read_some(uint8_t* dst, size_t n) {
    if (failed()) return 0;
    const size_t got = std::min(n, bytes_.size() - pos_);
    if (got > 0) std::memcpy(dst, bytes_.data() + pos_, got);
    pos_ += got;
    return got;
  }

  void skip(uint64_t n) {
    pos_ += static_cast<size_t>(std::min<uint64_t>(n, bytes_.size() - pos_));
  }

  std::optional<uint64_t> bytes_left() const { return bytes_.size() - pos_; }

 private:
  std::span<const uint8_t> bytes_;
  size_t pos_ = 0;
};

/// Fills dst[0, n), or records "Failed to read enough bytes." and returns
/// false (dst may then hold anything).
template <typename Source>
bool read_exact(Source& source, uint8_t* dst, size_t n) {
  if (source.read_some(dst, n) == n) return true;
  source.fail(Status::fatal(kShortFile));
  return false;
}

template <typename Source>
uint16_t read_u16(Source& source) {
  uint8_t b[2] = {};
  read_exact(source, b, 2);
  return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

template <typename Source>
uint32_t read_u32(Source& source) {
  uint8_t b[4] = {};
  read_exact(source, b, 4);
  return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
         (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
}

template <typename Source>
std::array<uint8_t, 4> read_tag(Source& source) {
  std::array<uint8_t, 4> t{};
  read_exact(source, t.data(), t.size());
  return t;
}

struct Format {
  SampleFormat sample_format = SampleFormat::kInt;
  uint16_t channels = 0;
  uint32_t sample_rate = 0;
  uint16_t bits_per_sample = 0;   // valid bits for the extensible layout
  uint16_t bytes_per_sample = 0;  // container size
};

bool is_tag(const std::array<uint8_t, 4>& tag, const char (&text)[5]) {
  return std::memcmp(tag.data(), text, 4) == 0;
}

template <typename Source>
Result<SampleFormat> extensible_sub_format(Source& file) {
  std::array<uint8_t, 16> guid{};
  if (!read_exact(file, guid.data(), guid.size())) return file.failure();
  if (std::equal(guid.begin() + 1, guid.end(), kSubFormatPcm.begin() + 1)) {
    if (guid[0] == 0x01) return SampleFormat::kInt;
    if (guid[0] == 0x03) return SampleFormat::kFloat;
  }
  return file.fail(Status::fatal(kUnsupported));
}

// The parse's way out on a fault: the first failure recorded.
template <typename Source>
Status fault(Source& file, std::string message) {
  return file.fail(Status::fatal(std::move(message)));
}

// The fmt chunk's body: WAVEFORMAT (16 bytes), WAVEFORMATEX (18) or
// WAVEFORMATEXTENSIBLE (40). Consumes 16, 18 or 40 bytes.
constexpr uint64_t kExtensibleFmtSize = 40;

template <typename Source>
Result<Format> parse_fmt(Source& file, uint32_t chunk_len) {
  if (chunk_len < 16) return fault(file, "invalid fmt chunk size");
  const uint16_t format_tag = read_u16(file);
  const uint16_t channels = read_u16(file);
  const uint32_t sample_rate = read_u32(file);
  const uint32_t byte_rate = read_u32(file);
  const uint16_t block_align = read_u16(file);
  const uint16_t bits_per_sample = read_u16(file);
  if (file.failed()) return file.failure();

  if (channels == 0) return fault(file, "file contains zero channels");
  const uint32_t container_bits = static_cast<uint32_t>(block_align / channels) * 8;
  const uint64_t block_bytes_per_second = static_cast<uint64_t>(block_align) * sample_rate;
  if (container_bits > UINT16_MAX || container_bits != bits_per_sample ||
      block_bytes_per_second > UINT32_MAX || block_bytes_per_second != byte_rate) {
    return fault(file, "inconsistent fmt chunk");
  }
  if (bits_per_sample == 0) return fault(file, "bits per sample is 0");

  Format f;
  f.channels = channels;
  f.sample_rate = sample_rate;
  f.bits_per_sample = bits_per_sample;
  f.bytes_per_sample = static_cast<uint16_t>(bits_per_sample / 8);
  switch (format_tag) {
    case kFormatPcm:
      if (chunk_len == 18 || chunk_len == 40) {
        read_u16(file);  // extension size, whatever it says
        if (file.failed()) return file.failure();
        if (bits_per_sample != 8 && bits_per_sample != 16 && bits_per_sample != 24) {
          return fault(file, "bits per sample is not 8 or 16");
        }
        if (chunk_len == 40) file.skip(22);
      } else if (chunk_len != 16) {
        return fault(file, "unexpected fmt chunk size");
      }
      f.sample_format = SampleFormat::kInt;
      return f;
    case kFormatIeeeFloat:
      if (chunk_len == 18) {
        const uint16_t extension_size = read_u16(file);
        if (file.failed()) return file.failure();
        if (extension_size != 0) return fault(file, "unexpected WAVEFORMATEX size");
      } else if (chunk_len != 16) {
        return fault(file, "unexpected fmt chunk size");
      }
      if (bits_per_sample != 32) return fault(file, "bits per sample is not 32");
      f.sample_format = SampleFormat::kFloat;
      f.bytes_per_sample = 4;
      return f;
    case kFormatExtensible: {
      if (chunk_len < 40) return fault(file, "unexpected fmt chunk size");
      const uint16_t extension_size = read_u16(file);
      if (file.failed()) return file.failure();
      if (extension_size != 22) return fault(file, "unexpected WAVEFORMATEXTENSIBLE size");
      const uint16_t valid_bits = read_u16(file);
      read_u32(file);  // channel mask
      if (file.failed()) return file.failure();
      SONIVEX_ASSIGN_OR_RETURN(f.sample_format, extensible_sub_format(file));
      f.bits_per_sample = valid_bits;
      return f;
    }
    default:
      return fault(file, kUnsupported);
  }
}

// Walks the chunks up to the data chunk and returns its stated length.
//
// Every chunk before the data chunk is consumed whole, as RIFF requires: a
// chunk of odd length is followed by one pad byte, which is skipped too. So a
// "fact" chunk or an extensible fmt chunk longer than its standard 4 or 40
// bytes is read to its stated end, and a LIST chunk with odd-length text (a
// common sight) does not throw the walk off.
template <typename Source>
Result<uint32_t> walk_to_data(Source& file, std::optional<Format>& format) {
  for (;;) {
    const std::array<uint8_t, 4> id = read_tag(file);
    const uint32_t len = read_u32(file);
    if (file.failed()) return file.failure();
    uint64_t consumed = 0;
    if (is_tag(id, "fmt ")) {
      SONIVEX_ASSIGN_OR_RETURN(format, parse_fmt(file, len));
      // Every accepted layout has read its whole chunk but an extensible one
      // longer than 40 bytes.
      consumed = std::min<uint64_t>(len, kExtensibleFmtSize);
    } else if (is_tag(id, "data")) {
      return len;
    }
    file.skip(uint64_t{len} - consumed + (len % 2));
  }
}

// Reads `count` samples of kBytes bytes each, converting each with
// `convert` and appending them to `out`, one large block at a time. Memory
// grows with what the file really holds, not with what its data chunk claims.
template <size_t kBytes, typename Source, typename Convert>
Status read_samples(Source& file, uint64_t count, Convert convert, std::vector<float>& out) {
  const std::optional<uint64_t> left = file.bytes_left();
  if (left) out.reserve(static_cast<size_t>(std::min(count, *left / kBytes)));

  constexpr size_t kBlockSamples = 64 * 1024;
  std::vector<uint8_t> bytes(kBlockSamples * kBytes);
  std::vector<float> block(kBlockSamples);
  for (uint64_t done = 0; done < count;) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(kBlockSamples, count - done));
    if (!read_exact(file, bytes.data(), n * kBytes)) return file.failure();
    const uint8_t* src = bytes.data();
    for (size_t k = 0; k < n; ++k) block[k] = convert(src + k * kBytes);
    out.insert(out.end(), block.begin(), block.begin() + static_cast<ptrdiff_t>(n));
    done += n;
  }
  return Status();
}

inline float convert_int16(const uint8_t* b) {
  const auto s = static_cast<int16_t>(static_cast<uint16_t>(b[0] | (b[1] << 8)));
  return static_cast<float>(s) * kInt16Scale;
}

inline float convert_int24(const uint8_t* b) {
  const uint32_t u = static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
                     (static_cast<uint32_t>(b[2]) << 16);
  const int32_t s = static_cast<int32_t>(u << 8) >> 8;  // sign-extend 24 bits
  return static_cast<float>(s) * kInt24Scale;
}

inline float convert_float32(const uint8_t* b) {
  const uint32_t u = static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
                     (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
  return std::bit_cast<float>(u);
}

// The sample layouts the reader converts. A layout is only judged when there
// is a sample to read: an empty data chunk reads as empty whatever it holds.
Status check_layout(bool has_samples, uint16_t bytes_per_sample, uint16_t too_wide_above,
                    bool supported) {
  if (!has_samples) return Status();
  if (bytes_per_sample > too_wide_above) return Status::fatal(kTooWide);
  if (!supported) return Status::fatal(kUnsupported);
  return Status();
}

// What the header declares about the samples: their format and count, the
// layout judged as the whole-file read judges it before reading a sample.
struct DataChunk {
  Format format;
  uint32_t data_len = 0;  // bytes
  uint64_t count = 0;     // samples of all channels
};

// The header and chunk walk up to the first sample. `name` names the file in
// the message of the integer-width refusal.
template <typename Source>
Result<DataChunk> parse_header(Source& file, const std::string& name) {
  if (file.failed()) return file.failure();  // the file could not be opened
  const bool riff = is_tag(read_tag(file), "RIFF");
  if (file.failed()) return file.failure();
  if (!riff) return fault(file, "no RIFF tag found");
  read_u32(file);  // RIFF size: the chunks say how long they are
  const bool wave = is_tag(read_tag(file), "WAVE");
  if (file.failed()) return file.failure();
  if (!wave) return fault(file, "no WAVE tag found");

  std::optional<Format> format;
  SONIVEX_ASSIGN_OR_RETURN(const uint32_t data_len, walk_to_data(file, format));
  if (!format) return fault(file, "missing fmt chunk");
  const Format& f = *format;
  const uint64_t count = data_len / f.bytes_per_sample;
  if (count * f.bytes_per_sample != data_len) {
    return fault(file, "data chunk length is not a multiple of sample size");
  }
  if (count % f.channels != 0) return fault(file, "invalid data chunk length");

  const bool has_samples = count > 0;
  const uint16_t bytes = f.bytes_per_sample;
  if (f.sample_format == SampleFormat::kFloat) {
    SONIVEX_RETURN_IF_ERROR(check_layout(has_samples, bytes, 4, bytes == 4 && f.bits_per_sample == 32));
  } else if (f.bits_per_sample == 16) {
    SONIVEX_RETURN_IF_ERROR(check_layout(has_samples, bytes, 2, bytes == 2));
  } else if (f.bits_per_sample == 24) {
    SONIVEX_RETURN_IF_ERROR(check_layout(has_samples, bytes, 4, bytes == 3));
  } else {
    return fault(file, "wav file has unsupported format: " + quote(name));
  }
  return DataChunk{f, data_len, count};
}

// Reads the samples of a parsed header, in the format it declares.
template <typename Source>
Status read_chunk_samples(Source& file, const DataChunk& chunk, std::vector<float>& out) {
  const Format& f = chunk.format;
  if (f.sample_format == SampleFormat::kFloat) {
    return read_samples<4>(
        file, chunk.count, [](const uint8_t* b) { return convert_float32(b); }, out);
  }
  if (f.bits_per_sample == 16) {
    return read_samples<2>(
        file, chunk.count, [](const uint8_t* b) { return convert_int16(b); }, out);
  }
  return read_samples<3>(
      file, chunk.count, [](const uint8_t* b) { return convert_int24(b); }, out);
}

// Converts `count` stored samples of the declared format.
void convert_samples(const Format& f, const uint8_t* src, size_t count, float* out) {
  if (f.sample_format == SampleFormat::kFloat) {
    for (size_t k = 0; k < count; ++k) out[k] = convert_float32(src + 4 * k);
  } else if (f.bits_per_sample == 16) {
    for (size_t k = 0; k < count; ++k) out[k] = convert_int16(src + 2 * k);
  } else {
    for (size_t k = 0; k < count; ++k) out[k] = convert_int24(src + 3 * k);
  }
}

// Converts the channels [first, first + count) of `frames` stored frames of
// `channels` channels, frame after frame.
void convert_channels(const Format& f, const uint8_t* src, size_t frames, uint16_t channels,
                      uint16_t first, uint16_t count, float* out) {
  const size_t width = f.bytes_per_sample;
  const size_t stride = width * channels;
  src += width * first;
  for (size_t k = 0; k < frames; ++k, src += stride, out += count) {
    convert_samples(f, src, count, out);
  }
}

WavData wav_of(const DataChunk& chunk) {
  WavData wav;
  wav.sample_rate = chunk.format.sample_rate;
  wav.channels = chunk.format.channels;
  wav.bits_per_sample = chunk.format.bits_per_sample;
  wav.sample_format = chunk.format.sample_format;
  return wav;
}

// The whole file: header, chunk walk, samples.
template <typename Source>
Result<WavData> parse_wav(Source& file, const std::string& name) {
  SONIVEX_ASSIGN_OR_RETURN(const DataChunk chunk, parse_header(file, name));
  WavData wav = wav_of(chunk);
  SONIVEX_RETURN_IF_ERROR(read_chunk_samples(file, chunk, wav.samples));
  return wav;
}

}  // namespace

Result<WavData> WavData::read(const std::string& path) {
  FileSource file(path);
  return parse_wav(file, path);
}

Result<WavData> WavData::parse(std::span<const uint8_t> bytes, const std::string& name) {
  MemorySource source(bytes);
  return parse_wav(source, name);
}

// One pass over the samples: either the file, kept open from the first pass
// to the last and moved back to its first sample, or the samples already
// read whole.
struct WavBlockReader::Impl {
  std::string path;
  InputTap tap;  // lives as long as the reader: each pass's file tells it
  DataChunk chunk;
  WavLayout layout;
  std::unique_ptr<FileSource> file;  // null when the samples are in memory
  uint64_t data_offset = 0;          // bytes before the first sample
  platform::FileStamp stamp;         // the open file as it was opened
  std::vector<float> samples;        // a file that cannot be sized in advance
  bool in_memory = false;
  uint64_t frame = 0;   // next frame of the pass
  bool fresh = false;   // the open file stands at its first sample, unread
  bool failed = false;  // a pass failed on the file
  std::vector<uint8_t> bytes;
};

namespace {

// The failure of a file that is not the one the comparison started with.
Status changed(const std::string& path) {
  return Status::fatal("wav file " + quote(path) + " changed while it was compared");
}

// Opens `path` and walks its header; for a regular file, the data chunk must
// fit in what the file holds (the whole-file read would fail on it with the
// same text, before anything is compared).
Result<std::unique_ptr<FileSource>> open_at_samples(const std::string& path, DataChunk& chunk,
                                                    InputTap* tap) {
  auto file = std::make_unique<FileSource>(path, tap);
  SONIVEX_ASSIGN_OR_RETURN(chunk, parse_header(*file, path));
  return file;
}

}  // namespace

WavBlockReader::WavBlockReader() : impl_(std::make_unique<Impl>()) {}
WavBlockReader::~WavBlockReader() = default;
WavBlockReader::WavBlockReader(WavBlockReader&&) noexcept = default;
WavBlockReader& WavBlockReader::operator=(WavBlockReader&&) noexcept = default;

Result<WavBlockReader> WavBlockReader::open(const std::string& path, InputTap tap) {
  WavBlockReader reader;
  Impl& r = *reader.impl_;
  r.path = path;
  r.tap = tap;
  SONIVEX_ASSIGN_OR_RETURN(r.file, open_at_samples(path, r.chunk, &r.tap));
  const std::optional<uint64_t> left = r.file->bytes_left();
  if (left) {
    if (*left < r.chunk.data_len) return Status::fatal(kShortFile);
    const std::optional<platform::FileStamp> stamp = r.file->stamp();
    if (!stamp) return changed(r.path);
    r.stamp = *stamp;
    r.data_offset = r.file->position();
    r.fresh = true;
  } else {
    // Not sizable in advance (a pipe): read whole now, as read() does.
    SONIVEX_RETURN_IF_ERROR(read_chunk_samples(*r.file, r.chunk, r.samples));
    r.in_memory = true;
    // An observer is still told what follows the samples.
    if (r.tap.observer == nullptr) r.file.reset();
  }
  const Format& f = r.chunk.format;
  r.layout = WavLayout{f.sample_rate, f.channels, f.bits_per_sample, f.sample_format,
                       r.chunk.count / f.channels};
  return reader;
}

WavBlockReader WavBlockReader::of_samples(WavData wav) {
  WavBlockReader reader;
  Impl& r = *reader.impl_;
  r.layout = WavLayout{wav.sample_rate, wav.channels, wav.bits_per_sample, wav.sample_format,
                       wav.len()};
  r.samples = std::move(wav.samples);
  r.in_memory = true;
  return reader;
}

const WavLayout& WavBlockReader::layout() const { return impl_->layout; }

bool WavBlockReader::in_memory() const { return impl_->in_memory; }

Status WavBlockReader::start_pass() {
  Status status = start_pass_once();
  if (!status.ok()) impl_->failed = true;
  return status;
}

Status WavBlockReader::start_pass_once() {
  Impl& r = *impl_;
  r.frame = 0;
  if (r.in_memory) return Status();
  SONIVEX_RETURN_IF_ERROR(check_unchanged());
  if (r.fresh) return Status();
  if (!r.file->seek_to(r.data_offset)) return r.file->failure();
  r.fresh = true;
  return Status();
}

bool WavBlockReader::failed() const { return impl_->failed; }

Status WavBlockReader::check_unchanged() const {
  const Impl& r = *impl_;
  if (r.in_memory) return Status();
  // Written to since it was opened (in place, even to the same length), or
  // its name now names another file (one renamed over it).
  const std::optional<platform::FileStamp> now = r.file->stamp();
  const std::optional<platform::FileIdentity> named = platform::file_identity(r.path);
  if (!now || *now != r.stamp || !named || *named != r.stamp.identity) return changed(r.path);
  return Status();
}

Result<size_t> WavBlockReader::read(float* out, size_t max_frames) {
  return read_channels(out, max_frames, 0, impl_->layout.channels);
}

Result<size_t> WavBlockReader::read_channels(float* out, size_t max_frames, uint16_t first,
                                             uint16_t count) {
  Impl& r = *impl_;
  const uint16_t channels = r.layout.channels;
  SONIVEX_RETURN_IF_ERROR(check(count <= channels && first <= channels - count,
                                "assertion failed: channels read lie in the file"));
  const size_t n = static_cast<size_t>(std::min<uint64_t>(max_frames, r.layout.frames - r.frame));
  if (n == 0) return n;
  if (r.in_memory) {
    const float* src = r.samples.data() + r.frame * channels + first;
    for (size_t k = 0; k < n; ++k) std::copy_n(src + k * channels, count, out + k * count);
  } else {
    r.fresh = false;
    const size_t bytes = n * channels * r.chunk.format.bytes_per_sample;
    if (r.bytes.size() < bytes) r.bytes.resize(bytes);
    if (!read_exact(*r.file, r.bytes.data(), bytes)) {
      r.failed = true;
      return r.file->failure();
    }
    if (count == channels) {
      convert_samples(r.chunk.format, r.bytes.data(), n * channels, out);
    } else {
      convert_channels(r.chunk.format, r.bytes.data(), n, channels, first, count, out);
    }
  }
  r.frame += n;
  return n;
}

void WavBlockReader::tell_rest() {
  Impl& r = *impl_;
  if (r.tap.observer == nullptr || r.file == nullptr) return;
  if (!r.file->read_to_end_from(r.tap.told)) return;
  r.tap.observer->end(r.tap.file);
  r.tap.observer = nullptr;  // told once
}

void InputTap::see(uint64_t offset, const uint8_t* bytes, size_t n) {
  if (observer == nullptr || offset > told || offset + n <= told) return;
  const size_t known = static_cast<size_t>(told - offset);
  observer->bytes(file, std::span<const uint8_t>(bytes + known, n - known));
  told = offset + n;
}

namespace {

// Samples i, i + n, ... below the end of `total` samples of n channels: one
// per frame, and one more from a trailing partial frame that reaches channel i.
size_t channel_length(size_t total, uint16_t n, uint16_t i) {
  return i < total ? (total - i + n - 1) / n : 0;
}

}  // namespace

std::vector<float> WavData::channel(uint16_t i) const {
  if (i >= channels) return {};
  std::vector<float> out(channel_length(samples.size(), channels, i));
  // Indexed from the start: no pointer is formed past an empty buffer, whose
  // data() may be null.
  for (size_t k = 0; k < out.size(); ++k) out[k] = samples[i + k * channels];
  return out;
}

std::vector<std::vector<float>> WavData::split_channels() const {
  std::vector<std::vector<float>> out(channels);
  std::vector<float*> dst(channels);
  for (uint16_t i = 0; i < channels; ++i) {
    out[i].resize(channel_length(samples.size(), channels, i));
    dst[i] = out[i].data();
  }
  const float* src = samples.data();
  const size_t frames = samples.size() / channels;
  for (size_t k = 0; k < frames; ++k, src += channels) {
    for (uint16_t i = 0; i < channels; ++i) dst[i][k] = src[i];
  }
  for (uint16_t i = 0; i < samples.size() % channels; ++i) dst[i][frames] = src[i];
  return out;
}

float pcm16_sample(int16_t value) { return static_cast<float>(value) * kInt16Scale; }

float pcm24_sample(int32_t value) { return static_cast<float>(value) * kInt24Scale; }

}  // namespace sonivex
