// The files read in blocks against the whole-file reference path: for every
// kind of comparison the end-to-end fixtures make (traces, ignored regions,
// unequal lengths, bit-exact files, every setup error and unreadable file),
// with blocks from one frame up, the whole outcome must be the same: the JSON
// document (every statistic, MLD summary, segment value and ignored region),
// the failure's kind and text, the progress steps, the segments told to an
// observer as they come, and the error pattern file.
#include <gtest/gtest.h>
#if SONIVEX_POSIX_TESTS
#include <sys/resource.h>
#endif

#include <bit>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "lib/reference/compare_whole_files.h"
#include "lib/src/compare_paths.h"
#include "sonivex_support/quote.h"
#include "sonivex/json_report.h"
#include "support/status_testing.h"
#include "support/temp_dir.h"
#include "support/wav_builder.h"

namespace sonivex {
namespace {

std::string fixture(const std::string& name) {
  return std::string(SONIVEX_FIXTURES_DIR "/e2e/") + name;
}
std::string trace(const std::string& name) {
  return std::string(SONIVEX_FIXTURES_DIR "/traces/") + name;
}
std::string example(const std::string& name) {
  return std::string(SONIVEX_EXAMPLES_DIR "/") + name;
}

struct Case {
  std::string name;
  CompareOptions options;
};

CompareOptions files(const std::string& ref, const std::string& cut) {
  CompareOptions options;
  options.ref_wav = ref;
  options.cut_wav = cut;
  return options;
}

template <typename Change>
CompareOptions with(CompareOptions options, Change change) {
  change(options);
  return options;
}

// Writes down what an observer is told: "begin N C", then one line per
// segment with each channel's value ("-" when skipped).
class SegmentRecorder : public SegmentObserver {
 public:
  void begin(uint64_t segments, uint16_t channels, const ComparisonDetail&) override {
    text += "begin " + std::to_string(segments) + " " + std::to_string(channels) + "\n";
  }
  void segment(uint64_t k, std::span<const std::optional<float>> mld) override {
    text += std::to_string(k);
    for (const std::optional<float>& value : mld) {
      text += ' ';
      text += value ? std::to_string(std::bit_cast<uint32_t>(*value)) : std::string("-");
    }
    text += "\n";
  }
  std::string text;
};

// The lists a comparison kept, written down as SegmentRecorder writes what
// it is told.
std::string recorded_lists(const Comparison& comparison) {
  SegmentRecorder lists;
  const auto& channels = comparison.segment_mld;
  const size_t segments = channels.empty() ? 0 : channels.front().size();
  lists.text = "begin " + std::to_string(segments) + " " + std::to_string(channels.size()) + "\n";
  std::vector<std::optional<float>> values(channels.size());
  for (size_t k = 0; k < segments; ++k) {
    for (size_t c = 0; c < channels.size(); ++c) values[c] = channels[c][k];
    lists.segment(k, values);
  }
  return lists.text;
}

// Everything a run can tell apart: the document, the failure, the progress
// steps, what an observer is told and the error pattern file.
struct Outcome {
  std::string document;
  std::string failure;
  std::string steps;
  std::string observed;
  std::string epf;
  bool operator==(const Outcome&) const = default;
};

void PrintTo(const Outcome& o, std::ostream* os) {
  *os << "failure: " << o.failure << "\nsteps: " << o.steps << "\nobserved:\n"
      << o.observed.substr(0, 2000) << "\nepf: " << o.epf
      << "\ndocument: " << o.document;
}

template <typename Compare>
Outcome outcome_of(CompareOptions options, Compare compare) {
  Outcome outcome;
  options.progress = [&outcome](const LoudnessStep& step) {
    outcome.steps += std::to_string(step.channel) + "/" + std::to_string(step.channels) +
                     (step.side == LoudnessSide::kRef ? " ref; " : " cut; ");
  };
  SegmentRecorder recorder;
  options.segment_observer = &recorder;
  const Result<Comparison> result = compare(options);
  outcome.observed = recorder.text;
  // Told exactly what the lists hold, and nothing unless the loudness model
  // ran to the end (a refused comparison is refused before any segment).
  if (result.ok() && result->loudness_evaluated && options.keep_segment_mld) {
    EXPECT_EQ(recorder.text, recorded_lists(*result));
  }
  if (!result.ok() || !result->loudness_evaluated) {
    EXPECT_EQ(recorder.text, "");
  }
  if (!result.ok()) {
    outcome.failure = std::to_string(static_cast<int>(result.status().kind())) + " " +
                      result.status().message();
  }
  const Result<std::string> document = json_document(options, result, JsonLayout::kOneLine);
  outcome.document = document.ok() ? *document : "no document: " + document.status().message();
  if (options.cut_jbm_trace_epf) outcome.epf = testing::read_file(*options.cut_jbm_trace_epf);
  return outcome;
}

std::vector<Case> cases(const testing::TempDir& dir) {
  const std::string jbm_ref = fixture("jbm_ref.wav");
  const std::string jbm_cut = fixture("jbm_cut.wav");
  const std::string tsm_ref = fixture("tsm_ref.wav");
  const std::string tsm_cut = fixture("tsm_cut.wav");
  const std::string tone = fixture("tone_ref.wav");
  const std::string stereo_ref = fixture("stereo_ref.wav");
  const std::string stereo_cut = fixture("stereo_cut.wav");
  const auto cut_trace = [&](CompareOptions& o) { o.cut_jbm_trace = trace("cut_jbm_trace.txt"); };
  const auto both_traces = [&](CompareOptions& o) {
    o.ref_jbm_trace = trace("ref_jbm_trace.txt");
    o.cut_jbm_trace = trace("cut_jbm_trace.txt");
  };
  const auto tsm_trace = [&](CompareOptions& o) { o.tsm_trace = trace("tsm_trace.txt"); };
  const auto ignore_scaled = [](CompareOptions& o) { o.ignore_scaled = true; };
  const auto per_segment = [](CompareOptions& o) { o.evaluate_bit_exact = true; };
  const auto no_lists = [](CompareOptions& o) { o.keep_segment_mld = false; };
  const auto jobs = [](CompareOptions& o) { o.jobs = 3; };

  // A file whose data chunk claims more than the file holds, and one that
  // is no WAV file.
  std::vector<int16_t> samples(2000, 1000);
  std::string short_wav = testing::wav_pcm16(48000, 1, samples);
  short_wav.resize(short_wav.size() - 2);
  const std::string truncated = dir.write("short.wav", short_wav);
  const std::string not_riff = dir.write("not_riff.wav", "RIFX and more bytes than a header");
  const std::string epf = (dir.path() / "cut.epf").string();
  // Files of no samples and of less than a loudness frame, and floats that
  // are no numbers.
  const std::string empty = dir.write("empty.wav", testing::wav_pcm16(48000, 1, {}));
  const std::string tiny =
      dir.write("tiny.wav", testing::wav_pcm16(48000, 1, std::vector<int16_t>(50, 300)));
  std::vector<float> odd_floats(3000, 0.25f);
  odd_floats[7] = std::numeric_limits<float>::quiet_NaN();
  odd_floats[2000] = std::numeric_limits<float>::infinity();
  odd_floats[2001] = -0.0f;
  const std::string floats = dir.write("floats.wav", testing::wav_float32(48000, 1, odd_floats));
  std::vector<float> zero_floats(3000, 0.0f);
  const std::string zeros = dir.write("zeros.wav", testing::wav_float32(48000, 1, zero_floats));
  // Five channels, each its own tone on the reference and a quieter one with
  // a tick on the cut side: more channels than a group of two holds.
  std::vector<int16_t> five_ref(5 * 28800);  // 600 ms, as unscaled_tsm_trace.txt maps
  std::vector<int16_t> five_cut(5 * 28800);
  for (size_t i = 0; i < five_ref.size(); ++i) {
    const double c = static_cast<double>(i % 5 + 1);
    const double t = static_cast<double>(i / 5) / 48000.0;
    five_ref[i] = static_cast<int16_t>(8000.0 * std::sin(6.283185307179586 * 300.0 * c * t));
    five_cut[i] = static_cast<int16_t>(five_ref[i] * (0.9 - 0.1 * (i % 5)) + (i % 977 == 0) * 900);
  }
  const std::string five_ref_wav = dir.write("five_ref.wav", testing::wav_pcm16(48000, 5, five_ref));
  const std::string five_cut_wav = dir.write("five_cut.wav", testing::wav_pcm16(48000, 5, five_cut));

  return {
      {"speech", files(fixture("speech_ref.wav"), fixture("speech_cut.wav"))},
      {"example", files(example("ref.wav"), example("cut.wav"))},
      {"example_three_jobs", with(files(example("ref.wav"), example("cut.wav")), jobs)},
      {"example_without_lists", with(files(example("ref.wav"), example("cut.wav")), no_lists)},
      {"stereo", files(stereo_ref, stereo_cut)},
      {"five_channels", files(five_ref_wav, five_cut_wav)},
      {"five_channels_without_lists", with(files(five_ref_wav, five_cut_wav), no_lists)},
      {"five_channels_three_jobs", with(files(five_ref_wav, five_cut_wav), jobs)},
      {"five_channels_bit_exact_per_segment", with(files(five_ref_wav, five_ref_wav), per_segment)},
      {"five_channels_cut_tsm_trace",
       with(with(files(five_ref_wav, five_cut_wav),
                 [](CompareOptions& o) { o.tsm_trace = trace("unscaled_tsm_trace.txt"); }),
            no_lists)},
      {"stereo_frames_of_30_ms",
       with(files(stereo_ref, stereo_cut), [](CompareOptions& o) { o.frame_size_ms = 30; })},
      {"clipped", files(tone, fixture("tone_clipped.wav"))},
      {"clipped_swapped", files(fixture("tone_clipped.wav"), tone)},
      {"wrap_arounds", files(tone, fixture("square_cut.wav"))},
      {"cut_longer", files(tone, fixture("tone_longer.wav"))},
      {"ref_longer", files(fixture("tone_longer.wav"), tone)},
      {"zero_right", files(fixture("zero_right_ref.wav"), fixture("zero_right_cut.wav"))},
      {"zero_right_swapped", files(fixture("zero_right_cut.wav"), fixture("zero_right_ref.wav"))},
      {"bit_exact", files(tone, tone)},
      {"empty_files", with(files(empty, empty), per_segment)},
      {"empty_against_tiny", files(empty, tiny)},
      {"tiny_against_empty", files(tiny, empty)},
      {"nan_and_infinity", files(floats, zeros)},
      {"nan_against_itself", with(files(floats, floats), per_segment)},
      {"bit_exact_per_segment", with(files(stereo_ref, stereo_ref), per_segment)},
      {"cut_jbm_trace", with(files(jbm_ref, jbm_cut), cut_trace)},
      {"cut_jbm_trace_three_jobs", with(with(files(jbm_ref, jbm_cut), cut_trace), jobs)},
      {"cut_jbm_trace_short_ref", with(files(fixture("jbm_ref_short.wav"), jbm_cut), cut_trace)},
      {"cut_jbm_trace_ignore_scaled",
       with(with(files(jbm_ref, jbm_cut), cut_trace), ignore_scaled)},
      {"both_jbm_traces", with(files(jbm_ref, jbm_cut), both_traces)},
      {"both_jbm_traces_ignore_scaled",
       with(with(files(jbm_ref, jbm_cut), both_traces), ignore_scaled)},
      {"both_jbm_traces_frames_of_30_ms",
       with(with(files(jbm_ref, jbm_cut), both_traces),
            [](CompareOptions& o) { o.frame_size_ms = 30; })},
      {"tsm_trace", with(files(tsm_ref, tsm_cut), tsm_trace)},
      {"tsm_trace_ignore_scaled", with(with(files(tsm_ref, tsm_cut), tsm_trace), ignore_scaled)},
      {"tsm_trace_ignore_scaled_without_lists",
       with(with(with(files(tsm_ref, tsm_cut), tsm_trace), ignore_scaled), no_lists)},
      {"unscaled_tsm_trace",
       with(files(fixture("speech_ref.wav"), fixture("speech_cut.wav")),
            [](CompareOptions& o) { o.tsm_trace = trace("unscaled_tsm_trace.txt"); })},
      {"bit_exact_through_traces",
       with(with(files(jbm_ref, jbm_ref),
                 [](CompareOptions& o) {
                   o.ref_jbm_trace = trace("ref_jbm_trace.txt");
                   o.cut_jbm_trace = trace("ref_jbm_trace.txt");
                 }),
            per_segment)},
      {"error_pattern_file",
       with(with(files(jbm_ref, jbm_cut), cut_trace),
            [&](CompareOptions& o) { o.cut_jbm_trace_epf = epf; })},
      {"cut_trace_that_does_not_fit", with(files(jbm_ref, tsm_cut), cut_trace)},
      {"ref_trace_that_does_not_fit", with(files(tone, jbm_cut), both_traces)},
      {"lengths_that_do_not_fit", with(files(tsm_ref, tsm_ref), tsm_trace)},
      {"sample_rate", files(fixture("tone_44k.wav"), tone)},
      {"channel_counts", files(stereo_ref, tone)},
      {"frame_size_zero", with(files(tone, tone), [](CompareOptions& o) { o.frame_size_ms = 0; })},
      {"missing_ref", files((dir.path() / "missing.wav").string(), tone)},
      {"missing_cut", files(tone, (dir.path() / "missing.wav").string())},
      {"short_ref", files(truncated, tone)},
      {"short_cut", files(tone, truncated)},
      {"malformed_cut", files(tone, not_riff)},
  };
}

TEST(StreamEvaluationTest, BlocksOfAnySizeGiveTheWholeFileOutcome) {
  testing::TempDir dir;
  for (const Case& c : cases(dir)) {
    const Outcome whole = outcome_of(c.options, compare_whole_files);
    for (const size_t block : {size_t{1}, size_t{95}, size_t{97}, size_t{1920}, size_t{4801},
                               kDefaultBlockFrames}) {
      const Outcome blocks = outcome_of(c.options, [block](const CompareOptions& options) {
        return compare_files_in_blocks(options, block);
      });
      EXPECT_EQ(blocks, whole) << c.name << ", blocks of " << block << " frames";
    }
  }
}

TEST(StreamEvaluationTest, ChannelsInGroupsGiveTheWholeFileOutcome) {
  // Files of more channels than a group holds are read once per group; the
  // observer is then told every segment at the end. Groups of one and two
  // channels stand for the thousands of channels a header may claim.
  testing::TempDir dir;
  for (const Case& c : cases(dir)) {
    const Outcome whole = outcome_of(c.options, compare_whole_files);
    for (const uint16_t group : {uint16_t{1}, uint16_t{2}}) {
      for (const size_t block : {size_t{97}, kDefaultBlockFrames}) {
        const Outcome groups = outcome_of(c.options, [block, group](const CompareOptions& options) {
          return compare_files_in_blocks(options, block, group);
        });
        EXPECT_EQ(groups, whole) << c.name << ", groups of " << group << " channels, blocks of "
                                 << block << " frames";
      }
    }
  }
}

TEST(StreamEvaluationTest, BlocksOfManyChannelsAreShorter) {
  // A block holds at most kBlockSamples samples whatever the channel count,
  // and at least one frame.
  EXPECT_EQ(frames_per_block(kDefaultBlockFrames, 1), kDefaultBlockFrames);
  EXPECT_EQ(frames_per_block(kDefaultBlockFrames, 16), kDefaultBlockFrames);
  EXPECT_EQ(frames_per_block(kDefaultBlockFrames, 1024), kBlockSamples / 1024);
  EXPECT_EQ(frames_per_block(kDefaultBlockFrames, 65535), kBlockSamples / 65535);
  EXPECT_EQ(frames_per_block(0, 2), 1u);
  EXPECT_EQ(frames_per_block(5, 2), 5u);
}

// Tells `on_first` at the first segment; the rest is not looked at.
class FirstSegmentHook : public SegmentObserver {
 public:
  explicit FirstSegmentHook(std::function<void()> on_first) : on_first_(std::move(on_first)) {}
  void begin(uint64_t, uint16_t, const ComparisonDetail&) override {}
  void segment(uint64_t k, std::span<const std::optional<float>>) override {
    if (k == 0) on_first_();
  }

