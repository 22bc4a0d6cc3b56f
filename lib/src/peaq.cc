/*
 * Runs the loudness engine over one channel, either all at once into a LoudnessMatrix or block by
 * block through a LoudnessStream. Both feed the engine the same sequence: leading zeros, the
 * channel, trailing and final zeros, then a flush, so both give the same rows. Both check the
 * sample rate and the length before creating an engine and reserving its output. The stream also
 * drops rows from the engine as they are taken, skipping the settling rows across calls.
 */
#include "lib/src/peaq.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include "mld/peaq_engine.h"
#include "lib/src/check.h"

namespace sonivex {
namespace {

constexpr uint32_t kRequiredSampleRate = mld::kPeaqSampleRate;
constexpr size_t kHop = mld::kPeaqRowSamples;
// With 6 leading zeros and the engine's dropped first step, frame f of the
// channel lands in row f + 9, which makes up for the delay of the filter bank
// and the smoothing window; the 954 trailing zeros carry the channel's end
// through that delay.
constexpr int32_t kLeadingZeros = 6;
constexpr int32_t kTrailingZeros = 858;
constexpr int32_t kFinalZeros = mld::kPeaqRowSamples;
constexpr int32_t kPadding = kLeadingZeros + kTrailingZeros + kFinalZeros;  // 960
// The engine counts samples in int32 and the padding is added to the channel.
constexpr size_t kMaxChannelSamples = INT32_MAX - kPadding;

struct EngineDeleter {
  void operator()(mld::PeaqState* state) const { mld::peaq_destroy(state); }
};
using Engine = std::unique_ptr<mld::PeaqState, EngineDeleter>;

void feed_zeros(mld::PeaqState* state, int32_t count) {
  // One shared zero buffer of 858 values, so every count passed here must be at most
  // kTrailingZeros; the calls pass 6, 858 and kFinalZeros.
  static constexpr float kZeros[kTrailingZeros] = {};
  mld::peaq_feed(state, kZeros, count);
}

}  // namespace

Result<LoudnessMatrix> LoudnessMatrix::compute(std::span<const float> samples,
                                               uint32_t sample_rate, double playback_level) {
  SONIVEX_RETURN_IF_ERROR(check_eq(sample_rate, kRequiredSampleRate,
                                   "the loudness engine requires a 48 kHz sample rate"));
  // Checked before the int32 cast below, so n + kPadding cannot overflow: 2147482688 samples is
  // refused, while 2147482687 + 960 is exactly INT32_MAX.
  if (samples.size() > kMaxChannelSamples) {
    return Status::fatal("channel of " + std::to_string(samples.size()) +
          " samples is too long for the loudness model (at most " +
          std::to_string(kMaxChannelSamples) + " samples)");
  }
  const int32_t n = static_cast<int32_t>(samples.size());

  Engine engine(mld::peaq_create(playback_level));
  // The whole padded length is reserved up front, so the engine holds every row at once for the
  // copy below.
  if (!engine || mld::peaq_reserve(engine.get(), n + kPadding) == nullptr) {
    return Status::fatal("out of memory for the loudness model of a channel of " +
                         std::to_string(n) + " samples");
  }
  // The order matters: it decides which row each frame lands in, and LoudnessStream repeats it to
  // stay bit for bit equal.
  feed_zeros(engine.get(), kLeadingZeros);
  mld::peaq_feed(engine.get(), samples.data(), n);
  feed_zeros(engine.get(), kTrailingZeros);
  feed_zeros(engine.get(), kFinalZeros);
  mld::peaq_flush(engine.get());

  const mld::PeaqResult result = mld::peaq_result(engine.get());
  const size_t rows = static_cast<size_t>(result.rows);
  const size_t bands = static_cast<size_t>(result.bands);
  LoudnessMatrix matrix;
  matrix.data.resize(rows * bands);
  for (size_t i = 0; i < rows * bands; ++i) matrix.data[i] = static_cast<float>(result.data[i]);
  matrix.bands = bands;
  // The rows include the settling rows: 0 samples give 9 rows and 0 frames, while 97 samples give
  // 11 rows and 2 frames.
  matrix.frames = rows - kSettlingRows;
  matrix.hop = kHop;
  return matrix;
}

// Wrapping the engine pointer keeps it out of the header; the special members below are defaulted
// here, where this type is complete.
struct LoudnessStream::Engine {
  ::sonivex::Engine state;
};

LoudnessStream::LoudnessStream() = default;
LoudnessStream::LoudnessStream(LoudnessStream&&) noexcept = default;
LoudnessStream& LoudnessStream::operator=(LoudnessStream&&) noexcept = default;
LoudnessStream::~LoudnessStream() = default;

Status LoudnessStream::check_channel(uint64_t samples, uint32_t sample_rate) {
  SONIVEX_RETURN_IF_ERROR(check_eq(sample_rate, kRequiredSampleRate,
                                   "the loudness engine requires a 48 kHz sample rate"));
  if (samples > kMaxChannelSamples) {
    return Status::fatal("channel of " + std::to_string(samples) +
          " samples is too long for the loudness model (at most " +
          std::to_string(kMaxChannelSamples) + " samples)");
  }
  return Status();
}

Result<LoudnessStream> LoudnessStream::create(uint64_t samples, uint32_t sample_rate,
                                              double playback_level, size_t block) {
  SONIVEX_RETURN_IF_ERROR(check_channel(samples, sample_rate));
  LoudnessStream stream;
  stream.bands_ = static_cast<size_t>(mld::kPeaqBands);
  // A channel of no samples has no frames: only settling rows, which are
  // never read, so no engine is run for it.
  if (samples == 0) return stream;
  const int32_t n = static_cast<int32_t>(samples);
  ::sonivex::Engine engine(mld::peaq_create(playback_level));
  // Room for the rows of one block and the padding: the rows are taken as
  // they come.
  const size_t reserved = std::min(samples, uint64_t{block}) + kPadding;
  if (!engine || mld::peaq_reserve(engine.get(), static_cast<int32_t>(reserved)) == nullptr) {
    return Status::fatal("out of memory for the loudness model of a channel of " +
                         std::to_string(n) + " samples");
  }
  feed_zeros(engine.get(), kLeadingZeros);
  stream.engine_ = std::make_unique<Engine>(Engine{std::move(engine)});
  stream.samples_ = samples;
  // Overwrites the band count set above with the engine's own count; a zero-sample stream keeps
  // kPeaqBands.
  stream.bands_ = static_cast<size_t>(mld::peaq_result(stream.engine_->state.get()).bands);
  // This rounds up: 97 samples give 1 + 1 = 2 frames.
  stream.frames_ = samples / kHop + (samples % kHop != 0);
  return stream;
}

void LoudnessStream::feed(std::span<const float> samples) {
  if (!engine_) return;  // no samples, no frames
  mld::PeaqState* state = engine_->state.get();
  mld::peaq_feed(state, samples.data(), static_cast<int32_t>(samples.size()));
  fed_ += samples.size();
  // The padding and the flush run once, when the fed total reaches the declared length exactly.
  if (fed_ == samples_) {
    feed_zeros(state, kTrailingZeros);
    feed_zeros(state, kFinalZeros);
    mld::peaq_flush(state);
  }
}

void LoudnessStream::take_frames(std::vector<float>& out) {
  if (!engine_) return;
  mld::PeaqState* state = engine_->state.get();
  const mld::PeaqResult result = mld::peaq_result(state);
  const size_t rows = static_cast<size_t>(result.rows);
  const size_t bands = static_cast<size_t>(result.bands);
  // Settling rows still to skip in this batch. With 5 rows first, all 5 are skipped; with 7 rows
  // next, 4 more are skipped and 3 frames are appended.
  const size_t settling_left =
      rows_taken_ < LoudnessMatrix::kSettlingRows
          ? std::min(rows, static_cast<size_t>(LoudnessMatrix::kSettlingRows - rows_taken_))
          : 0;
  for (size_t i = settling_left * bands; i < rows * bands; ++i) {
    out.push_back(static_cast<float>(result.data[i]));
  }
  // Dropping the returned rows means the next peaq_result shows only new rows, which is what
  // rows_taken_ counts.
  mld::peaq_drop_rows(state, result.rows);
  rows_taken_ += rows;
}

size_t LoudnessStream::bands() const { return bands_; }

}  // namespace sonivex
