// The files read in blocks against the whole-file reference path: for every
// kind of comparison the end-to-end fixtures make (traces, ignored regions,
// unequal lengths, bit-exact files, every setup error and unreadable file),
// with blocks from one frame up, the whole outcome must be the same: the JSON
// document (every statistic, MLD summary, segment value and ignored region),
// the failure's kind and text, the progress steps, the segments told to an
// observer as they come, and the error pattern file.
#include <gtest/gtest.h>

#include <bit>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "lib/src/compare_paths.h"
#include "sonivex/json_report.h"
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
      text += " " + (value ? std::to_string(std::bit_cast<uint32_t>(*value)) : std::string("-"));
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
  if (!result.ok() || !result->loudness_evaluated) EXPECT_EQ(recorder.text, "");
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

  return {
      {"speech", files(fixture("speech_ref.wav"), fixture("speech_cut.wav"))},
      {"example", files(example("ref.wav"), example("cut.wav"))},
      {"example_three_jobs", with(files(example("ref.wav"), example("cut.wav")), jobs)},
      {"example_without_lists", with(files(example("ref.wav"), example("cut.wav")), no_lists)},
      {"stereo", files(stereo_ref, stereo_cut)},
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

}  // namespace
}  // namespace sonivex