 private:
  std::function<void()> on_first_;
};

// Replaces the file at `path` with other samples of the same length, either
// by renaming another file over it or by writing it again in place; false
// when this system refuses while the comparison holds the file open.
bool change_file(const std::string& path, bool in_place, const std::string& bytes) {
  std::error_code error;
  if (in_place) {
    std::ofstream out(std::filesystem::path(path), std::ios::binary | std::ios::in);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return !out.fail();
  }
  const std::string other = path + ".new";
  std::ofstream(std::filesystem::path(other), std::ios::binary) << bytes;
  std::filesystem::rename(other, path, error);
  return !error;
}

TEST(StreamEvaluationTest, FileChangedWhileComparedIsRefused) {
  // A comparison reads each file in several passes. A file written to in
  // place (to the same length) or replaced by another renamed over it
  // between two passes, or during the last, would mix two files' samples
  // into one report: the comparison ends with a fatal failure naming it.
  struct ChangeCase {
    std::string name;
    bool cut_side;
    bool in_place;
    bool during_last_pass;  // else before the loudness pass, after bit-exactness
  };
  const std::vector<ChangeCase> change_cases = {
      {"cut renamed over", true, false, false},
      {"cut rewritten in place", true, true, false},
      {"ref renamed over", false, false, false},
      {"ref rewritten in place", false, true, false},
      {"cut renamed over during the last pass", true, false, true},
      {"ref rewritten in place during the last pass", false, true, true},
  };
  std::vector<int16_t> tone(4800);
  for (size_t i = 0; i < tone.size(); ++i) {
    tone[i] = static_cast<int16_t>(6000.0 * std::sin(0.05 * static_cast<double>(i)));
  }
  std::vector<int16_t> louder = tone;
  for (int16_t& sample : louder) sample = static_cast<int16_t>(sample * 2);
  std::vector<int16_t> other = tone;
  for (int16_t& sample : other) sample = static_cast<int16_t>(-sample);
  const std::string other_bytes = testing::wav_pcm16(48000, 1, other);
  std::vector<std::string> refused;
  for (const ChangeCase& c : change_cases) {
    testing::TempDir dir;
    CompareOptions options;
    options.ref_wav = dir.write("ref.wav", testing::wav_pcm16(48000, 1, tone));
    options.cut_wav = dir.write("cut.wav", testing::wav_pcm16(48000, 1, louder));
    const std::string changed = c.cut_side ? options.cut_wav : options.ref_wav;
    // An hour old: a file written again within the clock's resolution of
    // its creation would otherwise keep its modification time.
    std::filesystem::last_write_time(
        changed, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    bool done = false;
    const auto change = [&] {
      if (!done) done = change_file(changed, c.in_place, other_bytes);
    };
    FirstSegmentHook hook(change);
    if (c.during_last_pass) {
      options.segment_observer = &hook;
    } else {
      options.progress = [&](const LoudnessStep&) { change(); };
    }
    const Result<Comparison> result = compare_files(options);
    if (!done) {
      refused.push_back(c.name);
      continue;
    }
    EXPECT_STATUS(result, kFatal, "wav file " + quote(changed) + " changed while it was compared")
        << c.name;
  }
  if (!refused.empty()) {
    GTEST_SKIP() << "this system does not let an open file be changed: " << refused.front();
  }
}

// A header of many channels over few samples: `channels` channels of
// `frames` frames of 16-bit noise (a fixed pattern), or with no frames a
// layout that an empty data chunk may declare, 16-bit integers or 32-bit
// floats in 8-bit containers (65535 channels fit no wider container).
std::string many_channels(uint16_t channels, uint32_t frames, bool floats, uint32_t seed) {
  if (frames == 0) {
    std::string fmt = testing::fmt_body(0xFFFE, channels, 48000, 8, 1);
    testing::put_u16(fmt, 22);                // extension size
    testing::put_u16(fmt, floats ? 32 : 16);  // valid bits
    testing::put_u32(fmt, 0);                 // channel mask
    fmt += std::string(floats ? "\x03" : "\x01", 1) +
           std::string("\x00\x00\x00\x00\x00\x10\x00\x80\x00\x00\xaa\x00\x38\x9b\x71", 15);
    return testing::riff(testing::chunk("fmt ", fmt) + testing::chunk("data", ""));
  }
  std::vector<int16_t> samples(size_t{channels} * frames);
  uint32_t x = seed;
  for (int16_t& sample : samples) {
    x = x * 1664525u + 1013904223u;
    sample = static_cast<int16_t>(static_cast<int32_t>(x >> 16) - 32768) / 8;
  }
  return testing::wav_pcm16(48000, channels, samples);
}

#if !defined(__SANITIZE_ADDRESS__) && SONIVEX_POSIX_TESTS
// In a child process of its own, as the cap would hold for every later test:
// compares with the address space capped, told every segment and keeping
// the lists (as the plot, the per-segment table and the JSON report ask),
// and ends with status 0 when the files were found to differ.
void compare_with_address_space_cap(const CompareOptions& options, rlim_t bytes) {
  const rlimit cap = {bytes, bytes};
  setrlimit(RLIMIT_AS, &cap);
  SegmentRecorder recorder;
  CompareOptions observed = options;
  observed.segment_observer = &recorder;
  const Result<Comparison> result = compare_files(observed);
  if (!result.ok()) std::fprintf(stderr, "%s\n", result.status().message().c_str());
  std::_Exit(result.ok() && result->exit_status == 1 ? 0 : 1);
}
#endif

// What a header claims does not decide the memory: thousands of channels of
// a few frames, or none, are compared within 256 MiB of address space (they
// took gigabytes when every channel's loudness engines and blocks were
// held at once).
TEST(StreamEvaluationDeathTest, ManyChannelsFitInLittleMemory) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves more address space than the cap";
#elif !SONIVEX_POSIX_TESTS
  GTEST_SKIP() << "needs an address space limit (setrlimit), which this system does not have";
#else
  testing::TempDir dir;
  struct Pair {
    uint16_t channels;
    uint32_t frames;
  };
  for (const Pair pair : {Pair{65535, 0}, Pair{4096, 10}, Pair{300, 2000}}) {
    CompareOptions options;
    options.ref_wav = dir.write("ref.wav", many_channels(pair.channels, pair.frames, false, 1));
    options.cut_wav = dir.write("cut.wav", many_channels(pair.channels, pair.frames, true, 2));
    EXPECT_EXIT(compare_with_address_space_cap(options, rlim_t{256} << 20),
                ::testing::ExitedWithCode(0), ::testing::Eq(""))
        << pair.channels << " channels of " << pair.frames << " frames";
  }
#endif
}

}  // namespace
}  // namespace sonivex
