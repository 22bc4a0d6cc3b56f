// The C interface: outcomes and their statuses, messages and texts, samples
// in memory against the same files, arguments a C caller can get wrong, and
// the loudness model. examples/c checks its texts against sonivex-cli end to
// end (scripts/check_install.sh).
#include "sonivex/sonivex.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "lib/src/wav.h"
#include "sonivex/compare.h"
#include "sonivex/json_report.h"
#include "sonivex/loudness.h"

namespace sonivex {
namespace {

// Fixture paths resolved at build time through `SONIVEX_FIXTURES_DIR`.
const std::string kFixtures = SONIVEX_FIXTURES_DIR;
const std::string kRef = kFixtures + "/e2e/stereo_ref.wav";
const std::string kCut = kFixtures + "/e2e/stereo_cut.wav";

// Deleter so each handle is freed when its `Handle` goes out of scope, even when an assertion
// returns early.
struct ComparisonFree {
  void operator()(sonivex_comparison* c) const { sonivex_comparison_free(c); }
};
using Handle = std::unique_ptr<sonivex_comparison, ComparisonFree>;

// The options point into `ref` and `cut`, so those strings must outlive every use of the options.
sonivex_compare_options options_for(const std::string& ref, const std::string& cut) {
  sonivex_compare_options options;
  sonivex_compare_options_init(&options);
  options.ref_wav = ref.c_str();
  options.cut_wav = cut.c_str();
  return options;
}

// Checks the status and that a handle came back, since the API returns one for failures too.
Handle compare(const sonivex_compare_options& options, sonivex_status expected) {
  sonivex_comparison* raw = nullptr;
  EXPECT_EQ(sonivex_compare_files(&options, &raw), expected);
  EXPECT_NE(raw, nullptr);
  return Handle(raw);
}

// A text handed out by `get`, with the status it came with.
template <typename Get>
std::pair<sonivex_status, std::string> text_of(const sonivex_comparison* c, Get get) {
  // Copies the text and frees it; "<null>" marks that no text was handed out.
  char* text = nullptr;
  const sonivex_status status = get(c, &text);
  std::string copy = text != nullptr ? text : "<null>";
  sonivex_string_free(text);
  return {status, copy};
}

// Checks that init fills in the struct size, the library defaults and NULL traces.
TEST(CApiTest, VersionAndDefaults) {
  EXPECT_STREQ(sonivex_version(), "0.4.0+ivas");
  EXPECT_EQ(sonivex_c_api_version(), SONIVEX_C_API_VERSION);
  sonivex_compare_options options;
  sonivex_compare_options_init(&options);
  EXPECT_EQ(options.struct_size, sizeof options);
  EXPECT_EQ(options.frame_size_ms, 20u);
  EXPECT_EQ(options.playback_level, 92.0);
  EXPECT_EQ(options.jobs, 1u);
  EXPECT_EQ(options.has_mld_max, 0);
  EXPECT_EQ(options.ref_jbm_trace, nullptr);
}

// The C result must equal a library comparison run with the same `mld_max`.
TEST(CApiTest, FilesThatDifferAgreeWithTheLibrary) {
  sonivex_compare_options options = options_for(kRef, kCut);
  options.has_mld_max = 1;
  options.mld_max = 1000.0f;
  const Handle c = compare(options, SONIVEX_STATUS_OK);
  EXPECT_EQ(sonivex_comparison_status(c.get()), SONIVEX_STATUS_OK);
  EXPECT_STREQ(sonivex_comparison_message(c.get()), "");
  EXPECT_EQ(sonivex_comparison_exit_status(c.get()), 0);
  EXPECT_EQ(sonivex_comparison_accepted_by(c.get()), SONIVEX_ACCEPTED_BY_MLD_MAX);
  EXPECT_EQ(sonivex_comparison_bit_exact(c.get()), 0);
  EXPECT_EQ(sonivex_comparison_channels(c.get()), 2);

  CompareOptions same;
  same.ref_wav = kRef;
  same.cut_wav = kCut;
  same.mld_max = 1000.0f;
  const Result<Comparison> expected = compare_files(same);
  ASSERT_TRUE(expected.ok());
  EXPECT_EQ(sonivex_comparison_overall_mld(c.get()), expected->overall_mld);
  EXPECT_EQ(text_of(c.get(), sonivex_comparison_json), std::make_pair(SONIVEX_STATUS_OK,
                                                                      *json_document(same, expected)));
  const size_t segments = sonivex_comparison_segment_count(c.get(), 1);
  ASSERT_EQ(segments, expected->segment_mld[1].size());
  // One extra slot prefilled with -1 shows that nothing is written past the count.
  std::vector<float> values(segments + 1, -1.0f);
  EXPECT_EQ(sonivex_comparison_segment_mld(c.get(), 1, values.data(), values.size()), segments);
  for (size_t k = 0; k < segments; ++k) {
    const std::optional<float> entry = expected->segment_mld[1][k];
    if (entry) {
      EXPECT_EQ(values[k], *entry) << k;
    } else {
      EXPECT_TRUE(std::isnan(values[k])) << k;
    }
  }
  EXPECT_EQ(values[segments], -1.0f);  // nothing beyond the count
  // A capacity smaller than the count copies only what fits.
  EXPECT_EQ(sonivex_comparison_segment_mld(c.get(), 1, values.data(), 3), 3u);
  EXPECT_EQ(sonivex_comparison_segment_count(c.get(), 2), 0u);
}

// Bit-exact files give an empty text report, a table with only its header and no plot. With
// `evaluate_bit_exact` they have segments and an SVG.
TEST(CApiTest, BitExactFilesHaveNoPlotUnlessEvaluated) {
  sonivex_compare_options options = options_for(kRef, kRef);
  const Handle plain = compare(options, SONIVEX_STATUS_OK);
  EXPECT_EQ(sonivex_comparison_bit_exact(plain.get()), 1);
  EXPECT_EQ(sonivex_comparison_overall_mld(plain.get()), 0.0f);
  EXPECT_EQ(text_of(plain.get(), sonivex_comparison_text_report),
            std::make_pair(SONIVEX_STATUS_OK, std::string()));
  EXPECT_EQ(text_of(plain.get(), sonivex_comparison_ctest_measurement),
            std::make_pair(SONIVEX_STATUS_OK, std::string("<CTestMeasurement type=\"numeric/double\" "
                                                          "name=\"MLD\">0.0</CTestMeasurement>\n")));
  EXPECT_EQ(text_of(plain.get(), sonivex_comparison_per_segment_table),
            std::make_pair(SONIVEX_STATUS_OK,
                           std::string("unscaled_region_start_ms;unscaled_region_end_ms;"
                                       "mld_channel_0;mld_channel_1\n")));
  EXPECT_EQ(text_of(plain.get(), sonivex_comparison_plot_svg).first,
            SONIVEX_STATUS_INVALID_ARGUMENT);
  options.evaluate_bit_exact = 1;
  const Handle evaluated = compare(options, SONIVEX_STATUS_OK);
  EXPECT_GT(sonivex_comparison_segment_count(evaluated.get(), 0), 0u);
  const auto [status, svg] = text_of(evaluated.get(), sonivex_comparison_plot_svg);
  EXPECT_EQ(status, SONIVEX_STATUS_OK);
  EXPECT_TRUE(svg.starts_with("<svg") || svg.starts_with("<?xml")) << svg.substr(0, 40);
}

// A sample rate the library rejects is a reported error with exit 1; a missing file is fatal with
// exit 101.
TEST(CApiTest, FailuresKeepTheirKindAndMessage) {
  const std::string tone_44k = kFixtures + "/e2e/tone_44k.wav";
  const Handle reported = compare(options_for(kFixtures + "/e2e/tone_ref.wav", tone_44k),
                                  SONIVEX_STATUS_REPORTED_ERROR);
  const std::string message = sonivex_comparison_message(reported.get());
  EXPECT_EQ(message, "sample rate of 44100 is not supported; currently only 48 kHz is supported");
  EXPECT_EQ(sonivex_comparison_exit_status(reported.get()), 1);
  EXPECT_EQ(text_of(reported.get(), sonivex_comparison_text_report),
            std::make_pair(SONIVEX_STATUS_OK, "Error: " + message + "\n"));
  EXPECT_EQ(text_of(reported.get(), sonivex_comparison_per_segment_table),
            std::make_pair(SONIVEX_STATUS_REPORTED_ERROR, std::string("<null>")));
  EXPECT_NE(text_of(reported.get(), sonivex_comparison_json).second.find("\"error\": "),
            std::string::npos);

  const std::string missing = kFixtures + "/e2e/no_such.wav";
  const Handle fatal = compare(options_for(kRef, missing), SONIVEX_STATUS_FATAL);
  EXPECT_EQ(std::string(sonivex_comparison_message(fatal.get())),
            "cannot open wav file \"" + missing + "\": No such file or directory");
  EXPECT_EQ(sonivex_comparison_exit_status(fatal.get()), 101);
  EXPECT_TRUE(std::isnan(sonivex_comparison_overall_mld(fatal.get())));
  EXPECT_EQ(sonivex_comparison_channels(fatal.get()), 0);
  EXPECT_EQ(text_of(fatal.get(), sonivex_comparison_text_report).first, SONIVEX_STATUS_FATAL);
  // JSON still renders for a fatal outcome, because JSON reads the outcome rather than a
  // successful comparison.
  EXPECT_EQ(text_of(fatal.get(), sonivex_comparison_json).first, SONIVEX_STATUS_OK);
}

// Options that do not go together, sizes that no header had, NULL where a
// pointer is needed: an invalid argument with its reason, never a crash.
TEST(CApiTest, InvalidArguments) {
  // Each case changes one field of otherwise valid options and expects its exact message and exit
  // status 2.
  struct Case {
    const char* name;
    void (*change)(sonivex_compare_options&);
    const char* message;
  };
  const Case cases[] = {
      {"tsm with jbm", [](sonivex_compare_options& o) { o.tsm_trace = o.cut_jbm_trace = "t"; },
       "tsm_trace cannot be used with ref_jbm_trace or cut_jbm_trace"},
      {"ref trace alone", [](sonivex_compare_options& o) { o.ref_jbm_trace = "t"; },
       "ref_jbm_trace needs cut_jbm_trace"},
      {"epf alone", [](sonivex_compare_options& o) { o.cut_jbm_trace_epf = "e"; },
       "cut_jbm_trace_epf needs cut_jbm_trace"},
      {"no jobs", [](sonivex_compare_options& o) { o.jobs = 0; }, "jobs must be at least 1"},
      {"no cut", [](sonivex_compare_options& o) { o.cut_wav = nullptr; },
       "ref_wav and cut_wav name the files to compare; one is NULL"},
      {"old size", [](sonivex_compare_options& o) { o.struct_size = 8; },
       "options.struct_size 8 is smaller than any sonivex_compare_options (call "
       "sonivex_compare_options_init)"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    sonivex_compare_options options = options_for(kRef, kCut);
    test.change(options);
    const Handle c = compare(options, SONIVEX_STATUS_INVALID_ARGUMENT);
    EXPECT_STREQ(sonivex_comparison_message(c.get()), test.message);
    EXPECT_EQ(sonivex_comparison_exit_status(c.get()), 2);
    EXPECT_EQ(text_of(c.get(), sonivex_comparison_json).first, SONIVEX_STATUS_INVALID_ARGUMENT);
  }
  // A null out pointer gets only a status. Null options still produce a handle carrying the
  // message, which must be freed.
  const sonivex_compare_options options = options_for(kRef, kCut);
  EXPECT_EQ(sonivex_compare_files(&options, nullptr), SONIVEX_STATUS_INVALID_ARGUMENT);
  sonivex_comparison* c = nullptr;
  EXPECT_EQ(sonivex_compare_files(nullptr, &c), SONIVEX_STATUS_INVALID_ARGUMENT);
  EXPECT_STREQ(sonivex_comparison_message(c), "options is NULL");
  sonivex_comparison_free(c);
  EXPECT_EQ(text_of(nullptr, sonivex_comparison_json).first, SONIVEX_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(sonivex_comparison_exit_status(nullptr), 2);
  float value = 0;
  EXPECT_EQ(sonivex_comparison_segment_mld(nullptr, 0, &value, 1), 0u);
  // Freeing null handles and null texts must be harmless.
  sonivex_comparison_free(nullptr);
  sonivex_string_free(nullptr);
}

// Samples read from the files compare as the files do; the stored format
// takes part in bit-exactness.
TEST(CApiTest, SamplesInMemoryCompareAsTheirFiles) {
  // The files' own samples and format, passed in as memory.
  const Result<WavData> ref = WavData::read(kRef);
  const Result<WavData> cut = WavData::read(kCut);
  ASSERT_TRUE(ref.ok() && cut.ok());
  auto samples_of = [](const WavData& wav) {
    sonivex_samples s;
    sonivex_samples_init(&s);
    s.samples = wav.samples.data();
    // `frames` is the interleaved sample count divided by the channel count.
    s.frames = wav.samples.size() / wav.channels;
    s.channels = wav.channels;
    s.sample_rate = wav.sample_rate;
    s.bits_per_sample = wav.bits_per_sample;
    s.is_float = wav.sample_format == SampleFormat::kFloat ? 1 : 0;
    return s;
  };
  sonivex_samples ref_samples = samples_of(*ref);
  const sonivex_samples cut_samples = samples_of(*cut);
  sonivex_compare_options options = options_for(kRef, kCut);
  sonivex_comparison* raw = nullptr;
  ASSERT_EQ(sonivex_compare_samples(&ref_samples, &cut_samples, &options, &raw), SONIVEX_STATUS_OK);
  const Handle from_memory(raw);
  const Handle from_files = compare(options, SONIVEX_STATUS_OK);
  // Memory and files must give identical JSON and text reports.
  EXPECT_EQ(text_of(from_memory.get(), sonivex_comparison_json),
            text_of(from_files.get(), sonivex_comparison_json));
  EXPECT_EQ(text_of(from_memory.get(), sonivex_comparison_text_report),
            text_of(from_files.get(), sonivex_comparison_text_report));

  // The same values stored as float are not bit-exact with 16-bit PCM.
  sonivex_samples as_float = ref_samples;
  // The same values relabelled as 32-bit float must not compare bit-exact with the file's stored
  // format.
  as_float.bits_per_sample = 32;
  as_float.is_float = 1;
  ASSERT_EQ(sonivex_compare_samples(&ref_samples, &as_float, &options, &raw), SONIVEX_STATUS_OK);
  const Handle formats(raw);
  EXPECT_EQ(sonivex_comparison_bit_exact(formats.get()), 0);

  // Unnamed sides are "ref" and "cut" in the texts.
  options.ref_wav = options.cut_wav = nullptr;
  ASSERT_EQ(sonivex_compare_samples(&ref_samples, &cut_samples, &options, &raw), SONIVEX_STATUS_OK);
  const Handle unnamed(raw);
  EXPECT_TRUE(text_of(unnamed.get(), sonivex_comparison_text_report)
                  .second.starts_with("wav files differ\n  ref: ref\n  cut: cut\n"));

  struct Case {
    void (*change)(sonivex_samples&);
    const char* message;
  };
  // Each case breaks only the ref side, so every message starts with "ref". The comma expressions
  // set two fields in one statement.
  const Case cases[] = {
      {[](sonivex_samples& s) { s.channels = 0; }, "ref: channels must be at least 1"},
      {[](sonivex_samples& s) { s.bits_per_sample = 24, s.is_float = 1; },
       "ref: the format must be 32-bit float or 16- or 24-bit integer PCM"},
      {[](sonivex_samples& s) { s.samples = nullptr; }, "ref.samples is NULL"},
      {[](sonivex_samples& s) { s.frames = SIZE_MAX, s.channels = 2; },
       "ref: frames × channels is too large"},
  };
  for (const Case& test : cases) {
    sonivex_samples bad = ref_samples;
    test.change(bad);
    EXPECT_EQ(sonivex_compare_samples(&bad, &cut_samples, &options, &raw),
              SONIVEX_STATUS_INVALID_ARGUMENT);
    const Handle refused(raw);
    EXPECT_STREQ(sonivex_comparison_message(refused.get()), test.message);
  }
}

TEST(CApiTest, LoudnessAlone) {
  // 4800 samples are 0.1 s of a 1 kHz tone at 48 kHz with amplitude 0.5.
  std::vector<float> tone(4800);
  for (size_t n = 0; n < tone.size(); ++n) {
    tone[n] = 0.5f * static_cast<float>(std::sin(2.0 * 3.141592653589793 * 1000.0 * n / 48000.0));
  }
  sonivex_loudness* raw = nullptr;
  ASSERT_EQ(sonivex_loudness_compute(tone.data(), tone.size(), 92.0, &raw), SONIVEX_STATUS_OK);
  const Result<Loudness> expected = compute_loudness(tone, 92.0);
  ASSERT_TRUE(expected.ok());
  EXPECT_EQ(sonivex_loudness_frames(raw), expected->frames);
  EXPECT_EQ(sonivex_loudness_bands(raw), size_t{SONIVEX_LOUDNESS_BANDS});
  EXPECT_STREQ(sonivex_loudness_message(raw), "");
  const float* values = sonivex_loudness_values(raw);
  ASSERT_NE(values, nullptr);
  EXPECT_EQ(std::vector<float>(values, values + expected->values.size()), expected->values);
  sonivex_loudness_free(raw);

  // NULL samples with a nonzero count still leave a handle with a message and no values.
  EXPECT_EQ(sonivex_loudness_compute(nullptr, 96, 92.0, &raw), SONIVEX_STATUS_INVALID_ARGUMENT);
  EXPECT_STREQ(sonivex_loudness_message(raw), "samples is NULL");
  EXPECT_EQ(sonivex_loudness_values(raw), nullptr);
  sonivex_loudness_free(raw);
  // Without a place for the handle, the call is refused outright.
  EXPECT_EQ(sonivex_loudness_compute(tone.data(), tone.size(), 92.0, nullptr),
            SONIVEX_STATUS_INVALID_ARGUMENT);
}

}  // namespace
}  // namespace sonivex
