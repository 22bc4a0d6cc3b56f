#include "lib/src/wav_diff.h"

#include <cmath>
#include <string>

#include "lib/src/check.h"
#include "mld/peaq_engine.h"
#include "lib/src/utils.h"

namespace sonivex {

namespace {

// The loudness model fixes the rate a comparison works at.
constexpr uint32_t kSupportedSampleRate = mld::kPeaqSampleRate;
constexpr uint64_t kSamplesPerMs = kSupportedSampleRate / 1000;
static_assert(Config{}.sample_rate == kSupportedSampleRate);

std::optional<Status> check_sample_rate(uint32_t rate) {
  if (rate == kSupportedSampleRate) return std::nullopt;
  return Status::reported_error("sample rate of " + std::to_string(rate) +
                                " is not supported; currently only 48 kHz is supported");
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

bool mappings_allow_bit_exact(const SharedTsmMapping& ref, const SharedTsmMapping& cut) {
  if (!ref && !cut) return true;
  if (ref && cut) return *ref == *cut || (ref->is_unscaled() && cut->is_unscaled());
  return (ref ? ref : cut)->is_unscaled();
}

}  // namespace

std::optional<Status> check_length_tolerance(uint64_t a, const char* a_name, uint64_t b,
                                             const char* b_name, uint64_t tolerance) {
  const uint64_t diff = a > b ? a - b : b - a;
  if (diff <= tolerance) return std::nullopt;
  const char* longer = a > b ? a_name : b_name;
  const char* shorter = a > b ? b_name : a_name;
  const std::string duration = format_duration(*samples_to_duration(diff, kSupportedSampleRate));
  return Status::reported_error(std::string(longer) + " is " + duration + " (" +
                                std::to_string(diff) + " samples) longer than " + shorter);
}

namespace {

// A time-scaling decoder or tool plays its input at most a few times faster
// than real time; a mapping whose unscaled time is far longer than its played
// file could explain comes from a broken timestamp, and evaluating it would
// cost work and memory in proportion to that claimed time. Allowed: four
// times the played length plus a minute.
constexpr uint64_t kMaxScalingFactor = 4;
constexpr uint64_t kUnscaledSlackSamples = uint64_t{60} * kSupportedSampleRate;

// "500ms (24000 samples)", or the samples alone when their duration does not
// fit in 64 bits of microseconds.
std::string time_and_samples(uint64_t samples) {
  const std::string count = std::to_string(samples) + " samples";
  const std::optional<Duration> duration = samples_to_duration(samples, kSupportedSampleRate);
  return duration ? format_duration(*duration) + " (" + count + ")" : count;
}

std::optional<Status> check_unscaled_length(const TsmMapping& mapping, const char* trace_name,
                                            const char* wav_name) {
  const uint64_t played = mapping.len_post_tsm();
  const uint64_t unscaled = mapping.len_pre_tsm();
  const uint64_t limit = played > (UINT64_MAX - kUnscaledSlackSamples) / kMaxScalingFactor
                             ? UINT64_MAX
                             : played * kMaxScalingFactor + kUnscaledSlackSamples;
  if (unscaled <= limit) return std::nullopt;
  return Status::reported_error(std::string(trace_name) + " - unscaled time of " +
                                time_and_samples(unscaled) + " is far longer than the " +
                                time_and_samples(played) + " of the " + wav_name +
                                " can explain");
}

}  // namespace

Lengths ComparisonSetup::lengths() const {
  const TsmMapping* ref = ref_mapping.get();
  const TsmMapping* cut = cut_mapping.get();
  if (!cut) return PlainLengths{ref_len, cut_len};
  if (!ref) return CutMappedLengths{ref_len, cut_len, cut->len_pre_tsm(), cut->len_post_tsm()};
  return BothMappedLengths{ref_len,           cut_len,           ref->len_pre_tsm(),
                           ref->len_post_tsm(), cut->len_pre_tsm(), cut->len_post_tsm()};
}

Result<ComparisonSetup> set_up_comparison(const SideLayout& ref, const SideLayout& cut,
                                          const WavDiffOptions& options,
                                          const SamplesEqual& samples_equal) {
  if (auto e = check_sample_rate(ref.sample_rate)) return std::move(*e).about(InputFile::kRefWav);
  if (auto e = check_sample_rate(cut.sample_rate)) return std::move(*e).about(InputFile::kCutWav);
  if (ref.channels != cut.channels) {
    return Status::reported_error("mismatched channel counts: ref has " +
                                  std::to_string(ref.channels) + ", cut has " +
                                  std::to_string(cut.channels));
  }
  // Frames of zero samples cannot cut a signal into comparison frames.
  if (options.frame_size_ms == 0) {
    return Status::reported_error("frame size of 0 ms is not supported");
  }
  SONIVEX_RETURN_IF_ERROR(
      check(ref.samples % ref.channels == 0 && cut.samples % cut.channels == 0,
            "assertion failed: samples.len() % channels == 0"));

  ComparisonSetup setup;
  setup.ref_len = ref.samples / ref.channels;
  setup.cut_len = cut.samples / cut.channels;
  Config& config = setup.config;
  config.frame_size = uint64_t{options.frame_size_ms} * kSamplesPerMs;
  config.frame_count = single_precision_frame_count(std::max(ref.samples, cut.samples),
                                                    ref.channels, config.frame_size);
  config.playback_level = options.playback_level;
  config.sample_rate = kSupportedSampleRate;
  config.channels = ref.channels;
  config.ignore_scaled = options.ignore_scaled;

  const SharedTsmMapping& ref_mapping = options.ref_mapping;
  const SharedTsmMapping& cut_mapping = options.cut_mapping;
  if (ref_mapping) {
    if (auto e = check_length_tolerance(setup.ref_len, "ref wav", ref_mapping->len_post_tsm(),
                                        "ref trace", 0)) {
      return *e;
    }
  }
  if (cut_mapping) {
    if (auto e = check_length_tolerance(setup.cut_len, "cut wav", cut_mapping->len_post_tsm(),
                                        "cut trace", 0)) {
      return *e;
    }
  }
  const uint64_t ref_pre = ref_mapping ? ref_mapping->len_pre_tsm() : setup.ref_len;
  const uint64_t cut_pre = cut_mapping ? cut_mapping->len_pre_tsm() : setup.cut_len;
  if (auto e = check_length_tolerance(ref_pre, "ref wav", cut_pre, "cut wav",
                                      config.frame_size - 1)) {
    return *e;
  }
  if (ref_mapping) {
    if (auto e = check_unscaled_length(*ref_mapping, "ref trace", "ref wav")) return *e;
  }
  if (cut_mapping) {
    if (auto e = check_unscaled_length(*cut_mapping, "cut trace", "cut wav")) return *e;
  }

  // The samples are compared last, and only when everything else allows
  // bit-exactness: each condition depends on nothing but the files.
  setup.bit_exact = ref.bits_per_sample == cut.bits_per_sample &&
                    ref.sample_format == cut.sample_format && ref.samples == cut.samples &&
                    mappings_allow_bit_exact(ref_mapping, cut_mapping);
  if (setup.bit_exact) {
    SONIVEX_ASSIGN_OR_RETURN(setup.bit_exact, samples_equal());
  }

  // Only the side under test may be time-scaled on its own.
  if (ref_mapping && !cut_mapping) return Status::invariant("not implemented");

  if (!ref_mapping && !cut_mapping && setup.ref_len != setup.cut_len) {
    const bool ref_longer = setup.ref_len > setup.cut_len;
    RangeTracker& longer_ignored = ref_longer ? setup.ignored_ref : setup.ignored_cut;
    longer_ignored.add(std::min(setup.ref_len, setup.cut_len),
                       std::max(setup.ref_len, setup.cut_len));
  }

  setup.ref_mapping = ref_mapping;
  setup.cut_mapping = cut_mapping;
  return setup;
}

uint64_t ComparisonSetup::compared_len(LoudnessSide side) const {
  const uint64_t len = side == LoudnessSide::kRef ? ref_len : cut_len;
  if (ref_mapping || cut_mapping) return len;
  return std::min(ref_len, cut_len);
}


}  // namespace sonivex
