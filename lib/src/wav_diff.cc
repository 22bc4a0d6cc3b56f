#include "lib/src/wav_diff.h"

#include <cmath>
#include <string>

#include "lib/src/fatal.h"
#include "lib/src/utils.h"

namespace sonivex {

namespace {

constexpr uint32_t kSupportedSampleRate = 48000;
constexpr uint64_t kSamplesPerMs = 48;

std::optional<Error> check_sample_rate(uint32_t rate) {
  if (rate == kSupportedSampleRate) return std::nullopt;
  return Error{"sample rate of " + std::to_string(rate) +
               " is not supported; currently only 48 kHz is supported"};
}

// ⌈samples per channel ÷ frame_size⌉ in single precision, converted with
// saturation: NaN or negative give 0, too large gives the largest value.
uint64_t single_precision_frame_count(uint64_t total_samples, uint16_t channels,
                                      uint64_t frame_size) {
  const float frames = std::ceil(static_cast<float>(total_samples) / static_cast<float>(channels) /
                                 static_cast<float>(frame_size));
  if (!(frames > 0.0f)) return 0;
  if (frames >= 18446744073709551616.0f) return UINT64_MAX;
  return static_cast<uint64_t>(frames);
}

bool samples_equal(const std::vector<float>& a, const std::vector<float>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (!(a[i] == b[i])) return false;  // NaN never equals; -0.0 equals +0.0
  }
  return true;
}

bool mappings_allow_bit_exact(const SharedTsmMapping& ref, const SharedTsmMapping& cut) {
  if (!ref && !cut) return true;
  if (ref && cut) return *ref == *cut || (ref->is_unscaled() && cut->is_unscaled());
  return (ref ? ref : cut)->is_unscaled();
}

// The interleaved samples are not needed once the channels own theirs.
void release_samples(WavData& wav) { std::vector<float>().swap(wav.samples); }

}  // namespace

std::optional<Error> check_length_tolerance(uint64_t a, const char* a_name, uint64_t b,
                                            const char* b_name, uint64_t tolerance) {
  const uint64_t diff = a > b ? a - b : b - a;
  if (diff <= tolerance) return std::nullopt;
  const char* longer = a > b ? a_name : b_name;
  const char* shorter = a > b ? b_name : a_name;
  const std::string duration = format_duration(*samples_to_duration(diff, kSupportedSampleRate));
  return Error{std::string(longer) + " is " + duration + " (" + std::to_string(diff) +
               " samples) longer than " + shorter};
}

Result<WavDiff> WavDiff::create(WavData ref, WavData cut, SharedTsmMapping ref_mapping,
                                SharedTsmMapping cut_mapping, uint32_t frame_size_ms,
                                double playback_level, bool ignore_scaled) {
  if (auto e = check_sample_rate(ref.sample_rate)) return *e;
  if (auto e = check_sample_rate(cut.sample_rate)) return *e;
  if (ref.channels != cut.channels) {
    return Error{"mismatched channel counts: ref has " + std::to_string(ref.channels) +
                 ", cut has " + std::to_string(cut.channels)};
  }
  // Frames of zero samples cannot cut a signal into comparison frames.
  if (frame_size_ms == 0) return Error{"frame size of 0 ms is not supported"};

  WavDiff diff;
  check(ref.samples.size() % ref.channels == 0 && cut.samples.size() % cut.channels == 0,
        "assertion failed: samples.len() % channels == 0");
  diff.ref_n_ = ref.len();
  diff.cut_n_ = cut.len();

  Config& config = diff.config_;
  config.frame_size = uint64_t{frame_size_ms} * kSamplesPerMs;
  config.frame_count = single_precision_frame_count(
      std::max(ref.samples.size(), cut.samples.size()), ref.channels, config.frame_size);
  config.playback_level = playback_level;
  config.sample_rate = kSupportedSampleRate;
  config.channels = ref.channels;
  config.ignore_scaled = ignore_scaled;

  if (ref_mapping) {
    if (auto e = check_length_tolerance(diff.ref_n_, "ref wav", ref_mapping->len_post_tsm(),
                                        "ref trace", 0)) {
      return *e;
    }
  }
  if (cut_mapping) {
    if (auto e = check_length_tolerance(diff.cut_n_, "cut wav", cut_mapping->len_post_tsm(),
                                        "cut trace", 0)) {
      return *e;
    }
  }
  const uint64_t ref_pre = ref_mapping ? ref_mapping->len_pre_tsm() : diff.ref_n_;
  const uint64_t cut_pre = cut_mapping ? cut_mapping->len_pre_tsm() : diff.cut_n_;
  if (auto e = check_length_tolerance(ref_pre, "ref wav", cut_pre, "cut wav",
                                      config.frame_size - 1)) {
    return *e;
  }

  diff.bit_exact_ = ref.bits_per_sample == cut.bits_per_sample &&
                    ref.sample_format == cut.sample_format && samples_equal(ref.samples, cut.samples) &&
                    mappings_allow_bit_exact(ref_mapping, cut_mapping);

  // Only the side under test may be time-scaled on its own.
  check(!(ref_mapping && !cut_mapping), "not implemented");

  if (!ref_mapping && !cut_mapping && diff.ref_n_ != diff.cut_n_) {
    const uint64_t shorter = std::min(diff.ref_n_, diff.cut_n_);
    WavData& longer_wav = diff.ref_n_ > diff.cut_n_ ? ref : cut;
    RangeTracker& longer_ignored = diff.ref_n_ > diff.cut_n_ ? diff.ignored_ref_ : diff.ignored_cut_;
    longer_ignored.add(shorter, std::max(diff.ref_n_, diff.cut_n_));
    // Cut in place: the capacity stays, no copy of the samples is made.
    longer_wav.samples.resize(shorter * longer_wav.channels);
  }

  diff.ref_ = std::move(ref);
  diff.cut_ = std::move(cut);
  diff.ref_mapping_ = std::move(ref_mapping);
  diff.cut_mapping_ = std::move(cut_mapping);
  return diff;
}

const std::vector<ChannelDiff>& WavDiff::channel_diffs(const LoudnessProgress& progress,
                                                       uint32_t jobs) {
  if (!channel_diffs_) {
    SplitWav ref = split_wav(ref_);
    release_samples(ref_);
    SplitWav cut = split_wav(cut_);
    release_samples(cut_);
    channel_diffs_ = build_channel_diffs(std::move(ref), std::move(cut), ref_mapping_,
                                         cut_mapping_, config_, ignored_ref_, ignored_cut_,
                                         progress, jobs);
  }
  return *channel_diffs_;
}

std::vector<SegmentData> WavDiff::segment_data() { return sonivex::segment_data(channel_diffs()); }

}  // namespace sonivex
