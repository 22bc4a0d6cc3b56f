// WAV input: one RIFF/WAVE file read whole into memory, every sample
// converted to a 32-bit float and kept interleaved.
#ifndef SONIVEX_LIB_WAV_H_
#define SONIVEX_LIB_WAV_H_

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "sonivex/input_observer.h"
#include "sonivex/status.h"

namespace sonivex {

enum class SampleFormat { kInt, kFloat };

/// A 16-bit and a 24-bit integer PCM sample as the reader converts it, for
/// samples that come from memory instead of a file.
float pcm16_sample(int16_t value);
float pcm24_sample(int32_t value);  // value in [-2^23, 2^23)

/// One WAV file in memory. Invariant: samples.size() is a multiple of
/// channels (at least 1).
struct WavData {
  std::vector<float> samples;  // interleaved, frame after frame
  uint32_t sample_rate = 0;
  uint16_t channels = 1;
  uint16_t bits_per_sample = 0;  // the valid bits for the extensible layout
  SampleFormat sample_format = SampleFormat::kInt;

  /// Reads `path` whole: 16- and 24-bit integer PCM (scaled by the single-
  /// precision numbers nearest 1/32767 and 1/8388607) and 32-bit IEEE float
  /// (kept as stored), in plain, WAVEFORMATEX or WAVEFORMATEXTENSIBLE
  /// layouts. Any failure is a fatal failure with the fault's text, e.g.
  /// "no RIFF tag found", "Failed to read enough bytes.",
  /// "unsupported wav format", "sample too wide for its format",
  /// `cannot open wav file "<name>": <system's description>`.
  static Result<WavData> read(const std::string& path);

  /// read() on the bytes of a file already in memory; `name` stands for the
  /// file name in messages.
  static Result<WavData> parse(std::span<const uint8_t> bytes, const std::string& name);

  /// The samples of channel i (i, i + n, i + 2n, ...); nothing for a
  /// channel the file does not have.
  std::vector<float> channel(uint16_t i) const;

  /// channel(i) of every channel i in order, from one pass over the samples:
  /// the interleaved buffer is read once, not once per channel.
  std::vector<std::vector<float>> split_channels() const;

  /// Samples per channel.
  uint64_t len() const { return samples.size() / channels; }
};

/// What a WAV file's header declares about its samples.
struct WavLayout {
  uint32_t sample_rate = 0;
  uint16_t channels = 1;
  uint16_t bits_per_sample = 0;  // the valid bits for the extensible layout
  SampleFormat sample_format = SampleFormat::kInt;
  uint64_t frames = 0;  // samples per channel
};

/// Where the bytes of a file go as they are read, besides the parser: an
/// observer of the comparison's inputs, told each byte once in file order.
struct InputTap {
  InputObserver* observer = nullptr;
  InputFile file = InputFile::kRefWav;
  uint64_t told = 0;  // bytes told so far, from the first one

  /// Tells the part of bytes [offset, offset + n) not told yet, when it
  /// follows what was told without a gap.
  void see(uint64_t offset, const uint8_t* bytes, size_t n);
};

/// One WAV file read in blocks of whole frames, in as many passes over the
/// samples as a comparison needs, without holding the samples: the memory a
/// pass takes is that of its blocks. The file stays open from the first
/// pass to the last. A file that cannot be sized in advance
/// (a pipe) is read whole when opened, as WavData::read reads it, and its
/// passes run over the samples in memory.
class WavBlockReader {
 public:
  /// Walks the header as WavData::read does, with the same failures in the
  /// same order, and then checks that the data chunk fits in what a regular
  /// file holds ("Failed to read enough bytes." otherwise, as the whole read
  /// would fail), so that a short file is refused before any sample is
  /// compared. The file stands at its first sample.
  /// With an observer in `tap`, the bytes are told as they are read (each
  /// once, over all passes) and skipped chunks are read, not sought over.
  static Result<WavBlockReader> open(const std::string& path, InputTap tap = {});

  /// Samples already in memory, read in blocks as a file read whole is.
  static WavBlockReader of_samples(WavData wav);

  WavBlockReader(WavBlockReader&&) noexcept;
  WavBlockReader& operator=(WavBlockReader&&) noexcept;
  ~WavBlockReader();

  const WavLayout& layout() const;
  /// The samples were read whole when the file was opened.
  bool in_memory() const;

  /// Starts a pass at the first frame: the file, kept open, is moved back to
  /// its first sample. A file changed since it was opened is a fatal failure
  /// ("wav file <name> changed while it was compared"; see
  /// check_unchanged).
  Status start_pass();

  /// The file is the one opened, as it was opened: the open file has the
  /// same size and modification and change times (nothing was written to
  /// it, not even in place to the same length), and its name still names
  /// it (no other file was renamed over it). A fatal failure otherwise.
  /// Samples read whole are never changed.
  Status check_unchanged() const;

  /// Reads up to `max_frames` frames of the pass into `out` (interleaved,
  /// converted as WavData::read converts them); returns the frames read, 0
  /// at the end of the samples. A read error is a fatal failure.
  Result<size_t> read(float* out, size_t max_frames);

  /// Reads what the passes left untold (what follows the samples, or the
  /// samples of a pass that stopped early) and tells the observer the end of
  /// the file. Nothing happens without an observer; a read error leaves the
  /// end untold.
  void tell_rest();

  /// A pass failed on this file (it could not be read again, or changed).
  bool failed() const;

  /// read() of the channels [first, first + count) alone: `out` gets
  /// `count` samples a frame. Every byte of the frames is still read; only
  /// the chosen channels are converted.
  Result<size_t> read_channels(float* out, size_t max_frames, uint16_t first, uint16_t count);

 private:
  WavBlockReader();
  Status start_pass_once();
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace sonivex

#endif  // SONIVEX_LIB_WAV_H_
