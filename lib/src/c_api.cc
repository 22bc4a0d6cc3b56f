// The C interface (include/sonivex/sonivex.h) over the C++ library: options
// and samples copied in, outcomes kept in handles, texts handed out as
// malloc'd strings. No C++ exception crosses the interface: memory that
// cannot be had becomes a fatal status.
#include "sonivex/sonivex.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "lib/src/comparison_texts.h"
#include "sonivex/compare.h"
#include "sonivex/json_report.h"
#include "sonivex/loudness.h"
#include "sonivex/option_rules.h"
#include "sonivex/version.h"

// The object behind the C caller's opaque comparison pointer. It holds the converted options and
// the status and message that are handed back. It holds the library's outcome only when a
// comparison actually ran. `invalid` sets status and message when arguments are refused, `settle`
// sets them from the outcome, and the out-of-memory path sets them to fatal.
struct sonivex_comparison {
  sonivex::CompareOptions options;
  sonivex_status status = SONIVEX_STATUS_OK;
  std::string message;
  /// Absent for an invalid argument: nothing was compared.
  std::optional<sonivex::Result<sonivex::Comparison>> outcome;

  // Returns null both when nothing was compared and when the library returned a failure, so every
  // accessor below treats those two cases alike. It returns non-null only when `outcome` holds an
  // ok Result.
  const sonivex::Comparison* comparison() const {
    return outcome && outcome->ok() ? &outcome->value() : nullptr;
  }
};

// The loudness handle. `message` stays empty on success, and `loudness` is filled only after
// `compute_loudness` succeeds; otherwise it keeps its empty default.
struct sonivex_loudness {
  std::string message;
  sonivex::Loudness loudness;
};

