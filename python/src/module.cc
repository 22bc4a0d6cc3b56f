// sonivex._sonivex: the compiled part of the Python module. It compares
// (files or NumPy samples), keeps the outcome, and hands out the report's
// values and texts; python/sonivex/__init__.py turns failures into the
// module's exceptions and gives the functions their documented signatures.
//
// The GIL is released while a comparison or the loudness model runs, so that
// comparisons on several Python threads use several cores.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "lib/src/comparison_texts.h"
#include "lib/src/wav.h"
#include "sonivex/compare.h"
#include "sonivex/json_report.h"
#include "sonivex/loudness.h"
#include "sonivex/option_rules.h"
#include "sonivex/version.h"

namespace py = pybind11;

namespace sonivex::python {
namespace {

// One side of a comparison: a WAV file's path, or samples from an array.
struct Side {
  // Set only when the side was given as a Python str; the samples then stay empty unless compare
  // reads the file itself because the other side is an array.
  std::optional<std::string> path;
  AudioBuffer samples;
};

// A pybind11 array of T in row-major order, so data() walks a frames × channels array frame by
// frame, with the channels of each frame next to each other.
template <typename T>
using CArray = py::array_t<T, py::array::c_style>;

// The samples of a C-contiguous array of native byte order, frames ×
// channels or one dimension for mono, as the WAV reader would hold them.
template <typename T, typename Convert>
AudioBuffer buffer_of(const CArray<T>& array, uint32_t sample_rate, uint16_t bits,
                      bool is_float, Convert convert) {
  // Any other rank is rejected before anything is read, so a 3-D array never reaches the channel
  // count below.
  if (array.ndim() != 1 && array.ndim() != 2) {
    throw py::value_error("samples must have one dimension (mono) or two (frames × channels), "
                          "not " + std::to_string(array.ndim()));
  }
  // For example, a float32 array of shape (48000, 2) gives 2 channels and 96000 interleaved
  // samples; a 1-D array of 48000 gives mono.
  const size_t channels = array.ndim() == 2 ? static_cast<size_t>(array.shape(1)) : 1;
  // A shape such as (n, 0) gives zero channels; the upper bound keeps the cast to uint16_t below
  // from wrapping.
  if (channels == 0 || channels > std::numeric_limits<uint16_t>::max()) {
    throw py::value_error("samples must have 1 to 65535 channels, not " +
                          std::to_string(channels));
  }
  AudioBuffer buffer;
  buffer.sample_rate = sample_rate;
  buffer.channels = static_cast<uint16_t>(channels);
  buffer.bits_per_sample = bits;
  buffer.is_float = is_float;
  const T* data = array.data();
  // count is every element of the array, which for a 2-D array is always frames × channels, so the
  // buffer never holds a partial frame.
  const size_t count = static_cast<size_t>(array.size());
  buffer.samples.resize(count);
  // Each element goes through the caller's conversion, which is what makes one loop serve float,
  // 16-bit and 24-bit input.
  for (size_t k = 0; k < count; ++k) buffer.samples[k] = convert(data[k]);
  return buffer;
}

// Float samples pass through unchanged and are marked as 32-bit float, as a float WAV file would
// be.
AudioBuffer float_samples(const CArray<float>& array, uint32_t sample_rate) {
  return buffer_of(array, sample_rate, 32, true, [](float v) { return v; });
}

// int16 arrays are read as 16-bit PCM and converted sample by sample with pcm16_sample.
AudioBuffer pcm16_samples(const CArray<int16_t>& array, uint32_t sample_rate) {
  return buffer_of(array, sample_rate, 16, false, [](int16_t v) { return pcm16_sample(v); });
}

// The two bounds are the 24-bit signed range: 8388607 is accepted, while 8388608 or -8388609 is
// rejected.
AudioBuffer pcm24_samples(const CArray<int32_t>& array, uint32_t sample_rate) {
  constexpr int32_t kLow = -(int32_t{1} << 23);
  constexpr int32_t kHigh = (int32_t{1} << 23) - 1;
  const int32_t* data = array.data();
  // The whole array is checked before any conversion, so a bad value anywhere raises ValueError
  // and no buffer is built.
  for (py::ssize_t k = 0; k < array.size(); ++k) {
    if (data[k] < kLow || data[k] > kHigh) {
      throw py::value_error("int32 samples are 24-bit PCM: " + std::to_string(data[k]) +
                            " is outside [-8388608, 8388607]");
    }
  }
  return buffer_of(array, sample_rate, 24, false, [](int32_t v) { return pcm24_sample(v); });
}

// What python/sonivex/__init__.py hands in for one side: a path (str), or a
// (kind, array) pair where kind is "float32", "int16" or "int32" and the
// array is C-contiguous in native byte order.
Side side_of(const py::object& given, std::optional<uint32_t> sample_rate) {
  // A side starts with no path and an empty buffer; exactly one of the two gets filled below.
  Side side;
  if (py::isinstance<py::str>(given)) {
    side.path = given.cast<std::string>();
    return side;
  }
  // Anything that is neither a str nor a (str, object) pair fails this cast and raises pybind11's
  // cast error.
  const auto pair = given.cast<std::pair<std::string, py::object>>();
  // Checked after the pair cast, so a path side never needs sample_rate; an array side without it
  // is a ValueError.
  if (!sample_rate) throw py::value_error("sample_rate= is needed for samples given as arrays");
  if (pair.first == "float32") {
    side.samples = float_samples(pair.second.cast<CArray<float>>(), *sample_rate);
  } else if (pair.first == "int16") {
    side.samples = pcm16_samples(pair.second.cast<CArray<int16_t>>(), *sample_rate);
  } else {
    side.samples = pcm24_samples(pair.second.cast<CArray<int32_t>>(), *sample_rate);
  }
  return side;
}

// A finished comparison with the options it was made with.
struct Finished {
  // Kept beside the comparison because text_report and json render from both the options and the
  // result.
  CompareOptions options;
  Comparison comparison;
};

// A comparison's outcome as __init__.py reads it: the comparison, or the
// failure's kind ("reported", "input", "invariant"), its exact message, the
// file at fault when one can be named, and the JSON document sonivex-cli
// --json writes for it.
struct Outcome {
  std::shared_ptr<const Finished> finished;
  std::string kind;
  std::string message;
  std::optional<std::string> path;
  std::string json;
};

// Maps a status kind to the kind string the Python side reads; kOk and kInvariant both fall
// through to "invariant".
const char* kind_name(StatusKind kind) {
  switch (kind) {
    case StatusKind::kReportedError:
      return "reported";
    case StatusKind::kFatal:
      return "input";
    case StatusKind::kOk:
    case StatusKind::kInvariant:
      break;
  }
  return "invariant";
}

// The message names `path` in double quotes, as failures name files.
bool mentions(const std::string& message, const std::optional<std::string>& path) {
  // The quotes restrict the match to the whole name: the path x.wav matches "x.wav" in a message
  // but not "ax.wav". An absent path never matches.
  return path && message.find('"' + *path + '"') != std::string::npos;
}

// The file a fatal failure is about: a WAV file whose header fails the same
// way when opened again, or a file the message names. Nothing when the
// failure cannot be tied to one file (out of memory; a malformed line in one
// of two JBM traces).
std::optional<std::string> path_at_fault(const CompareOptions& options, const Side& ref,
                                         const Side& cut, const std::string& message) {
  // Ref is tried before cut, and within each side the reopened header's error is tried before a
  // plain mention in the message.
  for (const Side* side : {&ref, &cut}) {
    if (!side->path) continue;
    const Result<WavBlockReader> opened = WavBlockReader::open(*side->path);
    // Only an exact match of the two messages ties a header failure to this file.
    if (!opened.ok() && opened.status().message() == message) return side->path;
    if (mentions(message, side->path)) return side->path;
  }
  // Trace options left unset are nullopt, which mentions treats as no match.
  for (const auto* trace : {&options.ref_jbm_trace, &options.cut_jbm_trace, &options.tsm_trace,
                            &options.cut_jbm_trace_epf}) {
    if (mentions(message, *trace)) return *trace;
  }
  // A trace failure names no file; with one trace given it is that one.
  const bool trace_failure = message.starts_with("failed to read ") ||
                             message.starts_with("Error in ") ||
                             message.find("trace") != std::string::npos;
  // This applies only when no ref trace was given; then the cut trace is preferred over the TSM
  // trace, and the EPF trace is never chosen here.
  if (trace_failure && !options.ref_jbm_trace) {
    if (options.cut_jbm_trace) return options.cut_jbm_trace;
    if (options.tsm_trace) return options.tsm_trace;
  }
  return std::nullopt;
}

// A failure to build the document surfaces in Python as RuntimeError, not as an Outcome.
std::string json_of(const CompareOptions& options, const Result<Comparison>& outcome) {
  Result<std::string> document = json_document(options, outcome);
  if (!document.ok()) throw std::runtime_error(document.status().message());
  return std::move(*document);
}

Outcome compare(const py::object& ref_given, const py::object& cut_given, CompareOptions options,
                std::optional<uint32_t> sample_rate) {
  // Options are validated before either side is read, so a bad option is reported even when the
  // inputs are also bad.
  if (const Status rules = validate_compare_options(options); !rules.ok()) {
    throw py::value_error(rules.message());
  }
  Side ref = side_of(ref_given, sample_rate);
  Side cut = side_of(cut_given, sample_rate);
  // This is checked after both sides are parsed, so the rule only fires when both sides turned out
  // to be paths.
  if (sample_rate && ref.path && cut.path) {
    throw py::value_error("sample_rate= applies to samples given as arrays, and both are paths");
  }
  // Array sides have no file name, so "ref" and "cut" stand in for them in the report and the
  // JSON.
  options.ref_wav = ref.path.value_or("ref");
  options.cut_wav = cut.path.value_or("cut");
  // The per-segment lists serve segment_mld, the JSON document, the table
  // and the plot.
  options.keep_segment_mld = true;

  // Held in an optional so it can be built inside the block without the GIL and read after the GIL
  // is taken back.
  std::optional<Result<Comparison>> outcome;
  {
    // Nothing inside this block touches a Python object; only the C++ copies in ref, cut and
    // options are used.
    py::gil_scoped_release released;
    if (ref.path && cut.path) {
      outcome.emplace(compare_files(options));
    } else {
      // A path beside an array is read whole, as the file reader holds it.
      std::optional<Status> failure;
      // Ref is read before cut; once one read fails, the other path is skipped and the first
      // failure is kept.
      for (Side* side : {&ref, &cut}) {
        if (!side->path || failure) continue;
        Result<WavData> wav = WavData::read(*side->path);
        if (!wav.ok()) {
          failure = wav.status();
          continue;
        }
        // The file's samples and format replace the empty buffer, so compare_samples sees both
        // sides in the same AudioBuffer form.
        side->samples.samples = std::move(wav->samples);
        side->samples.sample_rate = wav->sample_rate;
        side->samples.channels = wav->channels;
        side->samples.bits_per_sample = wav->bits_per_sample;
        side->samples.is_float = wav->sample_format == SampleFormat::kFloat;
      }
      if (failure) {
        // A read failure becomes the outcome, so it is reported through the same kind, path and
        // JSON steps as a failed comparison.
        outcome.emplace(*failure);
      } else {
        outcome.emplace(compare_samples(std::move(ref.samples), std::move(cut.samples), options));
      }
    }
  }
  Outcome result;
  if (outcome->ok()) {
    // On success only finished is set; kind, message, path and json stay empty.
    result.finished = std::make_shared<Finished>(Finished{options, std::move(outcome->value())});
    return result;
  }
  const Status status = outcome->status();
  result.kind = kind_name(status.kind());
  result.message = status.message();
  // A file at fault is only looked up for kFatal ("input") failures; other kinds leave path empty.
  if (status.kind() == StatusKind::kFatal) {
    result.path = path_at_fault(options, ref, cut, status.message());
  }
  // The JSON document is written for the failure too, as the command line's --json output would be
  // for it.
  result.json = json_of(options, *outcome);
  return result;
}

// A rendered text, or its failure's (kind, message).
py::object text_or_failure(const Result<std::string>& rendered) {
  // Python receives either a str or a (kind, message) tuple, and tells them apart by type.
  if (rendered.ok()) return py::str(*rendered);
  return py::make_tuple(kind_name(rendered.status().kind()), rendered.status().message());
}

// --- Report values -------------------------------------------------------

py::object range_of(const SampleRange& range) { return py::make_tuple(range.start, range.end); }

py::dict statistics_of(const ChannelStatistics& s) {
  py::dict d;
  d["bit_exact"] = s.is_bit_exact;
  // Bit-exact channels have no first difference, so the key is present but holds None.
  d["first_diff"] = s.first_diff ? py::cast(*s.first_diff) : py::none();
  d["ref_zero_only"] = s.ref_zero_only;
  d["cut_zero_only"] = s.cut_zero_only;
  // A (count, total) tuple when the count exists, None otherwise.
  d["non_be_frames"] =
      s.non_be_frames ? py::make_tuple(s.non_be_frames->count, s.non_be_frames->total)
                      : py::object(py::none());
  d["clippings_ref"] = s.clippings_ref;
  d["clippings_cut"] = s.clippings_cut;
  d["wrap_arounds_ref"] = s.wrap_arounds_ref;
  d["wrap_arounds_cut"] = s.wrap_arounds_cut;
  // None when the channel was not compared against the reference for clippings and wrap-arounds.
  if (s.distortions_against_ref) {
    py::dict against;
    against["clippings_missing"] = s.distortions_against_ref->clippings_missing;
    against["clippings_additional"] = s.distortions_against_ref->clippings_additional;
    against["wrap_arounds_missing"] = s.distortions_against_ref->wrap_arounds_missing;
    against["wrap_arounds_additional"] = s.distortions_against_ref->wrap_arounds_additional;
    d["distortions_against_ref"] = against;
  } else {
    d["distortions_against_ref"] = py::none();
  }
  return d;
}

py::object mld_of(const std::optional<MldSummary>& mld) {
  // None when no MLD summary exists for the channel.
  if (!mld) return py::none();
  py::dict d;
  d["max"] = mld->max;
  d["avg"] = mld->avg;
  d["louder_pct"] = mld->louder_pct;
  d["quieter_pct"] = mld->quieter_pct;
  d["max_range_ref"] = range_of(mld->max_range_ref);
  d["max_range_cut"] = range_of(mld->max_range_cut);
  return d;
}

py::list channels_of(const Finished& f) {
  py::list channels;
  for (const ChannelReport& channel : f.comparison.report.channels) {
    py::dict d;
    d["statistics"] = statistics_of(channel.statistics);
    d["mld"] = mld_of(channel.mld);
    channels.append(d);
  }
  return channels;
}

py::list segment_mld_of(const Finished& f) {
  py::list lists;
  const Comparison& c = f.comparison;
  for (size_t channel = 0; channel < c.report.channels.size(); ++channel) {
    // A channel with no per-segment list gets an empty array rather than an error.
    const size_t count = channel < c.segment_mld.size() ? c.segment_mld[channel].size() : 0;
    py::array_t<float> values(static_cast<py::ssize_t>(count));
    float* out = values.mutable_data();
    for (size_t k = 0; k < count; ++k) {
      // Segments without a value become NaN, so the result stays a plain float array.
      out[k] = c.segment_mld[channel][k].value_or(std::numeric_limits<float>::quiet_NaN());
    }
    lists.append(values);
  }
  return lists;
}

const char* accepted_by_of(const Comparison& c) {
  switch (c.accepted_by) {
    case Acceptance::kMldMax:
      return "mld_max";
    case Acceptance::kNoFail:
      return "no_fail";
    case Acceptance::kNone:
      break;
  }
  // kNone returns a null pointer, which pybind11 hands to Python as None.
  return nullptr;
}

// The 40-band matrix, or for a failure its (kind, message).
py::object loudness(const py::object& given, double playback_level) {
  // Same kind dispatch as side_of, but paths are not accepted and the rate is always
  // kLoudnessSampleRate.
  const auto pair = given.cast<std::pair<std::string, py::object>>();
  AudioBuffer buffer;
  if (pair.first == "float32") {
    buffer = float_samples(pair.second.cast<CArray<float>>(), kLoudnessSampleRate);
  } else if (pair.first == "int16") {
    buffer = pcm16_samples(pair.second.cast<CArray<int16_t>>(), kLoudnessSampleRate);
  } else {
    buffer = pcm24_samples(pair.second.cast<CArray<int32_t>>(), kLoudnessSampleRate);
  }
  // A 2-D array with a single column also passes as mono.
  if (buffer.channels != 1) throw py::value_error("the loudness model takes one channel");
  std::optional<Result<Loudness>> result;
  {
    py::gil_scoped_release released;
    // Failures come back as a (kind, message) tuple below rather than as an exception.
    result.emplace(compute_loudness(buffer.samples, playback_level));
  }
  if (!result->ok()) {
    return py::make_tuple(kind_name(result->status().kind()), result->status().message());
  }
  const Loudness& l = **result;
  // The values are copied in order into a frames × bands array, so they are read as row-major, one
  // row per frame.
  py::array_t<float> matrix({static_cast<py::ssize_t>(l.frames), static_cast<py::ssize_t>(l.bands)});
  std::copy(l.values.begin(), l.values.end(), matrix.mutable_data());
  return matrix;
}

}  // namespace
}  // namespace sonivex::python

// Module constants expose the model's band count and frame length for the Python wrapper.
PYBIND11_MODULE(_sonivex, m) {
  using namespace sonivex;
  using namespace sonivex::python;
  m.doc() = "The compiled part of the sonivex module; use `import sonivex`.";
  m.attr("version") = std::string(kProgramVersion);
  m.attr("loudness_bands") = kLoudnessBands;
  m.attr("loudness_frame_samples") = kLoudnessFrameSamples;

  // No constructor is registered, so Python only gets Finished objects through Outcome.finished.
  py::class_<Finished, std::shared_ptr<Finished>>(m, "Finished")
      .def_property_readonly("bit_exact",
                             [](const Finished& f) { return f.comparison.report.bit_exact; })
      .def_property_readonly("overall_mld",
                             [](const Finished& f) { return f.comparison.overall_mld; })
      .def_property_readonly("exit_status",
                             [](const Finished& f) { return f.comparison.exit_status; })
      .def_property_readonly("accepted_by",
                             [](const Finished& f) { return accepted_by_of(f.comparison); })
      .def_property_readonly("loudness_evaluated",
                             [](const Finished& f) { return f.comparison.loudness_evaluated; })
      .def_property_readonly("sample_rate",
                             [](const Finished& f) { return f.comparison.report.config.sample_rate; })
      .def("channels", &channels_of)
      .def("segment_mld", &segment_mld_of)
      .def("text_report",
           [](const Finished& f) {
             // The text report is rendered on demand from the stored options and comparison, each
             // call anew.
             return text_or_failure(comparison_text_report(f.options, f.comparison));
           })
      .def("per_segment_table",
           [](const Finished& f) { return text_or_failure(comparison_per_segment_table(f.comparison)); })
      .def("ctest_measurement",
           [](const Finished& f) { return comparison_ctest_measurement(f.comparison); })
      .def("json", [](const Finished& f) { return json_of(f.options, f.comparison); })
      .def("plot_svg", [](const Finished& f) { return comparison_plot_svg(f.options, f.comparison); });

  // finished is None for a failed comparison; the other fields are then filled.
  py::class_<Outcome>(m, "Outcome")
      .def_readonly("finished", &Outcome::finished)
      .def_readonly("kind", &Outcome::kind)
      .def_readonly("message", &Outcome::message)
      .def_readonly("path", &Outcome::path)
      .def_readonly("json", &Outcome::json);

  m.def(
      "compare",
      [](const py::object& ref, const py::object& cut, std::optional<float> mld_max, bool no_fail,
         uint32_t frame_size_ms, double playback_level, std::optional<std::string> ref_jbm_trace,
         std::optional<std::string> cut_jbm_trace, std::optional<std::string> cut_jbm_trace_epf,
         std::optional<std::string> tsm_trace, bool ignore_scaled, uint32_t jobs,
         std::optional<uint32_t> sample_rate, bool evaluate_bit_exact) {
        // Fields not set from the arguments keep CompareOptions' defaults; compare then overrides
        // the WAV names and keep_segment_mld.
        CompareOptions options;
        options.mld_max = mld_max;
        options.no_fail = no_fail;
        options.frame_size_ms = frame_size_ms;
        options.playback_level = playback_level;
        options.ref_jbm_trace = std::move(ref_jbm_trace);
        options.cut_jbm_trace = std::move(cut_jbm_trace);
        options.cut_jbm_trace_epf = std::move(cut_jbm_trace_epf);
        options.tsm_trace = std::move(tsm_trace);
        options.ignore_scaled = ignore_scaled;
        options.jobs = jobs;
        options.evaluate_bit_exact = evaluate_bit_exact;
        return compare(ref, cut, std::move(options), sample_rate);
      },
      py::arg("ref"), py::arg("cut"), py::arg("mld_max"), py::arg("no_fail"),
      py::arg("frame_size_ms"), py::arg("playback_level"), py::arg("ref_jbm_trace"),
      py::arg("cut_jbm_trace"), py::arg("cut_jbm_trace_epf"), py::arg("tsm_trace"),
      py::arg("ignore_scaled"), py::arg("jobs"), py::arg("sample_rate"),
      py::arg("evaluate_bit_exact"));

  // Takes one (kind, array) pair and returns either a float32 matrix or a (kind, message) tuple.
  m.def("loudness", &loudness, py::arg("samples"), py::arg("playback_level"));
}