namespace {

// The message set on `bad_alloc`. Assigning it into a `std::string` may itself allocate, which is
// why the catch blocks wrap that assignment in their own try.
constexpr const char* kOutOfMemory = "out of memory";

// Exit statuses of sonivex-cli.
constexpr int kExitDiffer = 1;
// Refused arguments give the same exit status as a null handle.
constexpr int kExitUsage = 2;
// Fatal and invariant statuses both end here, as does any status value outside the switch in
// `sonivex_comparison_exit_status`.
constexpr int kExitFatal = 101;

// Maps the library's status kinds one to one onto the C enum. `kInvariant`, and any value the
// switch does not name, falls through to `SONIVEX_STATUS_INVARIANT`.
sonivex_status status_of(sonivex::StatusKind kind) {
  switch (kind) {
    case sonivex::StatusKind::kOk:
      return SONIVEX_STATUS_OK;
    case sonivex::StatusKind::kReportedError:
      return SONIVEX_STATUS_REPORTED_ERROR;
    case sonivex::StatusKind::kFatal:
      return SONIVEX_STATUS_FATAL;
    case sonivex::StatusKind::kInvariant:
      break;
  }
  return SONIVEX_STATUS_INVARIANT;
}

// The first version of each struct: every caller passes at least this much.
// A caller built against a later header passes a larger struct, of which
// this library reads the fields it knows.
constexpr size_t kOptionsV1Size = offsetof(sonivex_compare_options, jobs) + sizeof(uint32_t);
// Size up to and including `is_float`. A `struct_size` below this is refused before any other
// field is read.
constexpr size_t kSamplesV1Size = offsetof(sonivex_samples, is_float) + sizeof(int);

// NULL becomes an absent optional, so an unset trace stays distinct from an empty string;
// otherwise the C string is copied.
std::optional<std::string> text_or_none(const char* text) {
  if (text == nullptr) return std::nullopt;
  return std::string(text);
}

// The C options as the library's, or why they cannot be.
std::optional<std::string> convert_options(const sonivex_compare_options* in,
                                           sonivex::CompareOptions& out) {
  // NULL is checked first, then the size, and only then the fields. A struct smaller than V1 may
  // not contain the fields read below. For example, a `struct_size` of 8 gives the "smaller than
  // any" message.
  if (in == nullptr) return "options is NULL";
  if (in->struct_size < kOptionsV1Size) {
    return "options.struct_size " + std::to_string(in->struct_size) +
           " is smaller than any sonivex_compare_options (call sonivex_compare_options_init)";
  }
  // Names overwrite the handle's options only when given, so a NULL name leaves `out.ref_wav` as
  // it was. `sonivex_compare_files` refuses that case; `sonivex_compare_samples` fills in "ref" or
  // "cut".
  if (in->ref_wav != nullptr) out.ref_wav = in->ref_wav;
  if (in->cut_wav != nullptr) out.cut_wav = in->cut_wav;
  out.frame_size_ms = in->frame_size_ms;
  out.playback_level = in->playback_level;
  // `mld_max` is read only when `has_mld_max` is nonzero, and each C int flag below counts as true
  // when nonzero.
  if (in->has_mld_max != 0) out.mld_max = in->mld_max;
  out.no_fail = in->no_fail != 0;
  out.ignore_scaled = in->ignore_scaled != 0;
  out.ref_jbm_trace = text_or_none(in->ref_jbm_trace);
  out.cut_jbm_trace = text_or_none(in->cut_jbm_trace);
  out.cut_jbm_trace_epf = text_or_none(in->cut_jbm_trace_epf);
  out.tsm_trace = text_or_none(in->tsm_trace);
  out.evaluate_bit_exact = in->evaluate_bit_exact != 0;
  out.jobs = in->jobs;
  // The per-segment lists serve the JSON document, the table and the plot.
  out.keep_segment_mld = true;
  // The library's own option rules run on the converted options, and their message goes out
  // unchanged, e.g. "ref_jbm_trace needs cut_jbm_trace". Because the jobs check comes after,
  // options that break a rule and also have jobs 0 report the rule.
  const sonivex::Status rules = sonivex::validate_compare_options(out);
  if (!rules.ok()) return rules.message();
  if (out.jobs == 0) return "jobs must be at least 1";
  return std::nullopt;
}

// `side` ("ref" or "cut") starts every message, so the caller can tell which argument was refused.
std::optional<std::string> convert_samples(const sonivex_samples* in, const char* side,
                                           sonivex::AudioBuffer& out) {
  const std::string name(side);
  if (in == nullptr) return name + " samples is NULL";
  if (in->struct_size < kSamplesV1Size) {
    return name + ".struct_size " + std::to_string(in->struct_size) +
           " is smaller than any sonivex_samples (call sonivex_samples_init)";
  }
  // `channels` is known to be nonzero from here on, which the division in the overflow check below
  // relies on.
  if (in->channels == 0) return name + ": channels must be at least 1";
  // Float is accepted only at 32 bits, integer PCM only at 16 or 24. For example, 24 bits with
  // `is_float` set is refused.
  const bool format_known = in->is_float != 0
                                ? in->bits_per_sample == 32
                                : (in->bits_per_sample == 16 || in->bits_per_sample == 24);
  if (!format_known) {
    return name + ": the format must be 32-bit float or 16- or 24-bit integer PCM";
  }
  // Guards the product before it is formed. For example, frames = SIZE_MAX with 2 channels exceeds
  // SIZE_MAX / 2 and is refused instead of wrapping.
  if (in->frames > std::numeric_limits<size_t>::max() / in->channels) {
    return name + ": frames × channels is too large";
  }
  const size_t count = in->frames * in->channels;
  // A NULL pointer is accepted only for zero samples; in that case `out.samples` is left untouched
  // (empty for the fresh buffers passed in).
  if (count > 0 && in->samples == nullptr) return name + ".samples is NULL";
  // The samples are copied, so the caller's buffer is not referenced after this call returns.
  if (count > 0) out.samples.assign(in->samples, in->samples + count);
  out.sample_rate = in->sample_rate;
  out.channels = in->channels;
  out.bits_per_sample = in->bits_per_sample;
  out.is_float = in->is_float != 0;
  return std::nullopt;
}

// Leaves `outcome` empty, so `comparison()` returns null and the JSON accessor returns this status
// instead of a document.
sonivex_status invalid(sonivex_comparison& handle, std::string message) {
  handle.status = SONIVEX_STATUS_INVALID_ARGUMENT;
  handle.message = std::move(message);
  return handle.status;
}

// Status and message are read before the move. The outcome is kept even when it failed, so JSON
// can still be rendered for a reported or fatal failure.
sonivex_status settle(sonivex_comparison& handle, sonivex::Result<sonivex::Comparison> outcome) {
  handle.status = status_of(outcome.status().kind());
  handle.message = outcome.status().message();
  handle.outcome.emplace(std::move(outcome));
  return handle.status;
}

// The comparison of a new handle, made by `compare` once the options are
// converted; a failure to get memory on the way is a fatal status.
template <typename Compare>
sonivex_status compare_into(const sonivex_compare_options* options,
                            sonivex_comparison** comparison, Compare compare) {
  // With no place to put a handle, nothing is allocated and no message can be handed back.
  if (comparison == nullptr) return SONIVEX_STATUS_INVALID_ARGUMENT;
  *comparison = nullptr;
  try {
    // The handle is published through `*comparison` before anything else can fail. Even refused
    // options (e.g. "options is NULL") leave the caller a handle carrying the message, which the
    // caller must free. If `new` itself throws, `*comparison` stays null.
    auto* handle = new sonivex_comparison;
    *comparison = handle;
    // Options are converted before `compare` runs. `compare` may therefore dereference `options`
    // (as `sonivex_compare_files` does), because `convert_options` rejects NULL.
    if (std::optional<std::string> error = convert_options(options, handle->options)) {
      return invalid(*handle, std::move(*error));
    }
    return compare(*handle);
  } catch (const std::bad_alloc&) {
    // Out of memory after the handle exists: the status becomes fatal and any outcome is dropped,
    // so `comparison()` is null and no partial figures are read. If even setting the message
    // fails, the earlier message stays.
    if (*comparison != nullptr) {
      (*comparison)->status = SONIVEX_STATUS_FATAL;
      (*comparison)->outcome.reset();
      try {
        (*comparison)->message = kOutOfMemory;
      } catch (const std::bad_alloc&) {
      }
    }
    // Fatal is returned whether or not a handle was made.
    return SONIVEX_STATUS_FATAL;
  }
}

// A rendered text into `made`, or its failure's status.
sonivex_status take(sonivex::Result<std::string> rendered, std::string& made) {
  // Only the kind of failure goes out; the rendered text's message is not passed on.
  if (!rendered.ok()) return status_of(rendered.status().kind());
  made = std::move(*rendered);
  return SONIVEX_STATUS_OK;
}

// Uses `malloc` so the caller releases the text with `sonivex_string_free`, which is `std::free`.
// One extra byte holds the terminator. Returns null when `malloc` fails, and `text_out` turns that
// into a fatal status.
char* copy_out(const std::string& text) {
  auto* copy = static_cast<char*>(std::malloc(text.size() + 1));
  if (copy == nullptr) return nullptr;
  std::memcpy(copy, text.data(), text.size());
  copy[text.size()] = '\0';
  return copy;
}

// Hands `make()` out as *text, or the failure that stops it.
template <typename Make>
sonivex_status text_out(const sonivex_comparison* comparison, char** text, Make make) {
  // `*text` is cleared before any other check, so every failing return leaves it null.
  if (text == nullptr) return SONIVEX_STATUS_INVALID_ARGUMENT;
  *text = nullptr;
  // A null handle is refused only after `*text` has been cleared.
  if (comparison == nullptr) return SONIVEX_STATUS_INVALID_ARGUMENT;
  try {
    std::string made;
    // `make` fills `made` and reports a status; any non-OK status is passed straight through with
    // no text.
    const sonivex_status status = make(*comparison, made);
    if (status != SONIVEX_STATUS_OK) return status;
    *text = copy_out(made);
    return *text != nullptr ? SONIVEX_STATUS_OK : SONIVEX_STATUS_FATAL;
  } catch (const std::bad_alloc&) {
    return SONIVEX_STATUS_FATAL;
  }
}

// The texts of a finished comparison only; a failure's status otherwise.
template <typename Render>
sonivex_status finished_text(const sonivex_comparison* comparison, char** text, Render render) {
  // A handle without a successful comparison answers with its own status. For example, a reported
  // error gives `SONIVEX_STATUS_REPORTED_ERROR` and no text.
  return text_out(comparison, text, [&](const sonivex_comparison& c, std::string& made) {
    const sonivex::Comparison* finished = c.comparison();
    if (finished == nullptr) return c.status;
    return render(c, *finished, made);
  });
}

}  // namespace

extern "C" {

// A function-local static, so the returned pointer stays valid after the call and the string is
// built only once.
const char* sonivex_version(void) {
  static const std::string version(sonivex::kProgramVersion);
  return version.c_str();
}

int sonivex_c_api_version(void) { return SONIVEX_C_API_VERSION; }

// `std::free` accepts NULL, so freeing a text that was never handed out is harmless.
void sonivex_string_free(char* text) { std::free(text); }

// Every field is zeroed first, which makes the trace pointers NULL and `has_mld_max` 0. Then the
// size of this header's struct and the library defaults are set.
void sonivex_compare_options_init(sonivex_compare_options* options) {
  if (options == nullptr) return;
  *options = sonivex_compare_options{};
  options->struct_size = sizeof(sonivex_compare_options);
  options->frame_size_ms = sonivex::kDefaultFrameSizeMs;
  options->playback_level = sonivex::kDefaultPlaybackLevel;
  options->jobs = 1;
}

// Defaults to mono 48 kHz 32-bit float; `samples` stays NULL and `frames` 0 until the caller sets
// them.
void sonivex_samples_init(sonivex_samples* samples) {
  if (samples == nullptr) return;
  *samples = sonivex_samples{};
  samples->struct_size = sizeof(sonivex_samples);
  samples->channels = 1;
  samples->sample_rate = 48000;
  samples->bits_per_sample = 32;
  samples->is_float = 1;
}

// Both names are required only here, because `sonivex_compare_samples` accepts them unset.
// `options` is non-null inside the lambda since conversion already succeeded.
sonivex_status sonivex_compare_files(const sonivex_compare_options* options,
                                     sonivex_comparison** comparison) {
  return compare_into(options, comparison, [options](sonivex_comparison& handle) {
    if (options->ref_wav == nullptr || options->cut_wav == nullptr) {
      return invalid(handle, "ref_wav and cut_wav name the files to compare; one is NULL");
    }
    return settle(handle, sonivex::compare_files(handle.options));
  });
}

// Options are checked before samples, and ref's samples before cut's, so when several arguments
// are wrong the first in that order is the one reported.
sonivex_status sonivex_compare_samples(const sonivex_samples* ref, const sonivex_samples* cut,
                                       const sonivex_compare_options* options,
                                       sonivex_comparison** comparison) {
  return compare_into(options, comparison, [ref, cut](sonivex_comparison& handle) {
    sonivex::AudioBuffer ref_buffer;
    sonivex::AudioBuffer cut_buffer;
    if (std::optional<std::string> error = convert_samples(ref, "ref", ref_buffer)) {
      return invalid(handle, std::move(*error));
    }
    if (std::optional<std::string> error = convert_samples(cut, "cut", cut_buffer)) {
      return invalid(handle, std::move(*error));
    }
    // Unnamed sides are called "ref" and "cut", so the texts still name them.
    if (handle.options.ref_wav.empty()) handle.options.ref_wav = "ref";
    if (handle.options.cut_wav.empty()) handle.options.cut_wav = "cut";
    return settle(handle, sonivex::compare_samples(std::move(ref_buffer), std::move(cut_buffer),
                                                   handle.options));
  });
}

// Deleting NULL does nothing.
void sonivex_comparison_free(sonivex_comparison* comparison) { delete comparison; }

// The status set when the handle was filled; a null handle counts as an invalid argument.
sonivex_status sonivex_comparison_status(const sonivex_comparison* comparison) {
  return comparison == nullptr ? SONIVEX_STATUS_INVALID_ARGUMENT : comparison->status;
}

// The returned pointer belongs to the handle and is valid until `sonivex_comparison_free`; a null
// handle gets a fixed text instead.
const char* sonivex_comparison_message(const sonivex_comparison* comparison) {
  return comparison == nullptr ? "no comparison" : comparison->message.c_str();
}

// Mirrors sonivex-cli: 1 for a reported error, 2 for refused arguments or a null handle, 101 for
// fatal or invariant failures. A successful comparison gives the library's own exit status.
int sonivex_comparison_exit_status(const sonivex_comparison* comparison) {
  if (comparison == nullptr) return kExitUsage;
  switch (comparison->status) {
    case SONIVEX_STATUS_OK:
      return comparison->comparison()->exit_status;
    case SONIVEX_STATUS_REPORTED_ERROR:
      return kExitDiffer;
    case SONIVEX_STATUS_INVALID_ARGUMENT:
      return kExitUsage;
    case SONIVEX_STATUS_FATAL:
    case SONIVEX_STATUS_INVARIANT:
      break;
  }
  return kExitFatal;
}

// Returns 0 both for differing files and for handles without a successful comparison.
int sonivex_comparison_bit_exact(const sonivex_comparison* comparison) {
  const sonivex::Comparison* finished = comparison ? comparison->comparison() : nullptr;
  return finished != nullptr && finished->report.bit_exact ? 1 : 0;
}

// NaN marks "no comparison", which keeps it apart from the 0 that bit-exact files give.
float sonivex_comparison_overall_mld(const sonivex_comparison* comparison) {
  const sonivex::Comparison* finished = comparison ? comparison->comparison() : nullptr;
  return finished != nullptr ? finished->overall_mld : std::numeric_limits<float>::quiet_NaN();
}

// Acceptance maps one to one, and anything without a successful comparison reports none.
sonivex_acceptance sonivex_comparison_accepted_by(const sonivex_comparison* comparison) {
  const sonivex::Comparison* finished = comparison ? comparison->comparison() : nullptr;
  if (finished == nullptr) return SONIVEX_ACCEPTED_BY_NONE;
  switch (finished->accepted_by) {
    case sonivex::Acceptance::kMldMax:
      return SONIVEX_ACCEPTED_BY_MLD_MAX;
    case sonivex::Acceptance::kNoFail:
      return SONIVEX_ACCEPTED_BY_NO_FAIL;
    case sonivex::Acceptance::kNone:
      break;
  }
  return SONIVEX_ACCEPTED_BY_NONE;
}

// Reports 0 channels when there is no successful comparison.
uint16_t sonivex_comparison_channels(const sonivex_comparison* comparison) {
  const sonivex::Comparison* finished = comparison ? comparison->comparison() : nullptr;
  return finished != nullptr ? static_cast<uint16_t>(finished->report.channels.size()) : 0;
}

// A channel past the list answers 0, the same as no comparison.
size_t sonivex_comparison_segment_count(const sonivex_comparison* comparison, uint16_t channel) {
  const sonivex::Comparison* finished = comparison ? comparison->comparison() : nullptr;
  if (finished == nullptr || channel >= finished->segment_mld.size()) return 0;
  return finished->segment_mld[channel].size();
}

// Copies min(count, capacity) values and writes nothing beyond them; segments without a value
// become NaN. For example, 100 segments with capacity 3 copy 3 and return 3. `comparison()` is
// non-null here because `count` > 0.
size_t sonivex_comparison_segment_mld(const sonivex_comparison* comparison, uint16_t channel,
                                      float* values, size_t capacity) {
  const size_t count = sonivex_comparison_segment_count(comparison, channel);
  if (count == 0 || values == nullptr) return 0;
  const sonivex::SegmentMldList& list = comparison->comparison()->segment_mld[channel];
  const size_t copied = count < capacity ? count : capacity;
  for (size_t k = 0; k < copied; ++k) {
    values[k] = list[k].value_or(std::numeric_limits<float>::quiet_NaN());
  }
  return copied;
}

// Unlike the other texts, JSON is rendered from the outcome even when that outcome is a failure.
// Only a handle with no outcome (refused arguments) answers with its status.
sonivex_status sonivex_comparison_json(const sonivex_comparison* comparison, char** text) {
  return text_out(comparison, text, [](const sonivex_comparison& c, std::string& made) {
    if (!c.outcome) return c.status;
    sonivex::Result<std::string> document = sonivex::json_document(c.options, *c.outcome);
    if (!document.ok()) return status_of(document.status().kind());
    made = std::move(*document);
    return SONIVEX_STATUS_OK;
  });
}

// A reported error becomes the text "Error: <message>\n" with an OK status. A fatal or refused
// handle hands out no text and returns its status.
sonivex_status sonivex_comparison_text_report(const sonivex_comparison* comparison,
                                              char** text) {
  return text_out(comparison, text, [](const sonivex_comparison& c, std::string& made) {
    if (c.status == SONIVEX_STATUS_REPORTED_ERROR) {
      made = "Error: " + c.message + "\n";
      return SONIVEX_STATUS_OK;
    }
    const sonivex::Comparison* finished = c.comparison();
    if (finished == nullptr) return c.status;
    return take(sonivex::comparison_text_report(c.options, *finished), made);
  });
}

// Only a successful comparison has a table; the table's own rendering failure goes out as its
// status kind.
sonivex_status sonivex_comparison_per_segment_table(const sonivex_comparison* comparison,
                                                    char** text) {
  return finished_text(comparison, text,
                       [](const sonivex_comparison&, const sonivex::Comparison& finished,
                          std::string& made) {
                         return take(sonivex::comparison_per_segment_table(finished), made);
                       });
}

// Rendering this text cannot fail here, so a finished comparison always hands one out.
sonivex_status sonivex_comparison_ctest_measurement(const sonivex_comparison* comparison,
                                                    char** text) {
  return finished_text(comparison, text,
                       [](const sonivex_comparison&, const sonivex::Comparison& finished,
                          std::string& made) {
                         made = sonivex::comparison_ctest_measurement(finished);
                         return SONIVEX_STATUS_OK;
                       });
}

// No SVG (as for bit-exact files not evaluated) is reported as an invalid argument.
sonivex_status sonivex_comparison_plot_svg(const sonivex_comparison* comparison, char** text) {
  return finished_text(comparison, text,
                       [](const sonivex_comparison& c, const sonivex::Comparison& finished,
                          std::string& made) {
                         std::optional<std::string> svg =
                             sonivex::comparison_plot_svg(c.options, finished);
                         if (!svg) return SONIVEX_STATUS_INVALID_ARGUMENT;
                         made = std::move(*svg);
                         return SONIVEX_STATUS_OK;
                       });
}

// Follows the same handle pattern as comparisons: the handle is published first so a refusal can
// carry its message.
sonivex_status sonivex_loudness_compute(const float* samples, size_t count,
                                        double playback_level, sonivex_loudness** loudness) {
  if (loudness == nullptr) return SONIVEX_STATUS_INVALID_ARGUMENT;
  *loudness = nullptr;
  try {
    auto* handle = new sonivex_loudness;
    *loudness = handle;
    // A NULL pointer is allowed only with count 0.
    if (count > 0 && samples == nullptr) {
      handle->message = "samples is NULL";
      return SONIVEX_STATUS_INVALID_ARGUMENT;
    }
    // When `samples` is NULL the span length is forced to 0, so no span ever spans a null pointer
    // with a nonzero length.
    sonivex::Result<sonivex::Loudness> result = sonivex::compute_loudness(
        std::span<const float>(samples, samples == nullptr ? 0 : count), playback_level);
    if (!result.ok()) {
      handle->message = result.status().message();
      return status_of(result.status().kind());
    }
    handle->loudness = std::move(*result);
    return SONIVEX_STATUS_OK;
  } catch (const std::bad_alloc&) {
    // On out of memory the loudness is reset to empty, so `sonivex_loudness_values` returns NULL
    // rather than partial data.
    if (*loudness != nullptr) {
      (*loudness)->loudness = sonivex::Loudness{};
      try {
        (*loudness)->message = kOutOfMemory;
      } catch (const std::bad_alloc&) {
      }
    }
    return SONIVEX_STATUS_FATAL;
  }
}

void sonivex_loudness_free(sonivex_loudness* loudness) { delete loudness; }

const char* sonivex_loudness_message(const sonivex_loudness* loudness) {
  return loudness == nullptr ? "no loudness" : loudness->message.c_str();
}

// Frames and bands read 0 for a null handle and for a handle whose computation failed.
size_t sonivex_loudness_frames(const sonivex_loudness* loudness) {
  return loudness == nullptr ? 0 : loudness->loudness.frames;
}

size_t sonivex_loudness_bands(const sonivex_loudness* loudness) {
  return loudness == nullptr ? 0 : loudness->loudness.bands;
}

// NULL for empty values, so a failed or null handle gives no pointer; the pointer belongs to the
// handle.
const float* sonivex_loudness_values(const sonivex_loudness* loudness) {
  if (loudness == nullptr || loudness->loudness.values.empty()) return nullptr;
  return loudness->loudness.values.data();
}

}  // extern "C"
